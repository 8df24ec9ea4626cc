// DOS services: the file search along the search path gives the same
// answers whether or not an earlier miss is remembered.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "control/qvstring.h"
#include "env/qvdos.h"
#include "platform/files.h"

namespace {

namespace fs = std::filesystem;

// Tests the DOS-style services: path expansion, the file search, directory listings, the DIR
// command, time stamps and the shell escape. The two fixtures work in directories of their own,
// PathSearch in a small tree under /tmp and DosServices in the snapshot fixture's dir_. The
// services read shared settings such as env::SearchPath and env::StartDirectory and leave their
// outcome in env::DosResult, so a test that changes a setting puts the old value back. Names and
// patterns are mostly passed in buffers that the call rewrites, which is why they are filled
// afresh before each call.
class PathSearch : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the generated name over the X's, so the template must be a writable array and
    // not a pointer to a literal.
    char tmpl[] = "/tmp/qv_path_XXXXXX";
    root_ = mkdtemp(tmpl);
    for (const char* d : {"cwd", "a", "b", "start"}) fs::create_directory(root_ / d);
    oldDir_ = fs::current_path();
    fs::current_path(root_ / "cwd");
    // Copied into strings of the fixture's own, because the settings themselves are overwritten
    // just below.
    oldSearchPath_ = env::SearchPath.c_str();
    oldStart_ = env::StartDirectory.c_str();
    // Only "a" is on the path. "b" and "start" exist but stay out of reach until a test changes a
    // setting, and the start-up directory equals the current one, so it adds no further place.
    env::SearchPath = Dir("a").c_str();
    env::StartDirectory = (root_ / "cwd").c_str();
    platform::KeepDirectoryListings(true);
  }
  void TearDown() override {
    platform::KeepDirectoryListings(false);
    env::SearchPath = oldSearchPath_.c_str();
    env::StartDirectory = oldStart_.c_str();
    // The tree is left before it is removed, so the process does not stay in a deleted directory.
    fs::current_path(oldDir_);
    // With an error code remove_all reports a failed removal there instead of throwing out of
    // TearDown.
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  std::string Dir(const char* d) { return (root_ / d).string(); }
  // Writes straight through the standard library, so the platform layer is not told of the new
  // file. The temporary stream closes at the end of the statement, so the file is complete on
  // return.
  void Touch(const char* d, const char* name) { std::ofstream(root_ / d / name) << "x"; }
  // Where FindOnPath finds `name`: the directory's short name ("." for the
// current directory) and the file's, or "-".
  std::string Find(const char* name) {
    // FindOnPath replaces the name by the path it found, so it needs a writable buffer of full
    // path size.
    char buf[control::PathCap + 1];
    control::StrAssign(buf, control::PathCap, name);
    if (!env::FindOnPath(buf)) return "-";
    fs::path p(buf);
    // Only the last directory is kept, which makes the result independent of the generated root:
    // <root>/b/new.m becomes "b/new.m", while a bare "made.m" becomes "./made.m".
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
  // No listing is forgotten here, so the change of path alone must end the remembered miss. The
  // search also ignores letter case and answers with the name as it is on disk.
  env::SearchPath = (Dir("a") + ";" + Dir("b")).c_str();
  EXPECT_EQ(Find("NEW.M"), "b/new.m");

  EXPECT_EQ(Find("TOOL.M"), "-");
  Touch("start", "TOOL.M");
  // The same for the start-up directory: the file was already there, but only this assignment
  // brings its directory into the search.
  env::StartDirectory = Dir("start").c_str();
  EXPECT_EQ(Find("TOOL.M"), "start/TOOL.M");

  EXPECT_EQ(Find("LATE.M"), "-");
  Touch("a", "late.m");  // behind the program's back
  EXPECT_EQ(Find("LATE.M"), "-") << "the kept listings stand until forgotten";
  platform::ForgetDirectoryListings();
  EXPECT_EQ(Find("LATE.M"), "a/late.m");

  EXPECT_EQ(Find("MADE.M"), "-");
  platform::File f;
  // Created through the platform layer, unlike late.m above, so the kept listing of the current
  // directory must take it in without a call to ForgetDirectoryListings.
  ASSERT_EQ(platform::FileCreate(f, (Dir("cwd") + "/made.m").c_str()), 0);
  platform::FileClose(f);
  EXPECT_EQ(Find("MADE.M"), "./made.m") << "a file the program makes is seen at once";
}

TEST_F(PathSearch, MissesNotFoundInTheListingsAloneAreNotKept) {
  // A directory of the name is no file, but the miss rested on asking
  // the host: once it is a file the listing (which names it either way)
  // finds it.
  fs::create_directory(root_ / "a" / "sub.m");
  // The listing does name sub.m, but a directory does not count as a file, so this is still a
  // miss.
  EXPECT_EQ(Find("SUB.M"), "-");
  fs::remove(root_ / "a" / "sub.m");
  Touch("a", "sub.m");
  EXPECT_EQ(Find("SUB.M"), "a/sub.m");

  // Without kept listings every search looks afresh.
  platform::KeepDirectoryListings(false);
  EXPECT_EQ(Find("FRESH.M"), "-");
  // Made directly, as late.m was, yet found below with no ForgetDirectoryListings, since no
  // listing is kept.
  Touch("a", "fresh.m");
  EXPECT_EQ(Find("FRESH.M"), "a/fresh.m");
}

}  // namespace

