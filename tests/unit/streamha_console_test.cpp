// Statement collection at the console (line mode: input lines typed into
// the transcript) and the echo of script lines.
#include <cstdio>
#include <string>

#include "console/keyboard.h"
#include "env/commands.h"
#include "front_end_fixture.h"
#include "language/streamha.h"

namespace {

using namespace language;
using frontend_test::LastWrittenError;

// Feeds typed lines to the console from memory and compares what NextStatement collects, or
// echoes, with the expected text. A console test calls Input first, then NextStatement(true, ...),
// and reads the range back through Of. A script test opens and pushes a file instead, and searches
// the transcript from a mark. TearDown undoes the line mode, the stream and the echo flag, which
// would otherwise outlive the test.
class ConsoleStatements : public frontend_test::FrontEnd {
 protected:
  void SetUp() override {
    frontend_test::FrontEnd::SetUp();
    env::InitCommands();
    // Saved before Input can switch the mode, so that TearDown puts back what it found.
    wasLineMode_ = console::LineMode();
  }
  void TearDown() override {
    // The console goes back to stdin before the stream is closed, so it is not left with a closed
    // one.
    console::SetLineMode(wasLineMode_, stdin);
    if (input_ != nullptr) std::fclose(input_);
    env::EchoOn = false;
    frontend_test::FrontEnd::TearDown();
  }
  void Input(const std::string& lines) {
    // fmemopen reads straight from this buffer, so the text is kept in a member that lives as long
    // as the stream.
    text_ = lines;
    input_ = fmemopen(text_.data(), text_.size(), "r");
    ASSERT_NE(input_, nullptr);
    console::SetLineMode(true, input_);
  }
  // The statement's text; the transcript ends its lines with CR LF, and the
  // CR reads as a blank.
  static std::string Of(const control::TextRange& r) {
    std::string s;
    // TxMax is the last character itself, hence <=, whereas btx in TranscriptFrom is one past the
    // last character taken.
    for (int p = r.TxMin; p <= r.TxMax; ++p)
      if (r.text[p] != '\r') s += r.text[p];
    return s;
  }
  // The transcript's text from `from` to its end.
  static std::string TranscriptFrom(int from) {
    const console::EditorState& e = console::Editor();
    std::string s;
    for (int p = from; p < e.btx; ++p) s += e.text[p];
    return s;
  }
  bool wasLineMode_ = false;
  std::string text_;
  // Null until Input runs; the script tests never open it.
  std::FILE* input_ = nullptr;
};

TEST_F(ConsoleStatements, LinesAreAddedWhileTheStatementIsOpen) {
  Input("for i=1:3\n  x = [i\n  2]\nend\ny = 1\n");
  StatementRecord r;
  control::TextRange range;
  NextStatement(true, r, range);
  EXPECT_EQ(r.kind, skOrdinary);
  EXPECT_EQ(Of(range), "for i=1:3\n  x = [i\n  2]\nend\n");
  EXPECT_FALSE(control::ErrorFlag);
  // The first call stopped after "end", so the line typed behind it is still there for this one.
  NextStatement(true, r, range);
  EXPECT_EQ(Of(range), "y = 1\n");
}

TEST_F(ConsoleStatements, AContinuationAsksForMore) {
  Input("x = 1 + ..\n2\n");
  StatementRecord r;
  control::TextRange range;
  NextStatement(true, r, range);
  EXPECT_EQ(r.kind, skOrdinary);
  EXPECT_EQ(Of(range), "x = 1 + ..\n2\n");
}

TEST_F(ConsoleStatements, InputEndingInsideAStatement) {
  Input("if 1\n  x = 2\n");
  StatementRecord r;
  control::TextRange range;
  NextStatement(true, r, range);
  EXPECT_EQ(r.kind, skIncomplete);
  // The input ran out with the "if" still open, so the missing token is its "end".
  EXPECT_EQ(r.missing, KwEnd);
  EXPECT_TRUE(control::ErrorFlag);
  EXPECT_EQ(LastWrittenError().code, 13);
  EXPECT_EQ(LastWrittenError().message, "Unexpected end of file");
  EXPECT_TRUE(control::ErrorPlace.fromConsole);
}

TEST_F(ConsoleStatements, ScriptLinesAreEchoedWithEchoOn) {
  WriteFile("qvtecho.m", "x = [1 2\n3 4]\ny = 5");
  int f = -1;
  ASSERT_TRUE(FindMFile("qvtecho", f));
  OpenScriptStream(f);
  PushFile(f);
  env::EchoOn = true;
  // Taken before the first statement is read, so the search covers only what the calls below
  // write.
  const int mark = console::Editor().btx;
  StatementRecord r;
  control::TextRange range;
  NextStatement(false, r, range);
  // The first call takes both lines of the matrix, this one "y = 5", which has no line feed; no
  // script text is left after it.
  NextStatement(false, r, range);
  PopFile();
  std::string t = TranscriptFrom(mark);
  EXPECT_NE(t.find("x = [1 2"), std::string::npos) << t;
  // The file has "3 4]" at the start of its line, so the three blanks come from the echo.
  EXPECT_NE(t.find("   3 4]"), std::string::npos) << t;  // the continued line
  EXPECT_NE(t.find("y = 5"), std::string::npos) << t;
  EXPECT_FALSE(ScriptTextLeft());
}

TEST_F(ConsoleStatements, ScriptLinesAreNotEchoedWithEchoOff) {
  WriteFile("qvtquiet.m", "quietline = 1\n");
  int f = -1;
  ASSERT_TRUE(FindMFile("qvtquiet", f));
  OpenScriptStream(f);
  PushFile(f);
  const int mark = console::Editor().btx;
  StatementRecord r;
  control::TextRange range;
  NextStatement(false, r, range);
  PopFile();
  EXPECT_EQ(TranscriptFrom(mark).find("quietline"), std::string::npos);
}

}  // namespace
