// The scanner's .m file levels and the compile-on-demand hooks: nesting
// depth, the place of tokens read from a file, the script test and the
// renaming of a compiled function after its file.
#include <string>

#include "mfile_fixture.h"

namespace {

using namespace language;

class ScannerFiles : public qvtest::MFiles {};

TEST_F(ScannerFiles, TenFileLevelsAndNoMore) {
  qvtest::Text t("a b");
  StartScan(t.range);
  for (int i = 0; i < MaxFileLevels; ++i) PushFile(i);
  EXPECT_EQ(FileDepth(), 10);
  EXPECT_FALSE(control::ErrorFlag);
  PushFile(10);  // "Too much nesting of .m files"
  EXPECT_TRUE(control::ErrorFlag);
  EXPECT_EQ(FileDepth(), 10);
  for (int i = 0; i < MaxFileLevels; ++i) PopFile();
  EXPECT_EQ(FileDepth(), 0);
  PopFile();  // nothing at depth 0
  EXPECT_EQ(FileDepth(), 0);
}

TEST_F(ScannerFiles, AFunctionFileTooDeepLeavesTheOtherLevelsAlone) {
  Write("QVTDEEP.m", "function qvtdeep\n");
  qvtest::Text t("qvtdeep");
  StartScan(t.range);
  for (int i = 0; i < MaxFileLevels; ++i) PushFile(0);
  char name[9];
  int f;
  ASSERT_TRUE(NeedsCompile(name, f));
  StartFunctionFile(f);
  EXPECT_TRUE(control::ErrorFlag);
  EndFunctionFile(name, 0);
  EXPECT_EQ(FileDepth(), 10);  // the scripts' levels are still there
}

TEST_F(ScannerFiles, PopFileRestoresTheStatement) {
  Write("QVTF.m", "function y = qvtf(x)\ny = x\n");
  qvtest::Text t("z = qvtf(2) + 1");
  StartScan(t.range);
  Advance();
  Advance();
  char name[9];
  int f = -1;
  ASSERT_TRUE(NeedsCompile(name, f));
  EXPECT_STREQ(name, "QVTF");
  StartFunctionFile(f);
  EXPECT_EQ(CurrentToken(), KwFunction);
  EXPECT_FALSE(CurrentTokenRecord().place.fromConsole);
  EXPECT_EQ(CurrentTokenRecord().place.fileIndex, f);
  while (CurrentToken() != EndOfText && !control::ErrorFlag) Advance();
  // The compiler would enter the function now.
  EnterUserFunction("QVTF");
  FunctionTable[0].nout = 1;
  EndFunctionFile(name, 0);
  EXPECT_FALSE(control::ErrorFlag);
  EXPECT_EQ(CurrentToken(), UserFn);
  EXPECT_TRUE(CurrentTokenRecord().place.fromConsole);
  EXPECT_STREQ(CurrentTokenRecord().place.text, "qvtf");
  Advance();
  EXPECT_EQ(CurrentToken(), LParen);
}

TEST_F(ScannerFiles, NeedsCompileForUnknownNamesAndBuiltins) {
  Write("QVTNEW.m", "function qvtnew\n");
  Write("SIN.m", "function y = sin(x)\n");
  EnterVariable("qvtvar");
  Write("QVTVAR.m", "function y = qvtvar(x)\n");
  struct Case {
    const char* text;
    bool needs;
  };
  const Case cases[] = {
      {"qvtnew", true},
      {"Sin", true},       // a file overrides a built-in of the same name
      {"qvtvar", false},   // a variable is never compiled
      {"qvtnone", false},  // no file
      {"3", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    qvtest::Text t(c.text);
    StartScan(t.range);
    char name[9];
    int f;
    EXPECT_EQ(NeedsCompile(name, f), c.needs);
  }
}

TEST_F(ScannerFiles, EndFunctionFileRenamesAfterTheFile) {
  Write("QVTCLASH.m", "function qvtother\n");
  qvtest::Text t("qvtclash");
  StartScan(t.range);
  char name[9];
  int f;
  ASSERT_TRUE(NeedsCompile(name, f));
  StartFunctionFile(f);
  EnterUserFunction("qvtother");  // the FUNCTION line names another name
  EndFunctionFile(name, 0);
  EXPECT_FALSE(control::ErrorFlag);  // only a warning
  EXPECT_STREQ(FunctionTable[0].name, "QVTCLASH");
  EXPECT_EQ(CurrentToken(), UserProc);
}

TEST_F(ScannerFiles, ABuiltinRedefinedStopsTheStatementButStaysCompiled) {
  Write("ABS.m", "function y = abs(x)\n");
  qvtest::Text t("abs(1)");
  StartScan(t.range);
  char name[9];
  int f;
  ASSERT_TRUE(NeedsCompile(name, f));
  StartFunctionFile(f);
  EnterUserFunction("abs");
  FunctionTable[0].nout = 1;
  EndFunctionFile(name, 0);
  EXPECT_TRUE(control::ErrorFlag);
  EXPECT_STREQ(control::ErrorPlace.text, "abs");
  EXPECT_EQ(FnCount, 1);
  // The next statement calls the compiled function.
  control::ErrorFlag = false;
  StartScan(t.range);
  EXPECT_EQ(CurrentToken(), UserFn);
}

TEST_F(ScannerFiles, AFailedCompilationOnlyPopsTheLevel) {
  Write("QVTFAIL.m", "function \\\n");
  qvtest::Text t("qvtfail");
  StartScan(t.range);
  char name[9];
  int f;
  ASSERT_TRUE(NeedsCompile(name, f));
  StartFunctionFile(f);
  Advance();  // the illegal character
  ASSERT_TRUE(control::ErrorFlag);
  EXPECT_FALSE(control::ErrorPlace.fromConsole);
  EXPECT_EQ(control::ErrorPlace.fileIndex, f);
  EndFunctionFile(name, 0);
  EXPECT_EQ(FileDepth(), 0);
  EXPECT_EQ(CurrentToken(), ErrorToken);
}

TEST_F(ScannerFiles, IsScriptLooksAtTheFirstToken) {
  Write("QVTS1.m", "\n\n% comment\n  x = 1\n");
  Write("QVTS2.m", "\n% comment\n  FUNCTION y = qvts2(x)\n");
  Write("QVTS3.m", "");
  int f;
  EXPECT_TRUE(IsScript("qvts1", f));
  EXPECT_FALSE(IsScript("qvts2", f));
  EXPECT_TRUE(IsScript("qvts3", f));
  EXPECT_FALSE(IsScript("qvts4", f));
  EXPECT_FALSE(control::ErrorFlag);
  EXPECT_FALSE(ReportSynErrors);  // the fixture's setting is kept
}

}  // namespace