// ---- Paths, directories, listings, programs and the clock --------------------

#include "env/commands.h"
#include "snapshot_fixture.h"

namespace {

class DosServices : public snapshot_test::SnapshotTest {
 protected:
  std::string Cwd() const { return dir_.string(); }
  // Makes `count` empty files prefix + number in directory `dir`.
  void Files(const char* dir, const char* prefix, int first, int count) const {
    // Numbers run from first to first + count - 1: (1000, 599) gives 1000 to 1598. With an equal
    // number of digits, name order is also number order.
    for (int i = first; i < first + count; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "%s%d", prefix, i);
      std::ofstream(dir_ / dir / name) << "";
    }
  }
};

TEST_F(DosServices, ExpandPathGivesTheFullPath) {
  struct Case {
    std::string name;
    std::string path;
  };
  const std::string longName = std::string(120, 'y') + "/" + std::string(120, 'z');
  // Blanks go everywhere, inside the name too, and backslashes become slashes. A name that then
  // starts with a slash stays as it is; others get the current directory and a slash in front, so
  // an empty name gives the directory with a trailing slash.
  const Case cases[] = {{"diary.", Cwd() + "/diary."},
                        {longName, Cwd() + "/" + longName},  // whole, far beyond 65
                        {"c:x.M", Cwd() + "/x.M"},  // the drive is dropped, the case kept
                        {"\\abs\\f.m", "/abs/f.m"},
                        {"/abs", "/abs"},
                        {"", Cwd() + "/"},
                        {" a b ", Cwd() + "/ab"},
                        {"../x", Cwd() + "/../x"},  // no other normalisation
                        {"a:", Cwd() + "/"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    char path[control::PathCap + 1];
    ASSERT_TRUE(env::ExpandPath(c.name.c_str(), path));
    EXPECT_EQ(path, c.path);
  }
  // Too long for the host once the current directory is put before it.
  char path[control::PathCap + 1];
  // Directory, slash and name together come to HostPathMax + 1 characters, one too many. Dropping
  // one character below reaches the limit exactly, which must still succeed.
  const std::string tooLong(control::HostPathMax - Cwd().size(), 'y');
  EXPECT_FALSE(env::ExpandPath(tooLong.c_str(), path)) << "too long for a path";
  // The array was never initialised here, so the empty string must come from ExpandPath itself,
  // which clears the result when it fails.
  EXPECT_STREQ(path, "");
  ASSERT_TRUE(env::ExpandPath(tooLong.substr(1).c_str(), path));
  EXPECT_EQ(std::strlen(path), static_cast<std::size_t>(control::HostPathMax));
}

// At start-up: the command processor from COMSPEC, else SHELL, else
// /bin/sh; the start-up directory; the search path without its blanks.
TEST_F(DosServices, StartUpState) {
  const std::string path = env::SearchPath.c_str(), start = env::StartDirectory.c_str(),
                    processor = env::CommandProcessor.c_str();
  const char* comspec = std::getenv("COMSPEC");
  const char* shell = std::getenv("SHELL");
  // The values are copied because setenv may invalidate what getenv returned. The pointers are
  // used later only to tell an unset variable from an empty one.
  const std::string oldComspec = comspec ? comspec : "", oldShell = shell ? shell : "";
  struct Case {
    const char* comspec;
    const char* shell;
    const char* processor;
  };
  // A shell installed deep in a tree keeps its whole path (cut, it would
  // name another program).
  const std::string deepShell = "/opt/" + std::string(150, 'd') + "/bin/sh";
  // COMSPEC wins over SHELL, and an empty variable counts as unset. The deep shell path is 162
  // characters long.
  const Case cases[] = {{"/bin/dash", "/bin/zsh", "/bin/dash"}, {nullptr, "/bin/zsh", "/bin/zsh"},
                        {nullptr, nullptr, "/bin/sh"}, {"", "", "/bin/sh"},
                        {nullptr, deepShell.c_str(), deepShell.c_str()}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.processor);
    if (c.comspec) setenv("COMSPEC", c.comspec, 1);
    else unsetenv("COMSPEC");
    if (c.shell) setenv("SHELL", c.shell, 1);
    else unsetenv("SHELL");
    // Only the blanks are taken out. Drive letters and empty entries stay in the stored path and
    // are left to the code that walks it.
    env::InitDosServices(" lib ; c:/m ;; ");
    EXPECT_STREQ(env::CommandProcessor.c_str(), c.processor);
    EXPECT_STREQ(env::SearchPath.c_str(), "lib;c:/m;;");
    EXPECT_STREQ(env::StartDirectory.c_str(), Cwd().c_str());
    EXPECT_EQ(env::DosResult, 0);
  }
  // A variable that was unset is removed again rather than set to an empty string.
  if (comspec) setenv("COMSPEC", oldComspec.c_str(), 1);
  else unsetenv("COMSPEC");
  if (shell) setenv("SHELL", oldShell.c_str(), 1);
  else unsetenv("SHELL");
  env::SearchPath = path.c_str();
  env::StartDirectory = start.c_str();
  env::CommandProcessor = processor.c_str();
}

