#include "core/data_dir.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

// A scratch tree as current directory: an installed prefix (laid out like
// the build's install), a build tree and an override directory, each of
// which may hold the picture.
class DataDirTest : public ::testing::Test {
 protected:
  DataDirTest() {
    root_ = fs::temp_directory_path() /
            ("valtakoura-data-" + std::to_string(::getpid()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    old_ = fs::current_path();
    fresh();
  }
  ~DataDirTest() override {
    fs::current_path(old_);
    fs::remove_all(root_);
  }
  // An empty tree, its cwd/ the current directory.
  void fresh() {
    fs::current_path(old_);
    fs::remove_all(root_);
    fs::create_directories(root_ / "cwd");
    fs::current_path(root_ / "cwd");
  }
  void put(const fs::path& dir) {
    fs::create_directories(root_ / dir);
    std::ofstream(root_ / dir / "aloku.pcx") << "x";
  }

  fs::path root_, old_;
};

const fs::path kInstalledBinary = fs::path("prefix") / INSTALL_BINDIR / "valtakoura";
const fs::path kInstalledData = fs::path("prefix") / INSTALL_DATADIR / "games" / "valtakoura";
const fs::path kBuildBinary = fs::path("build") / "src" / "valtakoura";

TEST_F(DataDirTest, SearchOrder) {
  struct Case {
    const char* what;
    std::vector<fs::path> holders;  // directories under the root that hold the picture
    fs::path binary;
    const char* overrideDir;        // under the root, or nullptr for unset
    fs::path expected;              // "" for the name itself
  };
  const Case cases[] = {
      {"the current directory first", {"cwd", kInstalledData, "over"}, kInstalledBinary, "over", ""},
      {"the installed data beside the binary", {kInstalledData}, kInstalledBinary, nullptr, kInstalledData},
      {"the build tree's assets", {"build/assets"}, kBuildBinary, nullptr, "build/assets"},
      {"installed data before the build tree's",
       {kInstalledData, "prefix/" INSTALL_BINDIR "/../assets"}, kInstalledBinary, nullptr, kInstalledData},
      {"the override replaces the other places", {kInstalledData, "over"}, kInstalledBinary, "over", "over"},
      {"an override without the file finds nothing", {kInstalledData}, kInstalledBinary, "over", ""},
      {"an empty override counts as unset", {kInstalledData}, kInstalledBinary, "", kInstalledData},
      {"found nowhere", {}, kInstalledBinary, nullptr, ""},
      {"no executable known", {kInstalledData}, "", nullptr, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fresh();
    for (const fs::path& h : c.holders) put(h);
    std::string overrideDir;
    if (c.overrideDir != nullptr && *c.overrideDir != '\0') overrideDir = (root_ / c.overrideDir).string();
    const std::string binary = c.binary.empty() ? "" : (root_ / c.binary).string();
    const std::string found = findDataFile(
        "aloku.pcx", dataDirectories(c.overrideDir == nullptr ? nullptr : overrideDir.c_str(), binary));
    if (c.expected.empty()) {
      EXPECT_EQ(found, "aloku.pcx");
    } else {
      EXPECT_TRUE(fs::equivalent(found, root_ / c.expected / "aloku.pcx")) << found;
    }
  }
}

TEST_F(DataDirTest, ADirectoryNamedLikeTheFileIsPassedOver) {
  fs::create_directories(root_ / "cwd" / "aloku.pcx");
  put(kInstalledData);
  const std::string found = findDataFile("aloku.pcx", dataDirectories(nullptr, (root_ / kInstalledBinary).string()));
  EXPECT_TRUE(fs::equivalent(found, root_ / kInstalledData / "aloku.pcx")) << found;
}

TEST_F(DataDirTest, AGameIsInstalledWhereItsDataStandsBesideIt) {
  EXPECT_FALSE(isInstalledGame((root_ / kInstalledBinary).string()));
  put(kInstalledData);
  put("build/assets");
  EXPECT_TRUE(isInstalledGame((root_ / kInstalledBinary).string()));
  EXPECT_FALSE(isInstalledGame((root_ / kBuildBinary).string()));
  EXPECT_FALSE(isInstalledGame(""));
  // The test binary is built beside the game's, in the build tree.
  EXPECT_FALSE(isInstalledGame());
}

TEST_F(DataDirTest, ThisProcessFindsTheBuildTreesPictures) {
  // The test binary is built beside the game's, so it sees the same assets.
  ::unsetenv("VALTAKOURA_DATA_DIR");
  const fs::path found = findDataFile("aloku.pcx");
  EXPECT_NE(found, "aloku.pcx");
  EXPECT_EQ(found.parent_path().filename(), "assets");
  ::setenv("VALTAKOURA_DATA_DIR", (root_ / "over").c_str(), 1);
  put("over");
  EXPECT_TRUE(fs::equivalent(findDataFile("aloku.pcx"), root_ / "over" / "aloku.pcx"));
  ::unsetenv("VALTAKOURA_DATA_DIR");
}

}  // namespace
