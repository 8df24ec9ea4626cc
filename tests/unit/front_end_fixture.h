// Shared fixture of the code generator and parser tests: fresh tables, a
// statement compiled from a string, its code as a listing, the code and
// token of a syntax error, and .m files written into a temporary directory
// that is the current directory while the test runs.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "console/topandbo.h"
#include "console/user.h"
#include "control/globals.h"
#include "control/qverrors.h"
#include "exec/builtin_table.h"
#include "language/codegen.h"
#include "language/listing.h"
#include "language/parser.h"
#include "language/scanner.h"
#include "language/tables.h"
#include "platform/screen.h"

namespace frontend_test {


// The syntax error last written into the transcript: its code (from the
// "{n}" header, -1 if none) and the rest of its line.
struct WrittenError {
  int code = -1;
  std::string message;
};

inline WrittenError LastWrittenError() {
  WrittenError e;
  const control::TextRange& t = console::UserBuffer;
  if (t.text == nullptr) return e;
  int end = console::Editor().btx;  // the end of the transcript
  if (end >= t.size) end = t.size - 1;
  for (int i = end; i >= 0; --i) {
    if (t.text[i] != '{' || i + 1 > end || !control::IsDigit(t.text[i + 1])) continue;
    int j = i + 1, code = 0;
    while (j <= end && control::IsDigit(t.text[j])) code = code * 10 + (t.text[j++] - '0');
    if (j > end || t.text[j] != '}') continue;
    e.code = code;
    ++j;
    // The header ends with the marker 4 and ": "; a message may begin with a blank.
    for (char c : {'\x04', ':', ' '})
      if (j <= end && t.text[j] == c) ++j;
    while (j <= end && t.text[j] != '\r' && t.text[j] != '\n') e.message += t.text[j++];
    return e;
  }
  return e;
}

class FrontEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    control::InitGlobals();
    ASSERT_TRUE(console::OpenConsole(false, &screen_));  // the transcript on a headless screen
    exec::InitBuiltinTable();
    language::InitScanner();
    language::ReleaseMFiles();
    language::InitTables();
    language::ReportSynErrors = true;
    control::ErrorFlag = false;
    oldDir_ = std::filesystem::current_path();
    char pattern[] = "/tmp/qv_front_XXXXXX";
    char* made = mkdtemp(pattern);
    ASSERT_NE(made, nullptr);
    dir_ = made;
    std::filesystem::current_path(dir_);
  }

  void TearDown() override {
    language::ReleaseMFiles();
    language::ClearUserFunctions();
    console::CloseConsole();
    std::filesystem::current_path(oldDir_);
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
    control::ErrorFlag = false;
  }

  // Compiles `text` as one statement text ended by its line feed, as the
  // console submits it; ErrorFlag tells the outcome.
  void Parse(const std::string& text) {
    buffer_.assign(text.begin(), text.end());
    buffer_.push_back('\n');
    buffer_.push_back('\0');  // never part of the range
    control::TextRange r;
    r.text = buffer_.data();
    r.TxMin = 0;
    r.TxMax = static_cast<int>(text.size());
    r.Tx = 0;
    r.size = static_cast<int>(buffer_.size());
    control::ErrorFlag = false;
    language::ParseStatement(r);
    language::ReleaseMFiles();
  }

  // The statement's code as a listing, or "error N at TOKEN".
  std::string Code(const std::string& text, bool positions = false) {
    Parse(text);
    if (control::ErrorFlag) return "error " + std::to_string(LastWrittenError().code) + " at " + control::ErrorPlace.text;
    return language::ListCode(0, control::EmitPos, positions);
  }

  // The code of user function `fn` as a listing.
  std::string FunctionCode(int fn, bool positions = false) {
    int start = language::FunctionTable[fn].codeStart;
    int end = control::CodeTableTop;
    for (int i = 0; i < language::FnCount; ++i) {
      int s = language::FunctionTable[i].codeStart;
      if (s > start && s < end) end = s;
    }
    return language::ListCode(start, end, positions);
  }

  // Enters variables as a statement's assignments would.
  void Variables(std::initializer_list<const char*> names) {
    for (const char* n : names) language::EnterVariable(n);
  }

  void WriteFile(const std::string& name, const std::string& text) {
    std::ofstream(dir_ / name) << text;
  }

  platform::HeadlessBackend screen_;
  std::filesystem::path dir_, oldDir_;
  std::vector<char> buffer_;
};

// Lines joined with "\n", each ended by it, as ListCode writes them.
inline std::string Lines(std::initializer_list<const char*> lines) {
  std::string s;
  for (const char* l : lines) {
    s += l;
    s += "\n";
  }
  return s;
}

}  // namespace frontend_test
