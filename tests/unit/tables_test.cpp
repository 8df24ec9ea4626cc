// The symbol tables: variables with their scope and removal, user
// functions, and .m files found along the search path and loaded once per
// statement.
#include <cstring>
#include <string>

#include "env/textbuff.h"
#include "mfile_fixture.h"

namespace {

using namespace language;

// Checks the variable and user function tables on their own, without files. The fixture delivers
// them fresh for every test, with ans as entry 0, which is why the first variable a test enters
// gets index 1.
class Tables : public qvtest::FrontEnd {};

TEST_F(Tables, StartsWithAnsAlone) {
  EXPECT_EQ(VarCount, 1);
  EXPECT_STREQ(VariableTable[0].name, "ans");
  EXPECT_EQ(FnCount, 0);
  EXPECT_EQ(FileCount, 0);
}

TEST_F(Tables, VariablesAreCaseSensitiveAndSignificantToEightCharacters) {
  EnterVariable("x");
  // Nine characters are entered and eight are kept. The name looked up is cut in the same way, so
  // abcdefghY finds this entry.
  EnterVariable("abcdefghX");
  int i = -1;
  EXPECT_TRUE(FindVariable("x", i));
  EXPECT_EQ(i, 1);
  EXPECT_FALSE(FindVariable("X", i));
  EXPECT_TRUE(FindVariable("abcdefghY", i));
  EXPECT_EQ(i, 2);
  EXPECT_STREQ(VariableTable[2].name, "abcdefgh");
  EXPECT_FALSE(FindVariable("abcdefg", i));  // a prefix is another name
  EXPECT_FALSE(FindVariable("", i));
}

TEST_F(Tables, ScopeBaseHidesTheGlobals) {
  EnterVariable("g");
  // Lookups now start at entry 2, behind ans and g. The index they return still counts from the
  // start of the table, so loc_ans is 2 and not 0.
  ScopeBase = VarCount;
  EnterVariable("loc_ans");
  int i = -1;
  EXPECT_FALSE(FindVariable("g", i));
  EXPECT_TRUE(FindVariable("loc_ans", i));
  EXPECT_EQ(i, 2);
  ScopeBase = 0;
  EXPECT_TRUE(FindVariable("g", i));
}

TEST_F(Tables, NothingIsEnteredWhileAnErrorIsPending) {
  control::ErrorFlag = true;
  EnterVariable("x");
  EnterUserFunction("f");
  EXPECT_EQ(VarCount, 1);
  EXPECT_EQ(FnCount, 0);
}

TEST_F(Tables, NinetyNineVariablesFitInTheTable) {
  // The loop enters v1 to v98, which together with ans makes 99 entries.
  for (int i = 1; i < MaxVariables; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "v%d", i);
    EnterVariable(name);
  }
  EXPECT_EQ(VarCount, 99);
  EXPECT_FALSE(control::ErrorFlag);
  int i = -1;
  EXPECT_TRUE(FindVariable("v98", i));
  EXPECT_EQ(i, 98);
  EXPECT_FALSE(FindVariable("v99", i));  // the sentinel entry is no variable
}

TEST_F(Tables, EmptyVariablesLeaveTheTable) {
  // This cell lives on the stack and the table only points at it, which is why the values are set
  // back to EmptyMatrix at the end of the test.
  values::Complex cell{1, 0};
  EnterVariable("a");
  EnterVariable("b");
  EnterVariable("c");
  EnterVariable("d");
  VariableTable[1].value = values::Matrix{1, 1, &cell};  // a stays
  VariableTable[2].value = values::Matrix{0, 0, nullptr};  // b goes
  VariableTable[3].value = values::Matrix{3, 0, nullptr};  // c: empty in one dimension only, stays
  VariableTable[4].value = values::Matrix{0, 0, nullptr};  // d goes
  // The entries that stay close up in their old order: c moves from index 3 to 2, so an index
  // found before this call may name another variable after it.
  RemoveEmptyVariables();
  ASSERT_EQ(VarCount, 3);
  EXPECT_STREQ(VariableTable[0].name, "ans");  // ans stays, empty
  EXPECT_STREQ(VariableTable[1].name, "a");
  EXPECT_STREQ(VariableTable[2].name, "c");
  EXPECT_EQ(VariableTable[2].value.rows, 3);
  int i = -1;
  EXPECT_FALSE(FindVariable("b", i));
  EXPECT_FALSE(FindVariable("d", i));
  VariableTable[1].value = values::EmptyMatrix;
  VariableTable[2].value = values::EmptyMatrix;
}

