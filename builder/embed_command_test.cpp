#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "builder/commands.h"
#include "builder/package_resource.h"
#include "builder/pe_test_image.h"

namespace {

namespace fs = std::filesystem;

struct EmbedCommandTest : ::testing::Test {
  fs::path dir;

  void SetUp() override {
    dir = fs::temp_directory_path() /
          ("pe_embed_command_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }

  std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) {
    std::ofstream out(dir / name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return (dir / name).string();
  }
  std::vector<uint8_t> Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
  }
  int Run(std::vector<std::string> args) {
    args.insert(args.begin(), "embed");
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    return RunEmbedCommand(static_cast<int>(argv.size()), argv.data());
  }
  std::vector<std::string> Entries() {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
};

const std::vector<uint8_t> kPackage = {'t', 'E', 'v', 'o', 1, 2, 3, 4, 5};

TEST_F(EmbedCommandTest, MakesSetupThatCarriesThePackage) {
  const std::string stub = Write("stub.exe", pe_test::MakeTestImage({pe_test::Code(), pe_test::Resources()}, {},
                                                                    pe_test::StubResources()));
  const std::string package = Write("app.pkg", kPackage);
  const std::string setup = (dir / "setup.exe").string();
  ASSERT_EQ(Run({"--stub", stub, package, "-o", setup}), 0);
  std::vector<uint8_t> read;
  std::string error;
  ASSERT_TRUE(ReadPackageFromPE(Read(setup), read, error)) << error;
  EXPECT_EQ(read, kPackage);
  // The long option and any order work too, and a second run replaces.
  ASSERT_EQ(Run({package, "--output", setup, "--stub", setup}), 0);
  ASSERT_TRUE(ReadPackageFromPE(Read(setup), read, error)) << error;
  EXPECT_EQ(read, kPackage);
  EXPECT_EQ(Entries(), (std::vector<std::string>{"app.pkg", "setup.exe", "stub.exe"})) << "no temporary left";
}

TEST_F(EmbedCommandTest, HelpAndUsageErrors) {
  EXPECT_EQ(Run({"--help"}), 0);
  EXPECT_EQ(Run({"-h"}), 0);
  const std::vector<std::vector<std::string>> usageErrors = {
      {},
      {"a.pkg", "-o", "s.exe"},                       // no stub
      {"--stub", "t.exe", "-o", "s.exe"},             // no package
      {"--stub", "t.exe", "a.pkg"},                   // no output
      {"--stub", "t.exe", "a.pkg", "-o"},             // output without a value
      {"--stub", "t.exe", "a.pkg", "b.pkg", "-o", "s.exe"},
      {"--stub", "t.exe", "a.pkg", "-o", "s.exe", "--fast"},
  };
  for (const auto& args : usageErrors) EXPECT_EQ(Run(args), 2) << ::testing::PrintToString(args);
}

TEST_F(EmbedCommandTest, BadInputLeavesExistingOutputAlone) {
  const std::string goodStub = Write("stub.exe", pe_test::MakeTestImage({pe_test::Code()}, {}));
  const std::string package = Write("app.pkg", kPackage);
  const std::string setup = Write("setup.exe", {'o', 'l', 'd'});
  struct Case {
    const char* what;
    std::string stub, package;
  };
  const Case cases[] = {
      {"stub missing", (dir / "missing.exe").string(), package},
      {"stub not a program", Write("text.exe", std::vector<uint8_t>(300, 'x')), package},
      {"stub is a directory", dir.string(), package},
      {"package missing", goodStub, (dir / "missing.pkg").string()},
      {"package empty", goodStub, Write("empty.pkg", {})},
      {"package is a program (swapped)", goodStub, goodStub},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Run({"--stub", c.stub, c.package, "-o", setup}), 1) << c.what;
    EXPECT_EQ(Read(setup), (std::vector<uint8_t>{'o', 'l', 'd'})) << c.what;
  }
  EXPECT_EQ(Run({"--stub", goodStub, package, "-o", (dir / "no" / "such" / "dir.exe").string()}), 1);
}

}  // namespace
