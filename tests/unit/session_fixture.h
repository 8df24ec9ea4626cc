// Whole sessions through the real statement cycle, as the main loop runs
// them: every module initialised, statements collected, compiled and run,
// the loaded .m texts released and the pending list or edit request carried
// out after each top-level statement, in a temporary directory that is the
// current directory while the test runs.
//
// LineModeSession runs input lines in line mode with standard input and
// output on temporary files and returns what standard output received.
// ScreenSession runs statements typed on the headless screen (the
// snapshot fixture's console), where the pop-ups take queued keys.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "console/keyboard.h"
#include "console/lister.h"
#include "console/topandbo.h"
#include "console/user.h"
#include "control/globals.h"
#include "control/qorveld.h"
#include "control/qverrors.h"
#include "display/matrixio.h"
#include "env/commands.h"
#include "env/critical.h"
#include "env/diaryhan.h"
#include "env/qvdos.h"
#include "exec/builtin_table.h"
#include "language/scanner.h"
#include "language/tables.h"
#include "numeric/mathlibc.h"
#include "numeric/mathlibr.h"
#include "platform/files.h"
#include "platform/heap.h"
#include "snapshot_fixture.h"
#include "values/matrices.h"

namespace session_test {

// The modules the statement cycle needs once the console is open.
inline void InitStatementModules() {
  numeric::InitMathLibR();
  numeric::InitMathLibC();
  display::InitMatrixIO();
  exec::InitBuiltinTable();
  language::InitScanner();
  env::InitCommands();
  language::InitTables();
}

// What the end of a run leaves to release: compiled functions, variables.
inline void ReleaseStatementModules() {
  language::ReleaseMFiles();
  language::ClearUserFunctions();
  for (int i = 0; i < language::VarCount; ++i) values::DisposeMatrix(language::VariableTable[i].value);
  control::ErrorFlag = false;
}

// One top-level statement from the console, as the main loop runs it.
inline void TopLevelStatement() {
  control::ErrorFlag = false;
  console::EditRequest = false;
  console::ListRequest = false;
  control::StatementCycle(true);
  language::ReleaseMFiles();
  console::RunFileRequests();
}

// A file's text with CR LF read as LF; fails when a line feed comes
// without its carriage return.
// Each of `parts` occurs in `text`, in this order.
inline void ExpectInOrder(const std::string& text, const std::vector<std::string>& parts) {
  std::size_t at = 0;
  for (const std::string& r : parts) {
    at = text.find(r, at);
    EXPECT_NE(at, std::string::npos) << r << " in\n" << text;
    if (at == std::string::npos) return;
  }
}

inline std::string CrLfLines(const std::string& name) {
  std::ifstream f(name, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  const std::string raw = ss.str();
  std::string s;
  bool bare = false;
  for (std::size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] == '\n' && !bare && !(i > 0 && raw[i - 1] == '\r')) {
      bare = true;
      ADD_FAILURE() << "bare line feed at " << i << " in " << name;
    }
    if (raw[i] != '\r') s += raw[i];
  }
  return s;
}

class LineModeSession : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::DisarmFileFaults();
    oldDir_ = std::filesystem::current_path();
    char pattern[] = "/tmp/qv_lmdiary_XXXXXX";
    char* made = mkdtemp(pattern);
    ASSERT_NE(made, nullptr);
    dir_ = made;
    std::filesystem::current_path(dir_);
  }
  void TearDown() override {
    platform::DisarmFileFaults();
    env::QuitFlag = false;
    platform::SetCriticalHandler(nullptr);
    std::filesystem::current_path(oldDir_);
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

  // Runs the input lines as the program does in line mode; standard output.
  // The transcript's text as it stood at the end is kept in endTranscript_.
  std::string Session(const std::string& input) {
    std::FILE* in = std::tmpfile();
    std::FILE* out = std::tmpfile();
    std::fwrite(input.data(), 1, input.size(), in);
    std::rewind(in);
    control::InitGlobals();
    env::InitDosServices("");
    env::InitCritical();
    EXPECT_TRUE(console::OpenConsole(true, nullptr, in, out));
    InitStatementModules();
    while (!env::QuitFlag) {
      control::ErrorFlag = false;
      control::StatementCycle(true);
      language::ReleaseMFiles();
      if (console::InputEnded() && !env::QuitFlag) env::Quit();
    }
    ReleaseStatementModules();
    const console::EditorState& e = console::Editor();
    endTranscript_.assign(e.text + e.atx + 1, static_cast<std::size_t>(e.btx - e.atx - 1));
    invariantFailures_ = console::InvariantFailures();
    console::CloseConsole();
    env::QuitFlag = false;
    std::fflush(out);
    std::rewind(out);
    std::string s;
    for (int c; (c = std::getc(out)) != EOF;) s.push_back(static_cast<char>(c));
    std::fclose(in);
    std::fclose(out);
    return s;
  }
  static std::string Lines(const std::string& name) { return CrLfLines(name); }

  std::filesystem::path dir_, oldDir_;
  std::string endTranscript_;
  int invariantFailures_ = 0;
};

class ScreenSession : public snapshot_test::SnapshotTest {
 protected:
  void SetUp() override {
    SnapshotTest::SetUp();
    control::InitGlobals();
    env::InitDosServices("");
    env::InitCritical();
    env::DosResult = 0;
    InitStatementModules();
  }
  void TearDown() override {
    ReleaseStatementModules();
    platform::SetCriticalHandler(nullptr);
    env::QuitFlag = false;
    SnapshotTest::TearDown();
  }
  // Types the statement at a fresh prompt and runs it, with the keys that
  // answer its pop-ups queued after it.
  void Run(const std::string& statement, const std::vector<int>& answers = {}) {
    screen.QueueText(statement.c_str());
    screen.QueueKey(console::KeyEnter);
    for (int k : answers) screen.QueueKey(k);
    TopLevelStatement();
  }
  // The transcript's text written since `from` (an index into Transcript()).
  static std::string Since(std::size_t from) { return Transcript().substr(from); }
};

}  // namespace session_test
