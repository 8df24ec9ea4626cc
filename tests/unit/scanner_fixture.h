// Shared set-up for the front-end tests: statement texts in exactly sized
// buffers (so that a read past the text is caught by the sanitizers), the
// tables initialised, and the token stream collected into a list.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "control/globals.h"
#include "control/qverrors.h"
#include "exec/builtin_table.h"
#include "language/scanner.h"
#include "language/tables.h"

namespace qvtest {

// A statement text in a buffer of exactly its size.
struct Text {
  std::unique_ptr<char[]> buf;
  control::TextRange range;
  explicit Text(const std::string& s) : buf(new char[s.size() ? s.size() : 1]) {
    if (!s.empty()) std::memcpy(buf.get(), s.data(), s.size());
    range.text = buf.get();
    range.TxMin = 0;
    range.TxMax = static_cast<int>(s.size()) - 1;
    range.Tx = 0;
    range.size = static_cast<int>(s.size());
  }
};

struct Tok {
  language::TokenKind kind;
  int op;
  std::string text;
  int first, last;
};

// Scans the whole text (classifying names as the parser would).
inline std::vector<Tok> Tokens(const std::string& s, int limit = 200000) {
  Text t(s);
  language::StartScan(t.range);
  std::vector<Tok> out;
  for (int i = 0; i < limit; ++i) {
    const language::Token& cur = language::CurrentTokenRecord();
    language::TokenKind k = control::ErrorFlag ? language::ErrorToken : cur.kind;
    out.push_back({k, cur.opCode, cur.place.text, cur.place.first, cur.place.last});
    if (k == language::EndOfText || k == language::ErrorToken) break;
    language::Advance();
  }
  return out;
}

inline std::vector<language::TokenKind> Kinds(const std::string& s) {
  std::vector<language::TokenKind> k;
  for (const Tok& t : Tokens(s)) k.push_back(t.kind);
  return k;
}

class FrontEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    language::InitScanner();
    exec::InitBuiltinTable();
    language::InitTables();
    // No transcript in the unit tests: syntax errors are recorded silently.
    language::ReportSynErrors = false;
    control::ErrorFlag = false;
    control::ErrorPlace = control::TokenPlace{};
  }
  void TearDown() override {
    while (language::FileDepth() > 0) language::PopFile();
    language::ReleaseMFiles();
    language::ReportSynErrors = true;
    control::ErrorFlag = false;
  }
};

}  // namespace qvtest
