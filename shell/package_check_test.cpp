#include "shell/package_check.h"

#include <gtest/gtest.h>

#include "package/test_package_builder_test_util.h"

namespace {

using testpkg::BytesOf;
using testpkg::Leaf;
using testpkg::MakePackage;
using testpkg::Parent;

testpkg::Bytes SoundPackage()
{
    return MakePackage(Parent(0, {
        Leaf(NODE_SCRIPT, BytesOf("appname=App\r\n")),
        Leaf(NODE_LICENSE, BytesOf("Licence")),
        Parent(NODE_FILE, {Leaf(NODE_FILE, BytesOf(std::string("a.txt", 6)))}),
    }));
}

bool Loads(const testpkg::Bytes& bytes)
{
    PackageReader reader;
    PackageNode root;
    return LoadSetupPackage(reader, root, bytes.data(), (uint32_t)bytes.size());
}

TEST(PackageCheck, SoundPackageLoads)
{
    PackageReader reader;
    PackageNode root;
    testpkg::Bytes bytes = SoundPackage();
    ASSERT_TRUE(LoadSetupPackage(reader, root, bytes.data(), (uint32_t)bytes.size()));
    EXPECT_TRUE(PackageLooksSound(root));
    EXPECT_EQ(root.FindChild(NODE_SCRIPT, 0), 0);
}

TEST(PackageCheck, LicenceIsNotRequired)
{
    EXPECT_TRUE(Loads(MakePackage(Parent(0, {Leaf(NODE_SCRIPT, BytesOf("appname=App"))}))));
}

TEST(PackageCheck, DamagedPackagesAreRefused)
{
    testpkg::Bytes wrongMagic = SoundPackage();
    wrongMagic[0] = 'T';
    testpkg::Bytes cut = SoundPackage();
    cut.resize(cut.size() - 3);
    testpkg::Bytes headerOnly = SoundPackage();
    headerOnly.resize(PACKAGE_HEADER_SIZE);
    const testpkg::Bytes cases[] = {
        wrongMagic,
        cut,
        headerOnly,
        testpkg::Bytes{'t', 'E', 'v'},  // shorter than a header
        testpkg::Bytes(64, 0xA5),       // garbage
        MakePackage(Parent(0, {Leaf(NODE_LICENSE, BytesOf("no script"))})),
        MakePackage(Parent(0, {})),
    };
    int index = 0;
    for (const testpkg::Bytes& bytes : cases)
        EXPECT_FALSE(Loads(bytes)) << "case " << index++;
}

TEST(PackageCheck, MissingResourceIsRefused)
{
    PackageReader reader;
    PackageNode root;
    EXPECT_FALSE(LoadSetupPackage(reader, root, nullptr, 0));
    EXPECT_FALSE(LoadSetupPackage(reader, root, nullptr, 100));
}

TEST(PackageCheck, ScriptNodeMayComeAfterOthers)
{
    EXPECT_TRUE(Loads(MakePackage(Parent(0, {
        Leaf(NODE_LICENSE, BytesOf("L")),
        Leaf(NODE_SCRIPT, BytesOf("")),
    }))));
}

}  // namespace
