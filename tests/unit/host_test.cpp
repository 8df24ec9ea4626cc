// Host layer: command line, heap budget, strings, file look-up by case.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "control/qvstring.h"
#include "platform/files.h"
#include "platform/heap.h"
#include "platform/options.h"

namespace {

// Puts a program name in front, as argv[0], and hands over the count; no null pointer ends the
// array, so the parser has to go by the count.
platform::Options Parse(std::initializer_list<const char*> args) {
  std::vector<const char*> v{"qorveld"};
  v.insert(v.end(), args.begin(), args.end());
  return platform::ParseOptions(int(v.size()), v.data());
}

TEST(Options, OptionsOnlyBeforeTheSearchPath) {
  // "/" exists as a directory on the host, which is why the search path brings no warning. 64K is
  // read as 64 * 1024 = 65536 bytes.
  auto o = Parse({"--plain", "--fresh", "--heap", "64K", "/"});
  EXPECT_TRUE(o.error.empty());
  EXPECT_TRUE(o.plain);
  EXPECT_TRUE(o.fresh);
  EXPECT_EQ(o.heap, 64u * 1024);
  EXPECT_EQ(o.searchPath, "/");
  EXPECT_TRUE(o.warning.empty());
  EXPECT_EQ(Parse({"--heap=2M"}).heap, 2u * 1024 * 1024);
  EXPECT_TRUE(Parse({"-h"}).help);
  // In order: an unknown option, a size left out, an unknown size suffix, an unknown short option,
  // a size of zero, an option after the search path, and a second argument after a search path.
  for (auto bad : {std::vector<const char*>{"--bogus"}, {"--heap"}, {"--heap", "12Q"}, {"-x"}, {"--heap", "0"},
                   {"/", "--help"}, {"/", "/tmp"}}) {
    std::vector<const char*> v{"qorveld"};
    v.insert(v.end(), bad.begin(), bad.end());
    EXPECT_FALSE(platform::ParseOptions(int(v.size()), v.data()).error.empty()) << bad[0] << " " << v.back();
  }
}

// The first argument is a script when it names a regular file, and the
// search path otherwise; what cannot be meant is refused or warned about.
TEST(Options, ScriptSearchPathWarningsAndUsageErrors) {
  // mkdtemp writes the final name over the X characters, so this has to be a writable array and
  // not a pointer to a literal.
  char dir[] = "/tmp/qvoptsXXXXXX";
  ASSERT_NE(::mkdtemp(dir), nullptr);
  const std::string d = dir, script = d + "/run.m", lib = d + "/lib";
  // The temporary stream is closed at the end of the statement, so the script is on the disk
  // before the parser looks for it.
  std::ofstream(script) << "x = 1\n";
  ASSERT_EQ(::mkdir(lib.c_str(), 0755), 0);
  // Search path entries are separated by semicolons; the second path joins a directory that exists
  // to one that does not.
  const std::string libs = lib + ";" + d, halfMissing = lib + ";" + d + "/gone";
  const std::string missingScript = d + "/typo.m", dirNamedM = lib + ".m";
  ASSERT_EQ(::mkdir(dirNamedM.c_str(), 0755), 0);
  struct Case {
    std::vector<std::string> args;
    std::string script, searchPath;
    bool error, warning;
  };
  const Case cases[] = {
      {{script}, script, "", false, false},
      {{script, libs}, script, libs, false, false},
      {{libs}, "", libs, false, false},
      {{dirNamedM}, "", dirNamedM, false, false},          // a directory, whatever its name
      {{"C:" + lib + "; " + d}, "", "C:" + lib + "; " + d, false, false},  // drive and blanks as the look-up reads them
      {{halfMissing}, "", halfMissing, false, true},       // runs, with a warning naming the missing one
      {{"--", "-odd"}, "", "-odd", false, true},
      {{missingScript}, "", "", true, false},              // a script that is not there
      {{script, libs, "more"}, "", "", true, false},
      {{script, "--plain"}, "", "", true, false},          // options go first
  };
  for (const Case& c : cases) {
    std::vector<const char*> v{"qorveld"};
    // The pointers stay valid because the strings belong to the cases array, which outlives v.
    for (const std::string& a : c.args) v.push_back(a.c_str());
    platform::Options o = platform::ParseOptions(int(v.size()), v.data());
    const std::string what = c.args.back();
    EXPECT_EQ(!o.error.empty(), c.error) << what << ": " << o.error;
    // After an error the other fields are not compared, so the empty strings in those rows of the
    // table are mere fillers.
    if (c.error) continue;
    EXPECT_EQ(o.script, c.script) << what;
    EXPECT_EQ(o.searchPath, c.searchPath) << what;
    EXPECT_EQ(!o.warning.empty(), c.warning) << what << ": " << o.warning;
  }
  // The warning has to name the missing entry itself, not just say that something is missing.
  EXPECT_NE(Parse({halfMissing.c_str()}).warning.find(d + "/gone"), std::string::npos);
  std::system(("rm -rf " + d).c_str());
}

TEST(Heap, BudgetIsEnforcedAndSmallBlocksRecycled) {
  std::size_t budget = platform::HeapBudget();
  std::size_t base = platform::HeapAllocated();
  // The budget is counted from what is already allocated, so exactly 48 bytes are free: 16 for a
  // and 32 for b. The next request fails even for one byte.
  platform::SetHeapBudget(base + 48);
  void* a = platform::HeapAlloc(16);
  void* b = platform::HeapAlloc(32);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(platform::HeapAlloc(1), nullptr) << "budget exhausted";
  EXPECT_EQ(platform::LargestFreeBlock(), 0u);
  platform::HeapFree(a, 16);
  // The freed 16 bytes are all the budget has left, so the request succeeds and gets the same
  // address back.
  void* c = platform::HeapAlloc(16);
  EXPECT_EQ(c, a) << "a released 16-byte block is reused";
  platform::HeapFree(c, 16);
  platform::HeapFree(b, 32);
  EXPECT_EQ(platform::HeapAllocated(), base);
  // The budget is shared by the whole process, so the old value is put back for the tests that
  // follow.
  platform::SetHeapBudget(budget);
}

TEST(Strings, CapacityCutAndOrdering) {
  // A Name holds 8 characters and drops the rest without an error, both on assignment and when +=
  // would make 10.
  control::Name n = "ABCDEFGHIJK";
  EXPECT_STREQ(n.c_str(), "ABCDEFGH");
  n = "AB";
  n += "CDEFGHIJ";
  EXPECT_STREQ(n.c_str(), "ABCDEFGH");
  EXPECT_LT(control::StrCompare("AB", "ABC"), 0) << "a prefix sorts first";
  // 'B' is 66 and 'a' is 97, so upper case sorts before lower case here, unlike in the case-blind
  // comparison below.
  EXPECT_LT(control::StrCompare("B", "a"), 0) << "by character codes";
  EXPECT_EQ(control::StrCompareCaseBlind("qvLogin", "QVLOGIN"), 0);
  EXPECT_GT(control::StrCompareCaseBlind("b", "A"), 0);
  char raw[4] = {'x', 'y', 'z', 'w'};  // no NUL: text ends at the array's end
  EXPECT_EQ(control::StrLength(raw, 4), 4);
}

// Gives each test a fresh directory of its own, so the spellings made by one test cannot match in
// another.
class FileLookup : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/qvfilesXXXXXX";
    dir_ = mkdtemp(tmpl);
  }
  void TearDown() override { std::system(("rm -rf " + dir_).c_str()); }
  // Writes through a plain stream and not the platform layer, so a kept directory listing does not
  // learn of the file.
  void Touch(const std::string& name) { std::ofstream(dir_ + "/" + name) << "x"; }
  // ResolveName rewrites the buffer in place with the spelling found; the directory and its slash
  // are then cut off, so tests compare bare names. The size passed is 199, leaving room for the
  // NUL.
  std::string Resolve(const std::string& name) {
    char buf[200];
    control::StrAssign(buf, 199, (dir_ + "/" + name).c_str());
    if (!platform::ResolveName(buf, 199)) return "(none)";
    return std::string(buf).substr(dir_.size() + 1);
  }
  std::string dir_;
};

