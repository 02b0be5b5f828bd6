#include "builder/pe/setup_resource.h"

#include <gtest/gtest.h>

#include "builder/pe/pe_resource_section.h"
#include "tests/util/pe_image_test_util.h"

namespace {

using pe::ResourceKey;
using pe::ResourceNode;
using pe_test::Code;
using pe_test::MakeTestImage;
using pe_test::Relocations;
using pe_test::Resources;
using pe_test::TestImageOptions;

// The same size and seed must give the same bytes, because tests call this once to embed and again
// to state what they expect back.
std::vector<uint8_t> Package(size_t size, uint8_t seed)
{
    return pe_test::SeededBytes(size, seed);
}

// Uses EXPECT because ASSERT cannot return from a function with a result; after a failure the
// caller still gets a tree, possibly an empty one.
ResourceNode TreeOf(const std::vector<uint8_t>& file)
{
    pe::Image image;
    ResourceNode root;
    std::string error;
    EXPECT_TRUE(pe::ParseImage(file, image, error)) << error;
    EXPECT_TRUE(pe::ReadResourceTree(file, image, root, error)) << error;
    return root;
}

// What the loader and tools rely on after the rewrite.
void ExpectWellFormed(const std::vector<uint8_t>& file)
{
    pe::Image image;
    std::string error;
    // ASSERT leaves only this helper, not the test that called it, so a caller carries on after a
    // failure here.
    ASSERT_TRUE(pe::ParseImage(file, image, error)) << error;
    // The checksum covers the whole file except its own field, hence the offset in the call. A
    // header or data byte changed after it was computed shows up here.
    EXPECT_EQ(pe::Read32(&file[image.checksumOffset]),
              pe::ComputeChecksum(file, image.checksumOffset));
    // The optional header stores this sum, so it goes stale when the resource section grows or a
    // new one is added without updating it.
    uint32_t initialized = 0;
    for (size_t i = 0; i < image.sections.size(); ++i) {
        const pe::Section& s = image.sections[i];
        EXPECT_EQ(s.rawPointer % image.fileAlignment, 0u) << s.name;
        EXPECT_EQ(s.rawSize % image.fileAlignment, 0u) << s.name;
        // The last section has no successor; its end is checked through sizeOfImage below. As an
        // example, a section at 0x1000 mapping 0x1234 bytes ends at 0x2234, so with an alignment
        // of 0x1000 the next one must start at 0x3000.
        if (i + 1 < image.sections.size()) {
            // The loader wants sections back to back in memory, in order.
            EXPECT_EQ(image.sections[i + 1].virtualAddress,
                      pe::AlignUp(s.virtualAddress + s.MappedSize(), image.sectionAlignment));
        }
        if (s.characteristics & pe::kScnInitializedData)
            initialized += s.rawSize;
    }
    EXPECT_EQ(image.sizeOfInitializedData, initialized);
    EXPECT_EQ(image.sizeOfImage, pe::AlignUp(image.EndOfVirtualImage(), image.sectionAlignment));
    const pe::DataDirectory dir = image.Directory(pe::kDirResource);
    const pe::Section* rsrc = image.SectionForRva(dir.rva);
    // The lines below dereference the pointer, so a directory that lies in no section has to stop
    // the helper here.
    ASSERT_NE(rsrc, nullptr);
    EXPECT_EQ(rsrc->name, ".rsrc");
    // The directory and the section must start together and have the same length: the resource
    // section holds the resources and nothing else.
    EXPECT_EQ(rsrc->virtualAddress, dir.rva);
    EXPECT_EQ(rsrc->virtualSize, dir.size);
    // On a page boundary in the file, so that Wine maps the package instead of reading it.
    EXPECT_EQ(rsrc->rawPointer % 4096, 0u);
    // When a new section is appended, the old resource section stays in the table, so it must give
    // up the name for the count to be one.
    size_t named = 0;
    for (const pe::Section& s : image.sections)
        named += s.name == ".rsrc" ? 1 : 0;
    EXPECT_EQ(named, 1u) << "tools find resources by section name";
}

// One arrangement of sections in a stub, with the effect it should have on the section count.
struct Layout {
    const char* what;
    std::vector<pe_test::TestSection> sections;
    bool appends;  // a new section is expected
};

// Relocations behind the resources are what forces a new section: growing the old one would run
// into the address of the next, and moving that would break the references to it.
std::vector<Layout> Layouts()
{
    return {
        {"no resources", {Code()}, true},
        {"resources last", {Code(), Resources()}, false},
        {"relocations after the resources", {Code(), Resources(), Relocations()}, true},
    };
}

TEST(Embed, WorksForEveryLayoutInBothImageKinds)
{
    for (bool is64 : {false, true}) {
        for (const Layout& layout : Layouts()) {
            SCOPED_TRACE(std::string(layout.what) + (is64 ? " (PE32+)" : " (PE32)"));
            TestImageOptions options;
            options.is64 = is64;
            // The resources are passed for the layout without a resource section too, where they
            // have nowhere to go; the expected tree further down starts empty in that case.
            const std::vector<uint8_t> stub =
                MakeTestImage(layout.sections, options, pe_test::StubResources());
            const std::vector<uint8_t> package = Package(100000, 1);
            std::vector<uint8_t> setup;
            std::string error;
            ASSERT_TRUE(EmbedPackage(stub, package, setup, error)) << error;
            ExpectWellFormed(setup);

            pe::Image before, after;
            ASSERT_TRUE(pe::ParseImage(stub, before, error));
            ASSERT_TRUE(pe::ParseImage(setup, after, error));
            EXPECT_EQ(after.is64, is64);
            // The counts go from 1 to 2 without resources, stay at 2 with the resources last, and
            // go from 3 to 4 with relocations behind them.
            EXPECT_EQ(after.sections.size(), before.sections.size() + (layout.appends ? 1 : 0));

            std::vector<uint8_t> read;
            ASSERT_TRUE(ReadPackageFromPE(setup, read, error)) << error;
            EXPECT_EQ(read, package);

            // Every resource the stub had is still there, plus the package.
            ResourceNode expected =
                layout.sections.size() > 1 ? pe_test::StubResources() : ResourceNode{};
            // The expected tree is built from the stub's own resources rather than from the
            // output, so a resource lost or altered on the way makes the dumps differ.
            pe::SetResource(expected, ResourceKey::Name("BIN"), ResourceKey::Id(101), 1033,
                            package);
            EXPECT_EQ(pe_test::Dump(TreeOf(setup)), pe_test::Dump(expected));

            // Code and the sections before the resources are untouched.
            const pe::Section& text = after.sections[0];
            // One offset serves both files, so the first section may neither change nor move
            // within the file.
            EXPECT_TRUE(std::equal(stub.begin() + text.rawPointer,
                                   stub.begin() + text.rawPointer + text.rawSize,
                                   setup.begin() + text.rawPointer));
        }
    }
}

// Each output is the stub of the next round, which is what happens when a finished setup is used
// as a stub again.
TEST(Embed, EmbeddingAgainReplacesThePackageInPlace)
{
    for (const Layout& layout : Layouts()) {
        SCOPED_TRACE(layout.what);
        const std::vector<uint8_t> stub =
            MakeTestImage(layout.sections, {}, pe_test::StubResources());
        std::vector<uint8_t> first, second, third, read;
        std::string error;
        // The package first grows from 50000 to 70000 bytes and then drops to 1000, so the last
        // section has to follow in both directions.
        ASSERT_TRUE(EmbedPackage(stub, Package(50000, 1), first, error)) << error;
        ASSERT_TRUE(EmbedPackage(first, Package(70000, 2), second, error)) << error;
        ASSERT_TRUE(EmbedPackage(second, Package(1000, 3), third, error)) << error;  // shrinks
        for (const std::vector<uint8_t>* file : {&second, &third})
            ExpectWellFormed(*file);

        pe::Image a, b, c;
        ASSERT_TRUE(pe::ParseImage(first, a, error) && pe::ParseImage(second, b, error) &&
                    pe::ParseImage(third, c, error));
        EXPECT_EQ(b.sections.size(), a.sections.size())
            << "the new resource section is last, so it is reused";
        EXPECT_EQ(c.sections.size(), a.sections.size());
        // A smaller package must give its space back; leaving the old bytes behind would keep the
        // file at its earlier size.
        EXPECT_LT(third.size(), second.size());

        ASSERT_TRUE(ReadPackageFromPE(third, read, error)) << error;
        EXPECT_EQ(read, Package(1000, 3));
        const ResourceNode tree = TreeOf(third);
        // The tree has three levels: type, id and language. A single child under the id means that
        // the old package was replaced and not kept as a second entry.
        const ResourceNode* name =
            tree.FindChild(ResourceKey::Name("BIN"))->FindChild(ResourceKey::Id(101));
        EXPECT_EQ(name->children.size(), 1u);
    }
}

TEST(Embed, ReplacesAnEarlierPackageUnderAnyLanguageOrCase)
{
    ResourceNode resources = pe_test::StubResources();
    // Two old packages under the lower-case type, neither in language 1033, plus a neighbour with
    // id 102 that has to survive.
    pe::SetResource(resources, ResourceKey::Name("bin"), ResourceKey::Id(101), 0, {'o', 'l', 'd'});
    pe::SetResource(resources, ResourceKey::Name("bin"), ResourceKey::Id(101), 1031,
                    {'a', 'l', 't'});
    pe::SetResource(resources, ResourceKey::Name("bin"), ResourceKey::Id(102), 0,
                    {'k', 'e', 'e', 'p'});
    const std::vector<uint8_t> stub = MakeTestImage({Code(), Resources()}, {}, resources);
    std::vector<uint8_t> before, setup, read;
    std::string error;
    ASSERT_TRUE(ReadPackageFromPE(stub, before, error)) << error;
    // Without a 1033 entry the read falls back to another language, here 0 and not 1031.
    EXPECT_EQ(before, (std::vector<uint8_t>{'o', 'l', 'd'}));

    ASSERT_TRUE(EmbedPackage(stub, {'t', 'E', 'v', 'o'}, setup, error)) << error;
    const ResourceNode tree = TreeOf(setup);
    // The stub's tree already counts its "bin" type, so an equal count means that the new package
    // went under that type despite the different case.
    ASSERT_EQ(tree.children.size(), resources.children.size()) << "no second BIN type";
    const ResourceNode* type = tree.FindChild(ResourceKey::Name("BIN"));
    const ResourceNode* name = type->FindChild(ResourceKey::Id(101));
    // Both old languages, 0 and 1031, must be gone. If one stayed, a program asking for that
    // language could be given the old package.
    ASSERT_EQ(name->children.size(), 1u);
    EXPECT_EQ(name->children[0].key.id, 1033u);
    EXPECT_EQ(type->FindChild(ResourceKey::Id(102))->children[0].data,
              (std::vector<uint8_t>{'k', 'e', 'e', 'p'}));
    ASSERT_TRUE(ReadPackageFromPE(setup, read, error)) << error;
    EXPECT_EQ(read, (std::vector<uint8_t>{'t', 'E', 'v', 'o'}));
}

// The overlay is data behind the last section. It moves when the sections grow, so file offsets
// that point into it have to move by the same distance.
TEST(Embed, KeepsOverlayAndMovesPointersIntoIt)
{
    for (const Layout& layout : Layouts()) {
        SCOPED_TRACE(layout.what);
        TestImageOptions options;
        options.overlay = Package(777, 9);
        options.symbolTableInOverlay = true;
        options.debugDataInOverlay = true;
        const std::vector<uint8_t> stub =
            MakeTestImage(layout.sections, options, pe_test::StubResources());
        std::vector<uint8_t> setup;
        std::string error;
        ASSERT_TRUE(EmbedPackage(stub, Package(5000, 4), setup, error)) << error;
        ExpectWellFormed(setup);
        pe::Image image;
        ASSERT_TRUE(pe::ParseImage(setup, image, error));
        // The symbol table was placed at the start of the overlay, so its pointer must now equal
        // the new end of the section data.
        EXPECT_EQ(image.pointerToSymbolTable, image.EndOfSectionData());
        // The debug directory lies inside the first section, which does not move. Bytes 24 to 27
        // of its entry hold the file offset of the debug data, which must also follow the overlay.
        const uint32_t debugEntry = image.sections[0].rawPointer + pe_test::kDebugDirectoryOffset;
        EXPECT_EQ(pe::Read32(&setup[debugEntry + 24]), image.EndOfSectionData());
        // The file must end with the overlay: no padding after it and no leftover bytes between it
        // and the sections.
        ASSERT_EQ(setup.size(), image.EndOfSectionData() + options.overlay.size());
        EXPECT_TRUE(std::equal(options.overlay.begin(), options.overlay.end(),
                               setup.begin() + image.EndOfSectionData()));
    }
}

TEST(Embed, RefusesStubsItCannotSafelyChange)
{
    // Relocations come last here, so embedding needs a fourth section header. The "no room" cases
    // depend on that.
    const std::vector<uint8_t> good =
        MakeTestImage({Code(), Resources(), Relocations()}, {}, pe_test::StubResources());
    // The certificate size matches the 0x100 bytes of overlay that stand in for the signature
    // data.
    TestImageOptions signedImage;
    signedImage.certificateSize = 0x100;
    signedImage.overlay.assign(0x100, 0x30);
    TestImageOptions objectFile;
    objectFile.executable = false;
    TestImageOptions tightHeaders;  // section table ends right at the first section's data
    // The PE header starts at 0x80; signature and COFF header take 24 bytes, the PE32+ optional
    // header 240 and each section header 40. That makes 128 + 24 + 240 + 120 = 512, with no byte
    // left for a fourth header.
    tightHeaders.sizeOfHeaders = 0x80 + 24 + 240 + 3 * 40;

    // Works on a copy, so each case differs from the good stub in one byte only.
    auto withByte = [&](size_t at, uint8_t value) {
        std::vector<uint8_t> f = good;
        f[at] = value;
        return f;
    };
    auto cut = [&](size_t size) { return std::vector<uint8_t>(good.begin(), good.begin() + size); };
    struct Case {
        const char* what;
        std::vector<uint8_t> stub;
        const char* reason;  // part of the error
    };
    // The offsets follow the header layout. Setting byte 0x3f, the top byte of the PE offset at
    // 0x3c, turns 0x80 into 0x7f000080, far past the end. The byte at 3 * 40 + 5 behind the
    // optional header lies in the 40-byte slot a fourth section header would take, so that slot no
    // longer counts as free.
    const Case cases[] = {
        {"empty file", {}, "MZ"},
        {"text file", std::vector<uint8_t>(200, 'a'), "MZ"},
        {"MZ without PE", withByte(0x80, 'N'), "PE signature"},
        {"PE offset beyond the end", withByte(0x3f, 0x7f), "PE signature"},
        {"cut in the COFF header", cut(0x80 + 10), "PE signature"},
        {"cut in the optional header", cut(0x80 + 24 + 100), "optional header"},
        {"cut in the section table", cut(0x80 + 24 + 240 + 50), "section table"},
        {"cut in the section data", cut(good.size() - 0x100), "beyond the end"},
        {"unknown optional header", withByte(0x80 + 24, 0x07), "PE32"},
        {"object file", MakeTestImage({Code()}, objectFile), "executable"},
        {"signed", MakeTestImage({Code(), Resources()}, signedImage, pe_test::StubResources()),
         "signature"},
        {"data after the section table", withByte(0x80 + 24 + 240 + 3 * 40 + 5, 0x11), "no room"},
        {"no room for a section header",
         MakeTestImage({Code(), Resources(), Relocations()}, tightHeaders,
                       pe_test::StubResources()),
         "no room"},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> setup;
        std::string error;
        EXPECT_FALSE(EmbedPackage(c.stub, Package(100, 1), setup, error)) << c.what;
        // Matching only part of the message makes sure the stub was refused for the intended
        // reason and not by an earlier check.
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
    }
}

// The counterpart of the last refusal above: the headers end at 128 + 24 + 240 + 80 = 472, right
// behind two section headers, but growing the last section needs no new one.
TEST(Embed, TightHeadersAreFineWhenTheResourceSectionIsLast)
{
    TestImageOptions tightHeaders;
    tightHeaders.sizeOfHeaders = 0x80 + 24 + 240 + 2 * 40;
    const std::vector<uint8_t> stub =
        MakeTestImage({Code(), Resources()}, tightHeaders, pe_test::StubResources());
    std::vector<uint8_t> setup;
    std::string error;
    ASSERT_TRUE(EmbedPackage(stub, Package(3000, 5), setup, error)) << error;
    ExpectWellFormed(setup);
}

// Damaged stubs must give an error, never a crash or an output this code
// cannot read back: overwrite each header and resource byte in turn.
TEST(Embed, SurvivesEveryDamagedHeaderOrResourceByte)
{
    for (bool is64 : {false, true}) {
        TestImageOptions options;
        options.is64 = is64;
        const std::vector<uint8_t> stub =
            MakeTestImage({Code(), Resources(), Relocations()}, options, pe_test::StubResources());
        pe::Image image;
        std::string error;
        ASSERT_TRUE(pe::ParseImage(stub, image, error));
        // Index 1 is the resource section, following the order given to MakeTestImage.
        const pe::Section& rsrc = image.sections[1];
        std::vector<size_t> offsets;
        for (size_t i = 0; i < image.sizeOfHeaders; ++i)
            offsets.push_back(i);
        // Stops at the virtual size, since the padding up to the raw size holds no resource
        // structures.
        for (size_t i = rsrc.rawPointer; i < rsrc.rawPointer + rsrc.virtualSize; ++i)
            offsets.push_back(i);
        for (size_t at : offsets) {
            // Extremes for sizes, counts and offsets. 0x80 sets only the top bit of a byte, which
            // in a resource entry marks a name or a subdirectory, and 0x7f sets all the others.
            for (uint8_t value : {0x00, 0x7f, 0x80, 0xff}) {
                std::vector<uint8_t> damaged = stub;
                damaged[at] = value;
                std::vector<uint8_t> setup, package;
                // Success is allowed, as many bytes do not matter to the embedder, but then the
                // package must come back whole.
                if (EmbedPackage(damaged, {'t', 'E', 'v', 'o'}, setup, error)) {
                    ASSERT_TRUE(ReadPackageFromPE(setup, package, error))
                        << "byte " << at << " = " << int(value) << ": " << error;
                    ASSERT_EQ(package, (std::vector<uint8_t>{'t', 'E', 'v', 'o'})) << "byte " << at;
                }
                // The result does not matter here; the call only has to return for damaged input.
                ReadPackageFromPE(damaged, package, error);
            }
        }
    }
}

// The setup program's bytes stay exactly those of earlier builds of this
// tool: a setup rebuilt from the same stub and package must not differ. The
// digests were taken from the tool that put the whole setup together in
// memory, before it wrote the package straight into the output, and taken
// again once when the resource section moved to a page boundary in the file.
TEST(Embed, GivesTheSameBytesAsEarlierBuilds)
{
    // Takes the hash so far and returns it extended, so several files can be chained into one
    // value.
    auto digest = [](uint64_t hash, const std::vector<uint8_t>& bytes) {
        for (uint8_t b : bytes)
            hash = (hash ^ b) * 0x100000001b3u;  // FNV-1a
        return hash;
    };
    TestImageOptions withOverlay;
    withOverlay.overlay = Package(777, 9);
    withOverlay.symbolTableInOverlay = true;
    withOverlay.debugDataInOverlay = true;
    struct Case {
        const char* what;
        std::vector<pe_test::TestSection> sections;
        TestImageOptions options;
        uint64_t digest;  // of the setups for both image kinds and every package size
    };
    const Case cases[] = {
        {"no resources", {Code()}, {}, 10779358841126460455u},
        {"resources last", {Code(), Resources()}, {}, 15906147984950470356u},
        {"relocations after the resources",
         {Code(), Resources(), Relocations()},
         {},
         6849883048761902252u},
        {"overlay, resources last", {Code(), Resources()}, withOverlay, 7160269804195216037u},
        {"overlay, relocations last",
         {Code(), Resources(), Relocations()},
         withOverlay,
         2539243285904765040u},
    };
    for (const Case& c : cases) {
        // Two image kinds times three sizes feed six setups into this one hash. Their order
        // counts: swapping the loops or the sizes changes the digest even if each setup stays the
        // same.
        uint64_t hash = 0xcbf29ce484222325u;
        for (bool is64 : {false, true}) {
            TestImageOptions options = c.options;
            options.is64 = is64;
            // A stub that says nothing of its formats, as the stubs the
            // digests were first taken with.
            const std::vector<uint8_t> stub =
                MakeTestImage(c.sections, options, pe_test::StubResources(nullptr));
            std::string error;
            // A single byte, one byte more than a 4096-byte page, and a package of many pages. The
            // seed is the size cut to 8 bits: 1, 1 and 160.
            for (size_t size : {size_t{1}, size_t{4097}, size_t{100000}}) {
                std::vector<uint8_t> setup;
                ASSERT_TRUE(EmbedPackage(stub, Package(size, uint8_t(size)), setup, error))
                    << error;
                hash = digest(hash, setup);
            }
        }
        // A mismatch says that some byte changed in one of the six setups, not in which.
        EXPECT_EQ(hash, c.digest) << c.what;
    }
}

// Covers a resource tree without a package, an image without resources and bytes that are no PE
// file; each must fail in its own step of the read.
TEST(ReadPackage, ReportsMissingPackageAndBadFiles)
{
    std::vector<uint8_t> package;
    std::string error;
    EXPECT_FALSE(ReadPackageFromPE(
        MakeTestImage({Code(), Resources()}, {}, pe_test::StubResources()), package, error));
    EXPECT_NE(error.find("no package"), std::string::npos) << error;
    EXPECT_FALSE(ReadPackageFromPE(MakeTestImage({Code()}, {}), package, error));
    EXPECT_FALSE(ReadPackageFromPE(std::vector<uint8_t>(10, 'M'), package, error));
    EXPECT_FALSE(error.empty());
}

TEST(ReadPackage, LooksLikePE)
{
    const std::vector<uint8_t> image = MakeTestImage({Code()}, {});
    EXPECT_TRUE(LooksLikePE(image));
    std::vector<uint8_t> damaged = image;
    // The signature starts at 0x80, so this turns "PE" into "PX" while the MZ header still leads
    // there.
    damaged[0x81] = 'X';
    EXPECT_FALSE(LooksLikePE(damaged));
    EXPECT_FALSE(LooksLikePE({}));
    // Too short to hold the PE offset at 0x3c, so the length has to be checked before that field
    // is read.
    EXPECT_FALSE(LooksLikePE({'M', 'Z'}));
    EXPECT_FALSE(LooksLikePE(std::vector<uint8_t>{'t', 'E', 'v', 'o', 0, 0, 0, 0}));
}

}  // namespace