TEST_F(DosServices, NextPathElementWalksTheSearchPath) {
  const std::string saved = env::SearchPath.c_str();
  const std::string longEntry = "/" + std::string(150, 'p') + "/" + std::string(150, 'q');
  // Empty entries are skipped, backslashes turned and a closing slash added where it is missing;
  // the drive letter stays. The long entry has 302 characters.
  env::SearchPath = ";c:/lib;;d:\\m\\;" + longEntry + ";x";
  // The walk's position is kept by the caller: it starts at 0 and each call moves it on.
  int pos = 0;
  std::vector<std::string> got;
  for (;;) {
    std::string element;
    env::NextPathElement(element, pos);
    // An empty element marks the end of the path. This is unambiguous only because empty entries
    // are never returned.
    if (element.empty()) break;
    got.push_back(element);
  }
  EXPECT_EQ(got, (std::vector<std::string>{"c:/lib/", "d:/m/", longEntry + "/", "x/"}));
  env::SearchPath = saved.c_str();
}

TEST_F(DosServices, FindOnPathTriesInOrder) {
  const std::string saved = env::SearchPath.c_str(), savedStart = env::StartDirectory.c_str();
  for (const char* d : {"lib", "start"}) std::filesystem::create_directory(dir_ / d);
  env::SearchPath = ("c:" + Cwd() + "/lib;").c_str();
  env::StartDirectory = (Cwd() + "/start").c_str();
  // The same name is put in all three places, so the order of the search alone decides which one
  // is found.
  for (const char* d : {".", "lib", "start"}) std::ofstream(dir_ / d / "f.m") << "x";
  std::vector<std::string> found;
  for (const char* d : {".", "lib", "start"}) {
    char name[control::PathCap + 1] = " f.m";
    ASSERT_TRUE(env::FindOnPath(name)) << d;
    found.push_back(name);
    // Removing the file just found gives the next place its turn. The listings must be forgotten
    // as well, since a kept one would still name the removed file.
    std::filesystem::remove(dir_ / d / "f.m");
    platform::ForgetDirectoryListings();
  }
  EXPECT_EQ(found, (std::vector<std::string>{"f.m", Cwd() + "/lib/f.m", Cwd() + "/start/f.m"}));
  // By now no f.m is left anywhere, so the search fails, but the name still comes back cleaned.
  char name[control::PathCap + 1] = "f .m";
  EXPECT_FALSE(env::FindOnPath(name));
  EXPECT_STREQ(name, "f.m");  // blanks removed
  env::SearchPath = saved.c_str();
  env::StartDirectory = savedStart.c_str();
}