// The files pile up, each new one outranking the last. Foo.M, foo.m and FOO.m must be three
// separate files, so the test needs a file system that tells case apart.
TEST_F(FileLookup, CaseFallbackOrder) {
  Touch("Foo.M");
  EXPECT_EQ(Resolve("FOO.m"), "Foo.M") << "any entry matching ignoring case";
  Touch("foo.m");
  EXPECT_EQ(Resolve("FOO.m"), "foo.m") << "the lower-case name before other spellings";
  Touch("FOO.m");
  EXPECT_EQ(Resolve("FOO.m"), "FOO.m") << "the name as given first";
  EXPECT_EQ(Resolve("BAR.m"), "(none)");
  Touch("bar.M");
  Touch("Bar.m");
  // Neither BAR.M nor bar.m exists, so the choice falls to the sorted entries, where 'B' (66)
  // comes before 'b' (97 + 1).
  EXPECT_EQ(Resolve("BAR.M"), "Bar.m") << "first in sorted order";
}

TEST_F(FileLookup, KeptListingsAreForgottenWhenFilesAreMade) {
  platform::KeepDirectoryListings(true);
  // This failed look-up is what fills the kept listing, so new.m made next is missing from it.
  EXPECT_EQ(Resolve("NEW.M"), "(none)");
  Touch("new.m");  // made behind the program's back
  EXPECT_EQ(Resolve("NEW.M"), "(none)") << "the kept listing stands until forgotten";
  platform::ForgetDirectoryListings();
  EXPECT_EQ(Resolve("NEW.M"), "new.m");
  platform::File f;
  ASSERT_EQ(platform::FileCreate(f, (dir_ + "/Other.m").c_str()), 0);
  platform::FileClose(f);
  // No exact or lower-case file exists for this name, so finding Other.m takes a listing read
  // after FileCreate.
  EXPECT_EQ(Resolve("OTHER.M"), "Other.m") << "a file the program makes is seen at once";
  // The setting outlasts the test, so it is switched off again for look-ups made later in the
  // process.
  platform::KeepDirectoryListings(false);
}

