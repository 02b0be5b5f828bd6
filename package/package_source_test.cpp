#include <gtest/gtest.h>

#include <string.h>

#include <algorithm>

#include "package/package_acceptance.h"
#include "package/package_node.h"
#include "package/package_reader.h"
#include "package/package_stream.h"
#include "package/solid_format.h"
#include "tests/util/package_bytes_test_util.h"

namespace {

using testpkg::Bytes;
using testpkg::BytesOf;
using testpkg::Leaf;
using testpkg::Node;
using testpkg::Parent;

// A package read the way a setup reads the one after its image: in pieces,
// each read able to fail.
struct PieceSource {
    const Bytes* package;
    uint32_t failFrom = UINT32_MAX;  // reads touching this offset or later fail
    uint32_t largestRead = 0;
    uint32_t reads = 0;

    static bool Read(void* self, uint32_t at, void* to, uint32_t n)
    {
        PieceSource& source = *(PieceSource*)self;
        source.largestRead = std::max(source.largestRead, n);
        ++source.reads;
        if (uint64_t{at} + n > source.failFrom || uint64_t{at} + n > source.package->size())
            return false;
        memcpy(to, source.package->data() + at, n);
        return true;
    }
};

// Three chunks' worth of one file, left stored by the streamed form.
Bytes BigContents()
{
    Bytes contents(2 * SOLID_CHUNK_LIMIT + 12345);
    for (size_t i = 0; i < contents.size(); ++i)
        contents[i] = uint8_t(i * 7 + i / 1000);
    return contents;
}

Bytes StreamedPackageOf(const Bytes& contents)
{
    Node file = Parent(NODE_FILE, {Leaf(NODE_FILE, BytesOf(std::string("big.bin") + '\0'))});
    file.data = testpkg::RawSolidBlock(contents);
    file.flags = NODE_FLAG_COMPRESSED;
    return testpkg::StreamedPackage({Leaf(NODE_SCRIPT, BytesOf("appname=Big\n")), file});
}

bool Collect(void* context, const uint8_t* bytes, uint32_t n)
{
    Bytes& out = *(Bytes*)context;
    out.insert(out.end(), bytes, bytes + n);
    return true;
}

TEST(PackageSource, LoadsAndStreamsInPiecesAsFromMemory)
{
    const Bytes contents = BigContents();
    const Bytes package = StreamedPackageOf(contents);
    PieceSource source{&package};
    PackageReader reader;
    ASSERT_TRUE(reader.OpenSource(PieceSource::Read, &source, uint32_t(package.size())));
    PackageNode root;
    ASSERT_EQ(PACKAGE_ACCEPTED, LoadAndJudgeOpenPackage(reader, root));
    const PackageNode* file = root.ChildAt(root.childCount - 1);
    ASSERT_TRUE(file->deferred);
    EXPECT_LE(source.largestRead, SOLID_CHUNK_LIMIT) << "start-up read the package in pieces";

    PackageStream stream;
    ASSERT_TRUE(stream.Open(root, reader));
    Bytes written;
    BlockFailure failure;
    ASSERT_TRUE(stream.Expand(*file, Collect, &written, &failure)) << BlockFailureText(failure);
    EXPECT_TRUE(written == contents);
    EXPECT_LE(source.largestRead, SOLID_CHUNK_LIMIT + 64) << "the install step too";
}

// Each read from a setup's own file is a call into the system: the heads,
// counts and paths of many small files come from a few reads.
TEST(PackageSource, ManySmallFilesTakeFewReads)
{
    std::vector<Node> children = {Leaf(NODE_SCRIPT, BytesOf("appname=Many\n"))};
    const uint32_t files = 400;
    for (uint32_t i = 0; i < files; ++i) {
        Node file = Parent(NODE_FILE, {Leaf(NODE_FILE, BytesOf("f" + std::to_string(i) + '\0'))});
        file.data = testpkg::RawSolidBlock(BytesOf("contents of file " + std::to_string(i)));
        file.flags = NODE_FLAG_COMPRESSED;
        children.push_back(file);
    }
    const Bytes package = testpkg::StreamedPackage(children);
    PieceSource source{&package};
    PackageReader reader;
    ASSERT_TRUE(reader.OpenSource(PieceSource::Read, &source, uint32_t(package.size())));
    PackageNode root;
    ASSERT_EQ(PACKAGE_ACCEPTED, LoadAndJudgeOpenPackage(reader, root));
    EXPECT_LT(source.reads, files / 10) << "reads";
}

// A read that fails refuses the package at start-up, wherever it falls
// (the checksum reads every byte), and stops the install step before any
// byte of the chunk it falls in reaches the file.
TEST(PackageSource, AReadThatFailsIsDamageNeverData)
{
    const Bytes contents = BigContents();
    const Bytes package = StreamedPackageOf(contents);
    const uint32_t size = uint32_t(package.size());
    for (uint32_t failFrom : {4u, 40u, size / 2, size - 1}) {
        SCOPED_TRACE(failFrom);
        PieceSource source{&package, failFrom};
        PackageReader reader;
        PackageNode root;
        LoadReport report;
        if (reader.OpenSource(PieceSource::Read, &source, size))
            EXPECT_EQ(PACKAGE_NOT_LOADED, LoadAndJudgeOpenPackage(reader, root, &report));
        else
            EXPECT_LT(failFrom, PACKAGE_HEADER_SIZE);
    }

    PieceSource source{&package};
    PackageReader reader;
    PackageNode root;
    ASSERT_TRUE(reader.OpenSource(PieceSource::Read, &source, size));
    ASSERT_EQ(PACKAGE_ACCEPTED, LoadAndJudgeOpenPackage(reader, root));
    source.failFrom = size - 100;  // the disk fails in the file's last chunk
    PackageStream stream;
    ASSERT_TRUE(stream.Open(root, reader));
    Bytes written;
    BlockFailure failure;
    EXPECT_FALSE(stream.Expand(*root.ChildAt(root.childCount - 1), Collect, &written, &failure));
    EXPECT_EQ(BLOCK_UNREADABLE, failure);
    EXPECT_EQ(written.size(), 2 * SOLID_CHUNK_LIMIT) << "only the chunks read whole were written";
}

}  // namespace