TEST_F(DosServices, ChangeDirAndItsResults) {
  std::filesystem::create_directory(dir_ / "sub");
  std::ofstream(dir_ / "file") << "x";
  struct Case {
    const char* dir;
    int result;
    std::string after;
  };
  // The order matters, as each case starts where the one before ended: "s ub" enters sub, ".."
  // leaves it, and the empty name stays. A missing directory and a plain file both give 3 and move
  // nowhere.
  const Case cases[] = {{"c:", 0, Cwd()},  {"nothere", 3, Cwd()},     {"file", 3, Cwd()},
                        {"s ub", 0, Cwd() + "/sub"}, {"..", 0, Cwd()}, {"", 0, Cwd()},
                        {"d:\\", 0, "/"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dir);
    env::ChangeDir(c.dir);
    EXPECT_EQ(env::DosResult, c.result);
    std::string now;
    env::GetCurrentDir(now);
    EXPECT_EQ(now, c.after);
  }
}

// CHDIR alone and QUIT go back to a start-up directory of any length, and
// the file search finds a file there by its whole path.
TEST_F(DosServices, ALongStartDirectoryIsKeptWhole) {
  const std::string saved = env::StartDirectory.c_str();
  // Two levels of 100 characters, so the part below dir_ alone takes 201.
  const std::filesystem::path deep = dir_ / std::string(100, 'd') / std::string(100, 'e');
  std::filesystem::create_directories(deep);
  std::ofstream(deep / "f.m") << "x";
  // A second f.m one level up: a start-up directory cut after its first level would find this one,
  // and the comparison of the whole path would show it.
  std::ofstream(dir_ / std::string(100, 'd') / "f.m") << "x";
  env::StartDirectory = deep.c_str();
  env::InitCommands();
  int chdir = 0;
  // IsCommand also hands back the command's number, which ExecuteCommand needs.
  ASSERT_TRUE(env::IsCommand("CHDIR", chdir));
  env::ExecuteCommand(chdir, "");
  EXPECT_EQ(env::DosResult, 0);
  EXPECT_EQ(std::filesystem::current_path(), deep);
  // Moves away again, to a directory without an f.m, so the search has to reach the start-up
  // directory and Quit has a way to go back.
  env::ChangeDir(dir_.c_str());
  char name[control::PathCap + 1] = "f.m";
  EXPECT_TRUE(env::FindOnPath(name));
  EXPECT_EQ(name, (deep / "f.m").string());
  env::Quit();
  EXPECT_EQ(std::filesystem::current_path(), deep);
  // The flag is global and would otherwise stay set for the tests that follow.
  env::QuitFlag = false;
  env::StartDirectory = saved.c_str();
}

