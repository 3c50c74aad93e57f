/*
 * Checks the path functions against std::filesystem and the real disk. The text functions must
 * give the same string as fs::path does for the same input. The disk functions run in a scratch
 * directory that a fixture fills with a file, a directory, links to both and a link to nothing.
 * makeDirectories is judged by the errno it returns, with 0 meaning that a directory stands there
 * afterwards.
 */
#include "core/paths.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

// The text rules are std::filesystem's, so it is the reference; not for
// a path that starts with two slashes, whose meaning POSIX leaves open.
TEST(Paths, TextAsStdFilesystemHasIt) {
  const char* const cases[] = {
      "", "/", "a", "/a", "a/", "/a/", "a/b", "a//b", "a/b/", "a/b//", "/usr/games/valtakoura", "///a/b",
      ".", "..", "./", "../", "a/.", "a/..", "a/../", "/..", "/../a", "../a", "../a/..", "a/b/../..",
      "foo/./bar/..", "foo/.///bar/../", "/usr/games/../share/games/valtakoura", "build/src/../assets",
      "a/./b/./", "../../x", "a/../../b",
  };
  for (const char* c : cases) {
    SCOPED_TRACE(std::string("'") + c + "'");
    EXPECT_EQ(paths::parent(c), fs::path(c).parent_path().string());
    EXPECT_EQ(paths::normal(c), fs::path(c).lexically_normal().string());
  }
  // An absolute name replaces the directory, so "d" and "/abs" give "/abs", and an empty name adds
  // a slash, so "d" and "" give "d/".
  const struct {
    const char* dir;
    const char* name;
  } joins[] = {{"", "a"}, {"/", "a"}, {"d", "a"}, {"d/", "a"}, {"d", "/abs"}, {"d", ""}, {"d", "a/b"}, {".", "x"}};
  for (const auto& j : joins) {
    SCOPED_TRACE(std::string("'") + j.dir + "' / '" + j.name + "'");
    EXPECT_EQ(paths::join(j.dir, j.name), (fs::path(j.dir) / j.name).string());
  }
}

// Builds a fresh tree for each test. The process id and the test name in root_ keep tests running
// at the same time apart.
class PathsOnDisk : public ::testing::Test {
 protected:
  PathsOnDisk()
      : root_(fs::temp_directory_path() / ("valtakoura-paths-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name())) {
    fs::remove_all(root_);
    fs::create_directories(root_);
    std::ofstream(root_ / "file") << "x";
    fs::create_directory(root_ / "dir");
    fs::create_symlink(root_ / "file", root_ / "to-file");
    fs::create_symlink(root_ / "dir", root_ / "to-dir");
    fs::create_symlink(root_ / "nothing", root_ / "dangling");
  }
  // remove_all deletes the links themselves and does not follow them.
  ~PathsOnDisk() override { fs::remove_all(root_); }
  std::string at(const char* name) const { return (root_ / name).string(); }

  fs::path root_;
};

TEST_F(PathsOnDisk, WhatIsThereFollowingLinks) {
  // Looking up file/sub fails with ENOTDIR rather than ENOENT, and must count as not there all the
  // same.
  const struct {
    const char* name;
    bool exists, regular, directory;
  } cases[] = {
      {"file", true, true, false},     {"dir", true, false, true},       {"to-file", true, true, false},
      {"to-dir", true, false, true},   {"dangling", false, false, false}, {"gone", false, false, false},
      {"file/sub", false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(paths::exists(at(c.name)), c.exists);
    EXPECT_EQ(paths::isRegularFile(at(c.name)), c.regular);
    EXPECT_EQ(paths::isDirectory(at(c.name)), c.directory);
  }
}

TEST_F(PathsOnDisk, MakeDirectoriesMakesTheMissingParentsAndNamesWhatStandsInTheWay) {
  const struct {
    const char* name;
    int error;
  } cases[] = {
      {"dir", 0},                 // there already
      {"to-dir", 0},              // a link to one
      {"new/deeper/still", 0},    // with its parents
      {"new/deeper/./x/", 0},
      {"dir/a/..", 0},
      {"file", ENOTDIR},          // a file of the name
      {"file/sub", ENOTDIR},      // below a file
      {"file/sub/more", ENOTDIR},
      {"to-file", ENOTDIR},
      {"dangling", EEXIST},       // a link to nothing: mkdir cannot make its target
  };
  // The cases share one tree and run in order, so new/deeper is already there when new/deeper/./x/
  // comes.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(paths::makeDirectories(at(c.name)), c.error) << std::strerror(c.error);
    if (c.error == 0) {
      EXPECT_TRUE(fs::is_directory(at(c.name)));
    }
  }
}

TEST_F(PathsOnDisk, MakeDirectoriesSaysWhyItCannot) {
  if (::geteuid() == 0) GTEST_SKIP() << "root may write anywhere";
  // Without the write bit the directory can still be searched, so the lookup of sub gets through
  // and making it is what fails.
  fs::permissions(root_ / "dir", fs::perms::owner_read | fs::perms::owner_exec);
  EXPECT_EQ(paths::makeDirectories(at("dir/sub/sub")), EACCES);
  fs::permissions(root_ / "dir", fs::perms::owner_all);
}

}  // namespace
