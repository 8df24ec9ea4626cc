// The execution-error search end to end: a statement calls user functions,
// one of them fails at run time, and the search recompiles them to name the
// source place of the failing instruction in each file.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "console/topandbo.h"
#include "console/user.h"
#include "control/errors.h"
#include "control/globals.h"
#include "control/qverrors.h"
#include "display/matrixio.h"
#include "exec/builtin_table.h"
#include "exec/interpre.h"
#include "language/parser.h"
#include "language/scanner.h"
#include "language/tables.h"
#include "platform/screen.h"

namespace {

// Runs a failing statement through parsing, interpretation and the error report, then checks the
// transcript text the report leaves. SetUp moves the process into a temporary directory, where
// WriteFile puts the .m files the statement calls, and Run drives one statement and returns what
// it added to the console text. Console, tables and current directory are shared by the whole
// process, so TearDown has to undo them for the next test.
class ErrorSearch : public ::testing::Test {
 protected:
  platform::HeadlessBackend screen;
  std::filesystem::path dir_, oldDir_;
  std::string statement_;

  void SetUp() override {
    control::InitGlobals();
    ASSERT_TRUE(console::OpenConsole(false, &screen));
    display::InitMatrixIO();
    exec::InitBuiltinTable();
    language::InitScanner();
    language::InitTables();
    oldDir_ = std::filesystem::current_path();
    char pattern[] = "/tmp/qv_search_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    std::filesystem::current_path(dir_);
  }
  void TearDown() override {
    language::ReleaseMFiles();
    language::ClearUserFunctions();
    console::CloseConsole();
    // The process leaves the directory before it is deleted, and the error_code overload keeps a
    // failed delete from throwing.
    std::filesystem::current_path(oldDir_);
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
    control::ErrorFlag = false;
  }
  void WriteFile(const char* name, const char* text) { std::ofstream(dir_ / name) << text; }

  // Parses and runs one statement as the statement cycle does, answering
  // the search question with `answer`; the transcript text it wrote.
  std::string Run(const char* text, int answer) {
    const console::EditorState& e = console::Editor();
    int from = e.btx;
    // The range points into this string, so it must outlive the parse and stays in the fixture.
    // TxMax is the index of the final newline: "z = outer(2);" has 13 characters, giving TxMax 13
    // and size 14.
    statement_ = std::string(text) + "\n";
    control::TextRange r;
    r.text = statement_.data();
    r.TxMin = 0;
    r.TxMax = static_cast<int>(statement_.size()) - 1;
    r.size = static_cast<int>(statement_.size());
    control::ErrorFlag = false;
    language::ParseStatement(r);
    EXPECT_FALSE(control::ErrorFlag) << text;
    exec::Interpret();
    EXPECT_TRUE(control::ErrorFlag) << text;
    // The key is queued first because the report asks its question and takes the answer before it
    // returns.
    screen.QueueKey(answer);
    control::ReportExecutionError();
    language::ReleaseMFiles();
    const console::EditorState& after = console::Editor();
    std::string out(after.text + from, static_cast<std::size_t>(after.btx - from));
    for (char& c : out)
      if (c == '\r' || (c > 0 && c < 32 && c != '\n')) c = ' ';
    return out;
  }
};

TEST_F(ErrorSearch, NamesThePlaceInEveryFileOfTheCall) {
  WriteFile("outer.m", "function y = outer(x)\n% calls inner\ny = 1 + inner(x);\n");
  WriteFile("inner.m", "function y = inner(x)\ny = x;\ny = y / 0;\n");
  std::string out = Run("z = outer(2);", 'Y');
  EXPECT_NE(out.find("Division by zero"), std::string::npos) << out;
  std::size_t found = out.find("Execution error occurred  in: ");
  ASSERT_NE(found, std::string::npos) << out;
  // The division's divisor, and the ")" that ends the call of inner.
  std::size_t inner = out.find("inner.m at line 3 column 9.", found);
  std::size_t called = out.find("Called from .m function file: ", found);
  std::size_t outer = out.find("outer.m at line 3 column 16.", found);
  EXPECT_NE(inner, std::string::npos) << out;
  EXPECT_NE(outer, std::string::npos) << out;
  EXPECT_LT(inner, called) << out;
  EXPECT_LT(called, outer) << out;
  EXPECT_EQ(language::FnCount, 0) << "the search clears the user functions";
  EXPECT_EQ(control::CodeLimit, control::CodeTableTop);
}

TEST_F(ErrorSearch, DeclinedSearchKeepsTheFunctions) {
  WriteFile("inner.m", "function y = inner(x)\ny = x / 0;\n");
  std::string out = Run("z = inner(2);", 'N');
  EXPECT_EQ(out.find("Execution error occurred"), std::string::npos) << out;
  // Run has already called ReleaseMFiles, so releasing the files does not drop compiled functions;
  // the zero count in the test above comes from the search.
  EXPECT_EQ(language::FnCount, 1);
}

}  // namespace