TEST_F(Tables, UserFunctionsIgnoreCase) {
  EnterUserFunction("Twice");
  EnterUserFunction("show");
  // The entry of Twice gets an output and that of show stays without; noOutputs reports this
  // difference.
  FunctionTable[0].nout = 1;
  int i = -1;
  bool noOutputs = false;
  EXPECT_TRUE(FindUserFunction("TWICE", i, noOutputs));
  EXPECT_EQ(i, 0);
  EXPECT_FALSE(noOutputs);
  EXPECT_TRUE(FindUserFunction("Show", i, noOutputs));
  EXPECT_TRUE(noOutputs);
  // Names are stored in upper case, which is how lookups come to ignore case.
  EXPECT_STREQ(FunctionTable[1].name, "SHOW");
  EXPECT_FALSE(FindUserFunction("other", i, noOutputs));
  // Clearing the functions empties the table and also raises the lowered code limit back to 10000.
  control::CodeLimit = 9000;
  ClearUserFunctions();
  EXPECT_EQ(FnCount, 0);
  EXPECT_EQ(control::CodeLimit, 10000);
  EXPECT_FALSE(FindUserFunction("twice", i, noOutputs));
}

TEST_F(Tables, FiftyUserFunctionsFit) {
  for (int i = 0; i < MaxUserFunctions; ++i) EnterUserFunction((std::string("f") + std::to_string(i)).c_str());
  EXPECT_EQ(FnCount, 50);
  EXPECT_FALSE(control::ErrorFlag);
  int i = -1;
  bool noOutputs;
  EXPECT_TRUE(FindUserFunction("F49", i, noOutputs));
  EXPECT_FALSE(FindUserFunction("F50", i, noOutputs));
}

// Looks up .m files written to the test directory. A successful FindMFile also loads the text and
// enters it in FileTable, so the tests read the outcome there.
class MFileTables : public qvtest::MFiles {};

TEST_F(MFileTables, FoundAlongThePathAndFramedByLineFeeds) {
  Write("QVTONE.m", "x = 1\ny = 2");
  int f = -1;
  ASSERT_TRUE(FindMFile("qvtone", f));
  EXPECT_EQ(f, 0);
  EXPECT_STREQ(FileTable[0].name, "QVTONE");
  EXPECT_EQ(std::string(FileTable[0].path), dir + "/QVTONE.m");
  const control::TextRange& t = FileTable[0].text;
  // The 11 characters are the two lines of 5 and the line feed between them. The framing line
  // feeds lie just outside TxMin and TxMax, so a scan may look one character past either end.
  ASSERT_EQ(t.TxMax - t.TxMin + 1, 11);
  EXPECT_EQ(std::string(t.text + t.TxMin, 11), "x = 1\ny = 2");
  EXPECT_EQ(t.text[t.TxMin - 1], '\n');
  EXPECT_EQ(t.text[t.TxMax + 1], '\n');
  EXPECT_EQ(t.Tx, t.TxMin);
}

TEST_F(MFileTables, TheHostLetterCaseFallback) {
  struct Case {
    const char* onDisk;
    const char* asked;
  };
  const Case cases[] = {
      {"qvtlow.m", "QVTLOW"},  // the lower-case name
      {"QvtMix.M", "qvtmix"},  // any entry matching ignoring case
      {"QVTUP.m", "qvtup"},    // the upper-case name as looked up
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.onDisk);
    Write(c.onDisk, "z = 3\n");
    int f = -1;
    // The table name is in upper case, but the path must show the spelling found on disk.
    ASSERT_TRUE(FindMFile(c.asked, f));
    EXPECT_EQ(std::string(FileTable[f].path), dir + "/" + c.onDisk);
  }
  // Of several entries that match ignoring case, the first in sorted order.
  Write("Qvtsort.m", "b\n");
  // Capital T sorts before small t, so this entry comes first although it was written second. The
  // test needs a file system that tells letter case apart.
  Write("QvTSORT.m", "a\n");
  int g = -1;
  ASSERT_TRUE(FindMFile("qvtsort", g));
  EXPECT_EQ(std::string(FileTable[g].path), dir + "/QvTSORT.m");
  // The name as looked up wins over the lower-case one.
  Write("QVTBOTH.m", "upper\n");
  Write("qvtboth.m", "lower\n");
  int f = -1;
  ASSERT_TRUE(FindMFile("qvtboth", f));
  EXPECT_EQ(std::string(FileTable[f].path), dir + "/QVTBOTH.m");
}

TEST_F(MFileTables, TheCurrentDirectoryComesBeforeTheSearchPath) {
  char tmpl[] = "/tmp/qvcwdXXXXXX";
  // The call fills in the X characters of tmpl in place, so it has to be a writable array.
  ASSERT_NE(::mkdtemp(tmpl), nullptr);
  std::string cwd = tmpl;
  char old[4096];
  ASSERT_NE(::getcwd(old, sizeof old), nullptr);
  Write("QVTWHERE.m", "path\n");
  // The same name in both directories with different text, so the first four characters tell which
  // one was loaded.
  Write("QVTWHERE.m", "here\n", cwd);
  ASSERT_EQ(::chdir(cwd.c_str()), 0);
  int f = -1;
  bool found = FindMFile("qvtwhere", f);
  // The old directory is restored before the assertion, which would otherwise leave the test on
  // failure and keep the process in the temporary one.
  EXPECT_EQ(::chdir(old), 0);
  ASSERT_TRUE(found);
  EXPECT_EQ(std::string(FileTable[f].text.text + FileTable[f].text.TxMin, 4), "here");
  std::string cmd = "rm -rf '" + cwd + "'";
  EXPECT_EQ(std::system(cmd.c_str()), 0);
}

