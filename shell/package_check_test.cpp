/*
 * Builds small packages in memory and checks which of them LoadSetupPackage takes. Most refused
 * ones are either a good package with bytes changed or cut off, or a well-formed one whose content
 * is not acceptable, such as a missing script or a file path that leaves the folder. A missing
 * resource is tried separately as a null pointer.
 */
#include "shell/package_check.h"

#include <gtest/gtest.h>

#include "tests/util/package_bytes_test_util.h"

namespace {

using testpkg::BytesOf;
using testpkg::Leaf;
using testpkg::MakePackage;
using testpkg::Parent;

testpkg::Bytes SoundPackage()
{
    return MakePackage(
        Parent(0, {
                      Leaf(NODE_SCRIPT, BytesOf("appname=App\r\n")),
                      Leaf(NODE_LICENSE, BytesOf("Licence")),
                      Parent(NODE_FILE, {Leaf(NODE_FILE, BytesOf(std::string("a.txt", 6)))}),
                  }));
}

// Changes one byte, then cuts the package to newSize. A value of 0 means no byte is changed, so
// the cases that only shorten leave out the last two arguments.
testpkg::Bytes Changed(testpkg::Bytes bytes, size_t newSize, size_t at = 0, uint8_t value = 0)
{
    if (at < bytes.size() && value)
        bytes[at] = value;
    bytes.resize(newSize);
    return bytes;
}

testpkg::Bytes WithFilePath(const std::string& path)
{
    // The count of size + 1 takes in the terminator that c_str() supplies, so the path is stored
    // with it.
    return MakePackage(Parent(
        0, {
               Leaf(NODE_SCRIPT, BytesOf("appname=App")),
               Parent(NODE_FILE,
                      {Leaf(NODE_FILE, BytesOf(std::string(path.c_str(), path.size() + 1)))}),
           }));
}

TEST(PackageCheck, OnlyWholeSoundPackagesLoad)
{
    const testpkg::Bytes sound = SoundPackage();
    struct Case {
        const char* name;
        testpkg::Bytes bytes;
        bool loads;
    } cases[] = {
        {"sound", sound, true},
        {"no licence", MakePackage(Parent(0, {Leaf(NODE_SCRIPT, BytesOf("appname=App"))})), true},
        {"script after other nodes",
         MakePackage(Parent(0, {Leaf(NODE_LICENSE, BytesOf("L")), Leaf(NODE_SCRIPT, BytesOf(""))})),
         true},
        {"file in a folder", WithFilePath("data\\a.dat"), true},
        {"wrong magic", Changed(sound, sound.size(), 0, 'T'), false},
        {"cut short", Changed(sound, sound.size() - 3), false},
        {"header only", Changed(sound, PACKAGE_HEADER_SIZE), false},
        {"shorter than a header", testpkg::Bytes{'t', 'E', 'v'}, false},
        {"garbage", testpkg::Bytes(64, 0xA5), false},
        {"no script", MakePackage(Parent(0, {Leaf(NODE_LICENSE, BytesOf("no script"))})), false},
        {"empty root", MakePackage(Parent(0, {})), false},
        {"file path leaving the folder", WithFilePath("..\\x.txt"), false},
        {"file path with a drive", WithFilePath("C:\\x.txt"), false},
    };
    // Each case needs a fresh reader: one that is already open is loaded from as it is, and the
    // new bytes would be ignored.
    for (const Case& c : cases) {
        PackageReader reader;
        PackageNode root;
        EXPECT_EQ(c.loads, LoadSetupPackage(reader, root, c.bytes.data(), (uint32_t)c.bytes.size()))
            << c.name;
        if (c.loads) {
            EXPECT_GE(root.FindChild(NODE_SCRIPT, 0), 0) << c.name;
        }
    }
}

TEST(PackageCheck, MissingResourceIsRefused)
{
    PackageReader reader;
    PackageNode root;
    EXPECT_FALSE(LoadSetupPackage(reader, root, nullptr, 0));
    // A length that claims 100 bytes must not get a null pointer read.
    EXPECT_FALSE(LoadSetupPackage(reader, root, nullptr, 100));
}

}  // namespace
