// DOS services: the file search along the search path gives the same
// answers whether or not an earlier miss is remembered.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "control/qvstring.h"
#include "env/qvdos.h"
#include "platform/files.h"

namespace {

namespace fs = std::filesystem;

class PathSearch : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/qv_path_XXXXXX";
    root_ = mkdtemp(tmpl);
    for (const char* d : {"cwd", "a", "b", "start"}) fs::create_directory(root_ / d);
    oldDir_ = fs::current_path();
    fs::current_path(root_ / "cwd");
    oldSearchPath_ = env::SearchPath.c_str();
    oldStart_ = env::StartDirectory.c_str();
    env::SearchPath = Dir("a").c_str();
    env::StartDirectory = (root_ / "cwd").c_str();
    platform::KeepDirectoryListings(true);
  }
  void TearDown() override {
    platform::KeepDirectoryListings(false);
    env::SearchPath = oldSearchPath_.c_str();
    env::StartDirectory = oldStart_.c_str();
    fs::current_path(oldDir_);
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  std::string Dir(const char* d) { return (root_ / d).string(); }
  void Touch(const char* d, const char* name) { std::ofstream(root_ / d / name) << "x"; }
  // Where FindOnPath finds `name`: the directory's short name ("." for the
// current directory) and the file's, or "-".
  std::string Find(const char* name) {
    char buf[control::PathCap + 1];
    control::StrAssign(buf, control::PathCap, name);
    if (!env::FindOnPath(buf)) return "-";
    fs::path p(buf);
    std::string dir = p.has_parent_path() ? p.parent_path().filename().string() : ".";
    return dir + "/" + p.filename().string();
  }

  fs::path root_, oldDir_;
  std::string oldSearchPath_, oldStart_;
};

TEST_F(PathSearch, AMissIsForgottenWhenItsGroundsChange) {
  // A new search path, a new start-up directory, forgotten listings.
  EXPECT_EQ(Find("NEW.M"), "-");
  Touch("b", "new.m");
  EXPECT_EQ(Find("NEW.M"), "-") << "not on the path";
  env::SearchPath = (Dir("a") + ";" + Dir("b")).c_str();
  EXPECT_EQ(Find("NEW.M"), "b/new.m");

  EXPECT_EQ(Find("TOOL.M"), "-");
  Touch("start", "TOOL.M");
  env::StartDirectory = Dir("start").c_str();
  EXPECT_EQ(Find("TOOL.M"), "start/TOOL.M");

  EXPECT_EQ(Find("LATE.M"), "-");
  Touch("a", "late.m");  // behind the program's back
  EXPECT_EQ(Find("LATE.M"), "-") << "the kept listings stand until forgotten";
  platform::ForgetDirectoryListings();
  EXPECT_EQ(Find("LATE.M"), "a/late.m");

  EXPECT_EQ(Find("MADE.M"), "-");
  platform::File f;
  ASSERT_EQ(platform::FileCreate(f, (Dir("cwd") + "/made.m").c_str()), 0);
  platform::FileClose(f);
  EXPECT_EQ(Find("MADE.M"), "./made.m") << "a file the program makes is seen at once";
}

TEST_F(PathSearch, MissesNotFoundInTheListingsAloneAreNotKept) {
  // A directory of the name is no file, but the miss rested on asking
  // the host: once it is a file the listing (which names it either way)
  // finds it.
  fs::create_directory(root_ / "a" / "sub.m");
  EXPECT_EQ(Find("SUB.M"), "-");
  fs::remove(root_ / "a" / "sub.m");
  Touch("a", "sub.m");
  EXPECT_EQ(Find("SUB.M"), "a/sub.m");

  // Without kept listings every search looks afresh.
  platform::KeepDirectoryListings(false);
  EXPECT_EQ(Find("FRESH.M"), "-");
  Touch("a", "fresh.m");
  EXPECT_EQ(Find("FRESH.M"), "a/fresh.m");
}

}  // namespace
