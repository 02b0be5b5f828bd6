// Packing on several threads: the package does not depend on the number of
// threads, and the option that sets it.
#include <gtest/gtest.h>

#include <algorithm>

#include "builder/compress/block_compressor.h"
#include "package/crc32c.h"
#include "tests/util/command_test_util.h"
#include "tests/util/sample_bytes_test_util.h"

namespace {

using Tree = std::map<std::string, std::vector<uint8_t>>;

// Zeros with text at every segment border, so that parses meet there.
std::vector<uint8_t> TextAtTheBorders(size_t n)
{
    std::vector<uint8_t> v(n, 0);
    // Each border inside the data gets 6000 bytes of text starting 3000 before it, cut short where
    // the data ends sooner. With n of two segments plus 7000, both borders get the full 6000.
    for (size_t border = kSegmentBytes; border < n; border += kSegmentBytes) {
        std::vector<uint8_t> text =
            WordSoup(std::min<size_t>(6000, n - (border - 3000)), uint32_t(border));
        std::copy(text.begin(), text.end(), v.begin() + (border - 3000));
    }
    // Noise goes in last and overwrites text where they meet. In the same example it starts 2000
    // bytes behind the second border and replaces the last 1000 bytes of that border's text.
    std::vector<uint8_t> noise = PseudoRandomBytes(std::min<size_t>(n, 5000), 8);
    std::copy(noise.begin(), noise.end(), v.end() - noise.size());
    return v;
}

// The map goes from the path below the packed folder to the content, the shape ReadTree gives
// back, so it is both the input and the expected result.
struct FolderCase {
    const char* name;
    Tree files;
};

std::vector<FolderCase> FolderCases()
{
    Tree many;
    // Every third file is noise and the others are text, so one package mixes data that compresses
    // well with data that hardly does. i = 0 asks for 0 bytes of noise, an empty file; i = 38
    // gives 20000 bytes of text.
    for (uint32_t i = 0; i < 40; ++i)
        many["f" + std::to_string(i) + ".txt"] =
            i % 3 ? WordSoup(1000 + 500 * i, i) : PseudoRandomBytes(700 * i, i);
    return {
        {"no files", {}},
        {"many small files", many},
        {"a file over three segments between small ones",
         {{"a.txt", WordSoup(3000, 1)},
          {"big.bin", TextAtTheBorders(2 * kSegmentBytes + 7000)},
          {"d.txt", BytesOf("d")}}},
    };
}

// Unoptimised sanitizer builds code well under a MB a second: there only
// best (the joined optimal parse) on two thread counts.
#if defined(__SANITIZE_ADDRESS__)
const std::vector<const char*> kLevels = {"best"};
const std::vector<const char*> kJobs = {"1", "7"};
#else
const std::vector<const char*> kLevels = {"fast", "best"};
// The first count makes the reference package for the others. Two levels on three counts are six
// packs for each folder case.
const std::vector<const char*> kJobs = {"1", "2", "7"};
#endif

// Compares whole package files between thread counts, then extracts the last one, because equal
// packages could still all hold the wrong files.
TEST(PackJobs, EveryThreadCountGivesTheSameBytes)
{
    for (const FolderCase& c : FolderCases()) {
        ScratchFolder dir;
        WriteBytes(dir / "script.txt", BytesOf("appname=Demo\r\n"));
        WriteBytes(dir / "license.txt", WordSoup(3000, 9));
        fs::create_directories(dir.path / "files");
        for (const auto& f : c.files)
            WriteBytes(dir / ("files/" + f.first), f.second);
        for (const char* level : kLevels) {
            std::vector<uint8_t> first;
            for (const char* jobs : kJobs) {
                SCOPED_TRACE(std::string(c.name) + " at " + level + " on " + jobs + " threads");
                std::string out;
                // The seed is fixed because a random one would change the scrambled bytes from run
                // to run. No uninstaller is taken, so the result does not depend on what is
                // shipped beside the tool.
                ASSERT_EQ(RunTevoBuild({"pack", "--script", dir / "script.txt", "--license",
                                        dir / "license.txt", "--files", dir / "files",
                                        "--no-uninstaller", "--seed", "7", "--level", level,
                                        "--jobs", jobs, "-o", dir / "out.pkg"},
                                       &out),
                          0)
                    << out;
                std::vector<uint8_t> package = ReadBytes(dir / "out.pkg");
                // Empty only until the first thread count has run; that package becomes the
                // reference.
                if (first.empty())
                    first = package;
                else
                    EXPECT_EQ(package, first);
            }
            // Files left from the level before could stand in for ones this extraction fails to
            // write.
            fs::remove_all(dir.path / "x");
            ASSERT_EQ(RunTevoBuild({"extract", dir / "out.pkg", dir / "x"}), 0);
            EXPECT_EQ(ReadTree(dir.path / "x/files"), c.files);
        }
    }
}

// The first block format's packages are fixed: the same folder and seed give
// these very bytes, with --format 1 and by default, whatever else the tool
// learns (--classic: without the feature node, which the setup's options
// change). A change here breaks every reproducible build made with it.
TEST(PackJobs, FirstFormatPackagesStayByteForByte)
{
    ScratchFolder dir;
    WriteBytes(dir / "script.txt", BytesOf("appname=Demo\r\n"));
    WriteBytes(dir / "license.txt", WordSoup(3000, 9));
    fs::create_directories(dir.path / "files/sub");
    WriteBytes(dir / "files/a.txt", WordSoup(20000, 1));
    WriteBytes(dir / "files/sub/b.bin", PseudoRandomBytes(5000, 2));
    WriteBytes(dir / "files/sub/c.txt", BytesOf("c"));
    const struct {
        const char* level;
        uint32_t crc;
    } cases[] = {{"fast", 0xD21A8B20}, {"best", 0x159095D4}};
    for (const auto& c : cases) {
        std::vector<std::vector<uint8_t>> packages;
        // The order fixes the indexes used below: packages[0] is format 1, packages[1] is format 2
        // and packages[2] is the run without the option.
        for (const char* format : {"1", "2", ""}) {
            std::vector<std::string> args = {"pack", "--script", dir / "script.txt", "--license",
                                             dir / "license.txt", "--files", dir / "files",
                                             "--no-uninstaller", "--seed", "7", "--level",
                                             c.level, "--classic", "-o", dir / "out.pkg"};
            if (*format)
                args.insert(args.begin() + 1, {"--format", format});
            std::string out;
            ASSERT_EQ(RunTevoBuild(args, &out), 0) << out;
            packages.push_back(ReadBytes(dir / "out.pkg"));
        }
        SCOPED_TRACE(c.level);
        // The checksum covers the whole file, header included. A mismatch prints the new value in
        // hex, the form used in the table above.
        uint32_t crc = UpdateCrc32c(0, packages[0].data(), packages[0].size());
        EXPECT_EQ(crc, c.crc) << std::hex << crc;
        EXPECT_EQ(packages[2], packages[1]) << "the default is the second format";
        EXPECT_NE(packages[2], packages[0]);
    }
}

TEST(PackJobs, ShortFormAndBadCounts)
{
    ScratchFolder dir;
    WriteBytes(dir / "script.txt", BytesOf("appname=x\n"));
    WriteBytes(dir / "files/f.txt", WordSoup(5000, 3));
    // Packs the same folder with the same seed each time, so runs differ only in the thread
    // options added last. Returns the exit code.
    auto pack = [&](std::vector<std::string> jobs, std::string* out) {
        std::vector<std::string> args = {
            "pack",        "--script",     dir / "script.txt", "--files",
            dir / "files", "--no-license", "--no-uninstaller", "--seed",
            "1",           "-o",           dir / "out.pkg"};
        args.insert(args.end(), jobs.begin(), jobs.end());
        return RunTevoBuild(args, out);
    };
    std::string out;
    ASSERT_EQ(pack({"-j", "3"}, &out), 0) << out;
    std::vector<uint8_t> shortForm = ReadBytes(dir / "out.pkg");
    ASSERT_EQ(pack({}, &out), 0) << out;
    EXPECT_EQ(ReadBytes(dir / "out.pkg"), shortForm);
    // Far more threads than cores only take memory: lowered, with a note.
    ASSERT_EQ(pack({"--jobs", "100000"}, &out), 0) << out;
    EXPECT_NE(out.find("note: --jobs 100000 lowered to "), std::string::npos) << out;
    EXPECT_EQ(ReadBytes(dir / "out.pkg"), shortForm);
    // Removed so that the loop's last check would notice a package written by a refused run.
    fs::remove(dir.path / "out.pkg");
    for (std::vector<std::string> bad :
         std::vector<std::vector<std::string>>{{"--jobs", "0"},
                                               {"-j", "-2"},
                                               {"--jobs", "two"},
                                               {"-j", "4x"},
                                               {"--jobs", "2", "-j", "2"}}) {
        SCOPED_TRACE(bad[0] + " " + bad[1]);
        EXPECT_EQ(pack(bad, &out), 2);
        // This finds either spelling, since --jobs contains -j as well.
        EXPECT_NE(out.find("-j"), std::string::npos) << out;
        EXPECT_FALSE(fs::exists(dir.path / "out.pkg"));
    }
}

}  // namespace