TEST_F(DosServices, ListDirectoryCompletesThePatternAndCountsBeyondItsRoom) {
  std::filesystem::create_directories(dir_ / "many" / "subdir");
  // f1000 to f1598 are 599 names, and subdir makes 600.
  Files("many", "f", 1000, 599);
  std::ofstream(dir_ / "many" / ".hidden") << "";
  static env::DirEntry entries[501];
  std::string pattern = "many";
  int count = 0;
  // 501 is the room in entries, not a limit on count, so count may exceed the number of entries
  // that can be read. The stored ones are the first in name order, f1000 to f1500.
  env::ListDirectory(pattern, entries, 501, count);
  EXPECT_EQ(env::DosResult, 0);
  EXPECT_EQ(count, 600);  // every match counted, the hidden one left out
  EXPECT_EQ(pattern, Cwd() + "/many/*");
  EXPECT_STREQ(entries[0], "f1000");
  EXPECT_STREQ(entries[500], "f1500");

  struct Case {
    const char* pattern;
    std::string completed;
    int count;
    int result;
  };
  // F10?9 matches f1009, f1019 and so on to f1099, ten names. A pattern without matches is no
  // error, but a missing directory gives 3. The empty pattern lists the current directory, which
  // holds only "many".
  const Case cases[] = {{"many/", Cwd() + "/many/*", 600, 0},
                        {"many/F10?9", Cwd() + "/many/F10?9", 10, 0},  // letter case ignored
                        {"many/f1000", Cwd() + "/many/f1000", 1, 0},
                        {"many/sub*", Cwd() + "/many/sub*", 1, 0},
                        {"nothing*", Cwd() + "/nothing*", 0, 0},
                        {"nodir/x", Cwd() + "/nodir/x", 0, 3},
                        {"", Cwd() + "/*", 1, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    // Set again for each case, because the call replaces the pattern by its completed form.
    pattern = c.pattern;
    env::ListDirectory(pattern, entries, 501, count);
    EXPECT_EQ(pattern, c.completed);
    EXPECT_EQ(count, c.count);
    EXPECT_EQ(env::DosResult, c.result);
  }
  pattern = "many/sub*";
  env::ListDirectory(pattern, entries, 501, count);
  // The slash is added to the stored name only; the pattern was matched without needing it.
  EXPECT_STREQ(entries[0], "subdir/");
}

// DIR: five names of 16 characters a line, directories marked, the
// message when the listing is cut, and the count shown as stored.
TEST_F(DosServices, DirCommandLayout) {
  env::InitCommands();
  std::filesystem::create_directory(dir_ / "d");
  std::filesystem::create_directory(dir_ / "d" / "sub");
  for (const char* f : {"a", "b", "c", "e", "f"}) std::ofstream(dir_ / "d" / f) << "";
  int dir = 0;
  ASSERT_TRUE(env::IsCommand("DIR", dir));
  env::ExecuteCommand(dir, " d ");
  const std::string t = Transcript();
  EXPECT_NE(t.find("Directory of " + Cwd() + "/d/*\n"), std::string::npos) << t;
  // Each line starts with one blank, followed by cells 16 wide: "a" gets 15 blanks after it and
  // "sub/" gets 12. The sixth name starts a new line, and the count follows it there.
  EXPECT_NE(t.find(" a               b               c               e               f               \n"
                   " sub/            (6 files.)\n"),
            std::string::npos)
      << t;
  std::filesystem::create_directory(dir_ / "big");
  // n100 to n609 are 510 names, more than the listing has room for.
  Files("big", "n", 100, 510);
  // The key is queued beforehand because DIR waits for one after its message.
  Keys({'x'});
  // Marks the screens taken so far, so that the message is looked for only in those of the second
  // DIR.
  const std::size_t mark = screen.shots.size();
  env::ExecuteCommand(dir, "big");
  EXPECT_TRUE(Shown("To many files to show them all Press a key:", mark));
  EXPECT_NE(Transcript().find("(501 files.)"), std::string::npos);
  EXPECT_EQ(Transcript().find("n609"), std::string::npos);
}

TEST(TimeStamp, TwoDigitsEach) {
  struct Case {
    int year, month, day, hours, minutes, seconds, hundredths;
    const char* text;
  };
  const Case cases[] = {{1993, 2, 3, 9, 5, 7, 45, "93-02-03 09:05:07"},
                        {2005, 12, 31, 23, 59, 59, 99, "05-12-31 23:59:59"},
                        {2026, 1, 1, 0, 0, 0, 0, "26-01-01 00:00:00"}};
  for (const Case& c : cases) {
    env::ClockReading r;
    // Day in the lowest five bits, month in the next four, years since 1900 above: 1993-02-03 is
    // 93 * 512 + 2 * 32 + 3 = 47683. Sixteen bits leave seven for the year, which reaches 2027.
    r.date = static_cast<std::uint16_t>((c.year - 1900) * 512 + c.month * 32 + c.day);
    r.minutes = static_cast<std::uint16_t>(c.hours * 60 + c.minutes);
    // Milliseconds within the minute, at most 59990 here, which fits 16 bits. The fraction is cut,
    // not rounded: 59.99 seconds prints as 59.
    r.millis = static_cast<std::uint16_t>(c.seconds * 1000 + c.hundredths * 10);
    // Seventeen characters and the terminator.
    char text[18];
    env::FormatTimeStamp(r, text);
    EXPECT_STREQ(text, c.text);
  }
  char now[18];
  // The real clock gives an unknown time, so only the length can be checked.
  env::TimeStamp(now);
  EXPECT_EQ(std::strlen(now), 17u);
}

// The shell escape: a program that runs (whatever its exit status) is no
// failure; one that cannot be started is reported with its DOS error.
TEST_F(DosServices, ShellEscapeResults) {
  // The literal is split because "E" is a hex digit and would otherwise be read as part of the
  // escape.
  std::ofstream(dir_ / "notaprogram") << "\x7f" "ELF garbage";
  // Execute permission is needed so that the start fails over the file's format and not over
  // access.
  std::filesystem::permissions(dir_ / "notaprogram", std::filesystem::perms::owner_all);
  struct Case {
    const char* program;
    const char* arguments;
    int result;
  };
  const std::string savedProcessor = env::CommandProcessor.c_str();
  // Fixed, so that the results do not depend on the shell set in the environment.
  env::CommandProcessor = "/bin/sh";
  // "false" ends with a non-zero status and still gives 0. An unknown program also gives 0,
  // because the command processor that is handed the line does start.
  const Case cases[] = {{"true", "", 0},
                        {"false", "", 0},
                        {"./notaprogram", "", 11},
                        {"no-such-program-anywhere", "x y", 0},  // the command processor reports it
                        {"sh", "no-such-script", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program);
    // Only the text added after this point belongs to the case, so an earlier failure message
    // cannot be taken for a new one.
    const std::size_t mark = Transcript().size();
    env::ExecuteShellLine(c.program, c.arguments);
    EXPECT_EQ(env::DosResult, c.result);
    const std::string t = Transcript().substr(mark);
    if (c.result != 0) {
      EXPECT_NE(t.find("Failed to execute " + std::string(c.program)), std::string::npos) << t;
      EXPECT_NE(t.find("<11>"), std::string::npos) << t;
      EXPECT_NE(t.find("Invalid format"), std::string::npos) << t;
    } else {
      EXPECT_EQ(t.find("Failed to execute"), std::string::npos) << t;
    }
  }
  env::CommandProcessor = savedProcessor.c_str();
}

}  // namespace