// The uninstaller of a setup for the current user only: its manifest asks
// for the invoker's rights, written where it was and at its length; a
// manifest that asks for no administrator stays; a signed program is refused.
TEST(AskForInvokersRights, RewritesTheManifestInPlaceOnly)
{
    const std::string& admin = pe_test::kAdminManifest;
    const std::string& invoker = pe_test::kInvokerManifest;
    auto program = [](const std::string& manifest, uint32_t certificate) {
        pe::ResourceNode resources;
        pe::SetResource(resources, pe::ResourceKey::Id(24), pe::ResourceKey::Id(1), 1033,
                        std::vector<uint8_t>(manifest.begin(), manifest.end()));
        pe_test::TestImageOptions o;
        o.certificateSize = certificate;
        return pe_test::MakeTestImage({pe_test::Code(), pe_test::Resources()}, o, resources);
    };
    std::vector<uint8_t> bytes = program(admin, 0);
    const std::vector<uint8_t> before = bytes;
    std::string error;
    ASSERT_TRUE(AskForInvokersRightsInPlace(bytes, error)) << error;
    EXPECT_EQ(bytes, program(invoker, 0)) << "only the manifest and the checksum change";
    EXPECT_NE(bytes, before);
    ASSERT_TRUE(AskForInvokersRightsInPlace(bytes, error)) << "asks for no administrator now";
    EXPECT_EQ(bytes, program(invoker, 0));

    std::vector<uint8_t> signedProgram = program(admin, 64);
    EXPECT_FALSE(AskForInvokersRightsInPlace(signedProgram, error));
    EXPECT_NE(error.find("is signed"), std::string::npos) << error;
}