TEST_F(MFileTables, LoadedOncePerStatement) {
  Write("QVTONCE.m", "old\n");
  int f1 = -1, f2 = -1;
  ASSERT_TRUE(FindMFile("qvtonce", f1));
  // Rewritten between the two lookups with a different length, so that the length alone tells old
  // text (4) from new (9).
  Write("QVTONCE.m", "new text\n");
  ASSERT_TRUE(FindMFile("QvtOnce", f2));
  EXPECT_EQ(f1, f2);
  EXPECT_EQ(FileCount, 1);
  EXPECT_EQ(FileTable[f2].text.TxMax - FileTable[f2].text.TxMin + 1, 4);  // still the old text
  ReleaseMFiles();
  // Releasing ends the statement for the table: the count returns to 0, the text pointer is
  // cleared and the next lookup reads the disk again.
  EXPECT_EQ(FileCount, 0);
  EXPECT_EQ(FileTable[0].text.text, nullptr);
  ASSERT_TRUE(FindMFile("qvtonce", f1));
  EXPECT_EQ(FileTable[f1].text.TxMax - FileTable[f1].text.TxMin + 1, 9);  // the next statement sees the new one
}

TEST_F(MFileTables, VariablesAndUserFunctionsHideFiles) {
  Write("QVTHID.m", "x\n");
  Write("QVTFN.m", "x\n");
  EnterVariable("qvthid");
  EnterUserFunction("qvtfn");
  int f = -1;
  EXPECT_FALSE(FindMFile("qvthid", f));  // the variable, in its letter case
  // Variables are case sensitive, so the upper-case name is not the variable and the file is
  // found.
  EXPECT_TRUE(FindMFile("QVTHID", f));
  EXPECT_FALSE(FindMFile("QvtFn", f));   // a compiled function, any case
  EXPECT_FALSE(FindMFile("qvtnone", f));
  EXPECT_FALSE(control::ErrorFlag);      // not found is no error here
}

TEST_F(MFileTables, FiftyFilesFitInOneStatement) {
  // The names run from QVF0 to QVF49, and each lookup takes the next free entry.
  for (int i = 0; i < MaxOpenFiles; ++i) Write("QVF" + std::to_string(i) + ".m", "x\n");
  for (int i = 0; i < MaxOpenFiles; ++i) {
    int f = -1;
    ASSERT_TRUE(FindMFile(("qvf" + std::to_string(i)).c_str(), f)) << i;
    EXPECT_EQ(f, i);
  }
  EXPECT_EQ(FileCount, 50);
  EXPECT_FALSE(control::ErrorFlag);
  int f = -1;
  EXPECT_TRUE(FindMFile("qvf7", f));  // already loaded: no new entry needed
}

TEST_F(MFileTables, LoadTextFraming) {
  // Six characters on disk; with a line feed put before and after them the text has eight, at
  // positions 0 to 7.
  Write("plain.txt", std::string("a\r\nb\tc"));
  control::TextRange r;
  int result = -1;
  env::LoadText((dir + "/plain.txt").c_str(), 100, r, result);
  ASSERT_EQ(result, env::ltLoaded);
  EXPECT_EQ(r.TxMin, 0);
  EXPECT_EQ(r.TxMax, 7);
  // Reading starts behind the leading line feed, which here belongs to the range, unlike in
  // FileTable.
  EXPECT_EQ(r.Tx, 1);
  EXPECT_EQ(r.size, 100);  // the minimum size when the file is smaller
  EXPECT_EQ(std::string(r.text, 8), "\na\r\nb\tc\n");
  env::FreeText(r);
  EXPECT_EQ(r.text, nullptr);
  EXPECT_EQ(r.size, 0);
}

TEST_F(MFileTables, LoadTextLengthLimit) {
  // The two framing line feeds count toward the limit: 59998 characters fill 60000 exactly, and
  // one more is too long.
  Write("fits.txt", std::string(59998, 'x'));
  Write("long.txt", std::string(59999, 'x'));
  control::TextRange r;
  int result = -1;
  env::LoadText((dir + "/fits.txt").c_str(), 0, r, result);
  EXPECT_EQ(result, env::ltLoaded);
  EXPECT_EQ(r.size, 60000);
  env::FreeText(r);
  env::LoadText((dir + "/long.txt").c_str(), 0, r, result);
  EXPECT_EQ(result, env::ltTooLong);
  // A file that is too long leaves no buffer behind, so there is nothing to free.
  EXPECT_EQ(r.text, nullptr);
}

}  // namespace