namespace {

// Listing patterns: only "*" and "?" are wildcards; "[", "]" and every
// other character match themselves, letters ignoring their case.
TEST(ListingPattern, OnlyStarAndQuestionMarkAreWildcards) {
  struct Case {
    const char* pattern;
    const char* name;
    bool match;
  };
  // The pattern must cover the whole name: "*a*b" fails on "xaxxbc" because of the last letter.
  // "*" may stand for nothing, but "?" takes exactly one character, so in "f?o*" against "fo" it
  // uses up the "o" and none is left.
  const Case cases[] = {
      {"a[1].m", "a[1].m", true},  {"a[1].m", "a1.m", false},   {"[ab]", "[ab]", true},
      {"[ab]", "a", false},        {"[!a]*", "[!a]x", true},    {"[!a]*", "b", false},
      {"x]", "x]", true},          {"a\\*", "a\\b", true},      {"*.M", "f.m", true},
      {"f?o*", "FOOBAR", true},    {"f?o*", "fo", false},       {"*a*b", "xaxxb", true},
      {"*a*b", "xaxxbc", false},   {"*", "", true},             {"?", "", false},
      {"**x", "x", true},          {"a*", "a", true},           {"", "a", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.pattern) + " / " + c.name);
    EXPECT_EQ(env::MatchesPattern(c.pattern, c.name), c.match);
  }
}

// The shipped files are found in the installed data folder under a prefix
// far longer than 65 characters, before the source tree's data/.
TEST(DataFiles, FoundUnderALongInstallPrefix) {
  char tmpl[] = "/tmp/qv_prefix_XXXXXX";
  const fs::path root = mkdtemp(tmpl);
  const fs::path share = root / std::string(120, 'p') / std::string(120, 'q') / "share" / "qorveld";
  fs::create_directories(share);
  std::ofstream(share / "QORVELD.HLP") << "help\r\n";
  const fs::path oldDir = fs::current_path();
  // Neither the current nor the start-up directory holds the file, so the search has to go on to
  // the data folder.
  fs::current_path(root);
  const std::string saved = env::InstallDataDirectory, savedStart = env::StartDirectory;
  env::InstallDataDirectory = share.string();
  env::StartDirectory = root.string();
  char name[control::PathCap + 1] = "QORVELD.HLP";
  EXPECT_TRUE(env::FindOnPath(name));
  EXPECT_EQ(name, (share / "QORVELD.HLP").string());
  env::InstallDataDirectory = saved;
  env::StartDirectory = savedStart;
  // The directory must be left before it is removed.
  fs::current_path(oldDir);
  std::error_code ec;
  fs::remove_all(root, ec);
}

}  // namespace
