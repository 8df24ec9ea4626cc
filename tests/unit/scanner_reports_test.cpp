// The reports of the front end as the transcript shows them: the code of
// each scanner error, the table overflows with the place they leave for the
// syntax report, and the load errors of .m files.
#include <string>

#include "front_end_fixture.h"
#include "language/streamha.h"

namespace {

using namespace language;
using frontend_test::LastWrittenError;

// The number of the last "<n>" header in the transcript, -1 if none.
int LastAngleHeader() {
  const control::TextRange& t = console::UserBuffer;
  if (t.text == nullptr) return -1;
  int end = console::Editor().btx;  // the end of the transcript
  if (end >= t.size) end = t.size - 1;
  for (int i = end; i >= 0; --i) {
    if (t.text[i] != '<' || i + 1 > end || !control::IsDigit(t.text[i + 1])) continue;
    int j = i + 1, code = 0;
    while (j <= end && control::IsDigit(t.text[j])) code = code * 10 + (t.text[j++] - '0');
    if (j <= end && t.text[j] == '>') return code;
  }
  return -1;
}

class ScannerReports : public frontend_test::FrontEnd {};

TEST_F(ScannerReports, CodesOfTheScannerErrors) {
  struct Case {
    std::string text;
    int code;
    const char* token;
  };
  const Case cases[] = {
      {"x = 2x", 8, "2x"},
      {"x = " + std::string(32, '1'), 14, "11111111"},
      {"A\\B", 10, "\\"},
      {"a.b", 9, ".b"},
      {"f(1;2)", 2, ";"},
      {"disp x", 4, "x"},
      {"disp(x)", 5, "x"},
      {"disp('abc", 6, "abc"},
      {"disp('it''s')", 7, "'"},
      {"((((((1))))))", 3, "("},
      {"x = 1e400", 15, "1e400"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Parse(c.text);
    EXPECT_TRUE(control::ErrorFlag);
    EXPECT_EQ(LastWrittenError().code, c.code);
    EXPECT_STREQ(control::ErrorPlace.text, c.token);
  }
}

TEST_F(ScannerReports, TooManyVariables) {
  Parse("old = \\");  // an earlier statement's syntax error
  ASSERT_TRUE(control::ErrorFlag);
  control::ErrorFlag = false;  // the next statement
  for (int i = VarCount; i < MaxVariables; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "v%d", i);
    EnterVariable(name);
  }
  ASSERT_FALSE(control::ErrorFlag);
  Parse("newvar = 5;");
  EXPECT_TRUE(control::ErrorFlag);
  EXPECT_EQ(LastAngleHeader(), 32);
  EXPECT_EQ(VarCount, 99);
  int i;
  EXPECT_FALSE(FindVariable("newvar", i));
  // The syntax report finds the place where this parse stopped, not the
  // old one.
  EXPECT_STREQ(control::ErrorPlace.text, ";");
  EXPECT_EQ(control::ErrorPlace.first, 10);
  EXPECT_TRUE(control::ErrorPlace.fromConsole);
}

TEST_F(ScannerReports, TooManyVariablesInAFunctionFile) {
  Parse("old = \\");
  control::ErrorFlag = false;
  std::string body = "function y = qvtmany(x)\n";
  for (int i = 1; i <= 100; ++i) {
    body += 'w';
    body += std::to_string(i);
    body += " = 1;\n";
  }
  WriteFile("qvtmany.m", body + "y = x;\n");
  Parse("z = qvtmany(1)");
  EXPECT_TRUE(control::ErrorFlag);
  EXPECT_EQ(LastAngleHeader(), 32);
  // In the file, at the ";" after the right-hand side that could not be
  // stored (ans, loc_ans, y, x and w1..w95 fill the table).
  EXPECT_FALSE(control::ErrorPlace.fromConsole);
  EXPECT_STREQ(control::ErrorPlace.text, ";");
}

TEST_F(ScannerReports, TooManyUserFunctions) {
  for (int i = 0; i < MaxUserFunctions; ++i) EnterUserFunction((std::string("f") + std::to_string(i)).c_str());
  WriteFile("qvtmore.m", "function y = qvtmore(x)\ny = x\n");
  Parse("z = qvtmore(1)");
  EXPECT_TRUE(control::ErrorFlag);
  EXPECT_EQ(LastAngleHeader(), 33);
  EXPECT_EQ(FnCount, 50);
}

TEST_F(ScannerReports, TooManyFilesInOneStatement) {
  for (int i = 0; i < MaxOpenFiles; ++i) {
    WriteFile("qvtf" + std::to_string(i) + ".m", "x = 1\n");
    int f;
    ASSERT_TRUE(FindMFile(("qvtf" + std::to_string(i)).c_str(), f));
  }
  WriteFile("qvtlast.m", "x = 1\n");
  int f = -1;
  EXPECT_FALSE(FindMFile("qvtlast", f));
  EXPECT_TRUE(control::ErrorFlag);
  EXPECT_EQ(LastAngleHeader(), 34);
  EXPECT_EQ(FileCount, 50);
}

TEST_F(ScannerReports, AFileThatCannotBeLoaded) {
  WriteFile("qvthuge.m", std::string(60000, '%'));
  int f = -1;
  EXPECT_FALSE(FindMFile("qvthuge", f));
  EXPECT_TRUE(control::ErrorFlag);
  EXPECT_EQ(LastAngleHeader(), 35);  // after the load error <27> "File to long"
  EXPECT_EQ(FileCount, 0);
}

TEST_F(ScannerReports, AScriptNameWhoseFileCannotBeLoaded) {
  Parse("old = \\");
  WriteFile("qvthuge.m", std::string(60000, '%'));
  control::ErrorFlag = false;
  std::string s = "x = 1\n  qvthuge\n";
  control::TextRange r;
  r.text = s.data();
  r.TxMin = 6;
  r.TxMax = static_cast<int>(s.size()) - 1;
  r.size = static_cast<int>(s.size());
  StatementRecord rec;
  ClassifyStatement(r, rec);
  EXPECT_TRUE(control::ErrorFlag);
  EXPECT_EQ(control::ErrorPlace.first, 8);  // the script name
  EXPECT_EQ(control::ErrorPlace.last, 14);
}

}  // namespace