TEST_F(FileLookup, PathsNormalisedAndFailuresReturned) {
  char p[66] = "C:\\dir\\sub\\x.m";
  platform::NormalizePath(p);
  EXPECT_STREQ(p, "/dir/sub/x.m");
  platform::File f;
  // Results are 0 for success or a DOS error number: 2 when the file is missing, 3 when a
  // directory on the way to it is.
  EXPECT_EQ(platform::FileOpenRead(f, (dir_ + "/missing").c_str()), 2);
  EXPECT_EQ(platform::FileCreate(f, (dir_ + "/nodir/x").c_str()), 3);  // a directory it needs is missing
  EXPECT_EQ(platform::FileOpenRead(f, (dir_ + "/nodir/x").c_str()), 3);
  ASSERT_EQ(platform::FileCreate(f, (dir_ + "/out.txt").c_str()), 0);
  EXPECT_EQ(platform::FileWrite(f, "abc", 3), 0);
  EXPECT_EQ(platform::FileClose(f), 0);
  // Appending keeps the three bytes already written, so the length below is 3 + 2 = 5. The length
  // is asked for as OUT.TXT, which also shows that FileLength matches names without regard to
  // case.
  ASSERT_EQ(platform::FileAppend(f, (dir_ + "/out.txt").c_str()), 0);
  EXPECT_EQ(platform::FileWrite(f, "de", 2), 0);
  EXPECT_EQ(platform::FileClose(f), 0);
  std::int64_t len = 0;
  EXPECT_EQ(platform::FileLength((dir_ + "/OUT.TXT").c_str(), len), 0);
  EXPECT_EQ(len, 5);
  platform::File full;
  // On Linux /dev/full opens normally but refuses every write for lack of space; where it cannot
  // be opened the check is skipped. The error has to come from the write itself, even for a single
  // byte.
  if (platform::FileAppend(full, "/dev/full") == 0) {
    EXPECT_EQ(platform::FileWrite(full, "x", 1), 112) << "disk full";
    platform::FileClose(full);
  }
}

}  // namespace
