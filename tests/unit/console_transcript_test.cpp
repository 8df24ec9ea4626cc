// The transcript's bytes after each output operation, discarding, the
// diary hand-off and the drawing economy.
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include "console_fixture.h"
#include "control/errors.h"
#include "env/diaryhan.h"

using console::Editor;

namespace {

struct OutputCase {
  const char* what;
  std::function<void()> run;
  const char* bytes;  // content after the start-up line "\x03"
};

class TranscriptBytes : public ConsoleTest {};

TEST_F(TranscriptBytes, EachOutputOperationWritesExactBytes) {
  const OutputCase cases[] = {
      {"normal line", [] { console::StartNormalOutput(); console::WriteS("abc"); }, "\r\n\x03" "abc"},
      {"line ended", [] { console::StartNormalOutput(); console::WriteS("abc"); console::WriteL(); },
       "\r\n\x03" "abc\r\n "},
      {"error header", [] { console::StartErrorHeader("[", 48, "]"); console::WriteS("msg"); },
       "\r\n\x02[48]\x04: msg"},
      {"fresh prompt", [] { console::StartUserInput(true); }, "\r\n\x01#>\x07"},
      {"echo prompt", [] { console::StartUserInput(false); }, "\r\n @>\x07"},
      {"number", [] { console::WriteN(7, 4); console::WriteN(12345, 2); }, "   712345"},
      {"number beyond 32 bits", [] { console::WriteN(5000000000ul, 12); }, "  5000000000"},
      {"error line without header", [] { console::StartErrorOutput(); console::WriteS("e"); },
       "\r\n\x02" "e"},
      {"prompt after a typed statement", [this] { Enter("s"); console::StartUserInput(true); },
       "\r\n\x01#>\x07s\r\n\r\n\x01#>\x07"},
      {"input line typed after a prompt",
       [this] {
         console::StartNormalOutput();
         console::WriteS("n? ");
         Type("42");
         screen.QueueKey(console::KeyEnter);
         char reply[8];
         console::ReadInputLine(reply, 7);
       },
       "\r\n\x03n? 42\r\n "},
      {"matrix of two rows",
       [] {
         console::StartNormalOutput();
         console::WriteS("x = ");
         console::WriteL();
         console::StartMatrixRow(true);
         console::WriteS("  1");
         console::EndMatrixRow(false);
         console::WriteL();
         console::StartMatrixRow(false);
         console::WriteS("  2");
         console::EndMatrixRow(true);
         console::WriteL();
       },
       "\r\n\x03x = \r\n\x05[  1\r\n    2     ]\x06\r\n "},
  };
  for (const OutputCase& c : cases) {
    SCOPED_TRACE(c.what);
    console::InitUser();
    EXPECT_EQ(Content(), "\x03");
    c.run();
    EXPECT_EQ(Content(), std::string("\x03") + c.bytes);
    EXPECT_EQ(Editor().edx, Editor().btx - 1);
    EXPECT_EQ(Editor().cx, Editor().btx);
  }
}

TEST_F(TranscriptBytes, StartUpShowsOneEmptyNormalLine) {
  EXPECT_EQ(Content(), "\x03");
  EXPECT_EQ(Editor().vrow, 1);
  EXPECT_EQ(Editor().vcol, 1);
  EXPECT_EQ(Row(24).substr(0, 24), "  Line     1  Col   1   ");
}

TEST_F(TranscriptBytes, LinesTakeTheColourOfTheirKind) {
  console::StartNormalOutput();
  console::WriteS("out");
  console::StartErrorHeader("<", 23, ">");
  console::WriteS("bad");
  Enter("s");
  console::RequestRedraw();
  console::UpdateScreen();
  // Screen rows 1.. hold the lines; column 1 is the kind byte's blank.
  EXPECT_EQ(Row(2).substr(0, 4), " out");
  EXPECT_EQ(platform::ScreenCell(1, 2).attr, platform::MakeAttr(15, 0));  // style 1
  EXPECT_EQ(Row(3).substr(0, 12), " <23> : bad ");
  EXPECT_EQ(platform::ScreenCell(1, 3).attr, platform::MakeAttr(12, 0));  // style 2
  EXPECT_EQ(Row(4).substr(0, 6), " #> s ");
  EXPECT_EQ(platform::ScreenCell(1, 4).attr, platform::MakeAttr(14, 0));  // style 0
}

// ---- Drawing economy --------------------------------------------------------

TEST_F(TranscriptBytes, WriteSRepaintsOnlyTheCursorRow) {
  console::StartNormalOutput();
  console::UpdateScreen();
  int cursorRow = Editor().vrow - Editor().r0;  // window row 1 is screen row 1
  screen.ResetRowCounts();
  console::WriteS("abc");
  console::WriteS("def");
  for (int row = 1; row <= 23; ++row) {
    SCOPED_TRACE(row);
    EXPECT_EQ(screen.RowCount(row) > 0, row == cursorRow);
  }
  EXPECT_EQ(Row(cursorRow).substr(0, 7), " abcdef");
}

TEST_F(TranscriptBytes, FullRepaintOnlyWhenRedrawIsSet) {
  for (int i = 0; i < 5; ++i) {
    console::StartNormalOutput();
    console::WriteS("x");
  }
  console::UpdateScreen();
  screen.ResetRowCounts();
  console::UpdateScreen();
  for (int row = 1; row <= 23; ++row) EXPECT_EQ(screen.RowCount(row), 0) << row;
  console::RequestRedraw();
  console::UpdateScreen();
  for (int row = 1; row <= 23; ++row) EXPECT_EQ(screen.RowCount(row), 1) << row;
}

// Lines of output that fit in the window draw only their own rows; the rows
// below stay untouched until scrolling needs them.
TEST_F(TranscriptBytes, OutputWithoutScrollingNeverRepaintsTheWindow) {
  console::UpdateScreen();
  screen.ResetRowCounts();
  for (int i = 0; i < 5; ++i) {  // two lines each: the text and the blank after it
    console::StartNormalOutput();
    console::WriteS("line");
    console::WriteL();
  }
  console::StartUserInput(true);
  ASSERT_EQ(Editor().vrow, 12);
  for (int row = 1; row <= 23; ++row) {
    SCOPED_TRACE(row);
    if (row > 12) EXPECT_EQ(screen.RowCount(row), 0);
    else EXPECT_LE(screen.RowCount(row), 3);
  }
}

TEST_F(TranscriptBytes, OutputPastTheBottomRowScrollsTheWindow) {
  for (int i = 0; i < 30; ++i) {
    console::StartNormalOutput();
    console::WriteN(static_cast<unsigned long>(i), 1);
  }
  EXPECT_EQ(Editor().vrow, 31);
  EXPECT_EQ(Editor().r0, 31 - 23);
  EXPECT_EQ(Row(23).substr(0, 3), " 29");
  EXPECT_EQ(Row(1).substr(0, 3), " 7 ");
}

// A statement typed without end: the old text goes, never the statement,
// and the statement stops growing at a third of the transcript, refused in
// the status line without a message box (which would eat the next key of a
// paste). The report of its errors and the next prompt still find room, and
// what survives at the top still starts with a line kind.
TEST_F(TranscriptBytes, StatementStopsGrowingBeforeItCrowdsOutTheRest) {
  for (int i = 0; i < 300; ++i) {
    console::StartNormalOutput();
    console::WriteS("filler filler filler filler filler filler filler filler filler filler");
  }
  console::StartUserInput(true);
  int typed = 0;
  while (typed < console::TranscriptSize && console::insertChar('q')) ++typed;
  EXPECT_EQ(typed, console::TranscriptSize / 3);
  EXPECT_EQ(screen.starved, 0);  // no message box asked for a key
  EXPECT_NE(Row(24).find("too long"), std::string::npos);
  const console::EditorState& e = Editor();
  EXPECT_EQ(std::string(e.text + e.edx + 1, static_cast<std::size_t>(e.btx - e.edx - 1)),
            std::string(static_cast<std::size_t>(typed), 'q'));
  const unsigned char first = static_cast<unsigned char>(e.text[e.atx + 1]);
  EXPECT_TRUE(first == 1 || first == 2 || first == 3) << int(first);

  // Enter submits it; an error report of some length and a new prompt fit.
  screen.QueueKey(console::KeyEnter);
  console::GetUserBuffer("");
  EXPECT_EQ(Statement(), std::string(static_cast<std::size_t>(typed), 'q') + "\r\n");
  console::StartErrorHeader("{", 12, "}");
  for (int i = 0; i < 50; ++i) console::WriteS(" a report of the error, written in pieces");
  Enter("QUIT");
  EXPECT_EQ(Statement(), "QUIT\r\n");
  EXPECT_EQ(screen.starved, 0);
}

// A statement that already holds its longest text and many line breaks:
// when Enter can add no more, the statement is dropped and an empty one is
// submitted, so the user is back at an empty prompt.
TEST_F(TranscriptBytes, EnterThatCannotEndTheStatementGivesAnEmptyPrompt) {
  console::StartUserInput(true);
  while (console::insertChar('q')) {
  }
  int breaks = 0;
  while (console::newLine()) ++breaks;
  EXPECT_GT(breaks, 10);
  screen.QueueKey(console::KeyEnter);
  console::GetUserBuffer("");
  EXPECT_EQ(console::UserBuffer.TxMax, console::UserBuffer.TxMin - 1);  // empty
  Enter("QUIT");
  EXPECT_EQ(Statement(), "QUIT\r\n");
}

// ---- Discarding and the diary ------------------------------------------------

// A diary open on a temporary file.
class Discarding : public ConsoleTest {
 protected:
  char path[64] = "/tmp/qv_diary_XXXXXX";
  void SetUp() override {
    ConsoleTest::SetUp();
    int fd = ::mkstemp(path);
    ASSERT_GE(fd, 0);
    ::close(fd);
    env::DiaryName = path;
    env::DiaryOpen = true;
  }
  void TearDown() override {
    env::DiaryOpen = false;
    std::remove(path);
    ConsoleTest::TearDown();
  }
  std::string DiaryText() {
    std::FILE* f = std::fopen(path, "rb");
    std::string s;
    int c;
    while (f != nullptr && (c = std::getc(f)) != EOF) s.push_back(static_cast<char>(c));
    if (f != nullptr) std::fclose(f);
    return s;
  }
};

TEST_F(Discarding, FullBufferDiscardsFromTheTopWithABanner) {
  int lines = 0;
  while (Editor().btx < console::TranscriptSize - 100) {
    console::StartNormalOutput();
    console::WriteS("line ");
    console::WriteN(static_cast<unsigned long>(++lines), 1);
  }
  int before = Editor().btx;
  for (int i = 0; i < 20; ++i) {
    console::StartNormalOutput();
    console::WriteS("more output");
  }
  EXPECT_LT(Editor().btx, before - 9000);
  const char* t = Editor().text;
  EXPECT_EQ(t[1], '\x02');
  EXPECT_EQ(std::string(t + 2, 33), "**** PREVIOUS TEXT DISCARDED ****");
  EXPECT_EQ(t[35], ' ');
  EXPECT_EQ(Editor().vrow - Editor().r0, 23);  // the cursor keeps its screen row
  console::go(Editor().atx + 1);
  console::UpdateScreen();
  EXPECT_EQ(Row(1).substr(0, 35), " **** PREVIOUS TEXT DISCARDED **** ");
  EXPECT_EQ(platform::ScreenCell(5, 1).attr, platform::MakeAttr(12, 0));  // the error colour
}

TEST_F(Discarding, NeverDropsTextTheDiaryHasNotHad) {
  int lines = 0;
  for (; lines < 5000; ++lines) {
    console::StartNormalOutput();
    console::WriteS("L");
    console::WriteN(static_cast<unsigned long>(lines), 1);
  }
  console::FlushDiary();
  std::string d = DiaryText();
  // Every line reached the diary once, in order, although most of them
  // have left the transcript.
  std::size_t at = 0;
  for (int i = 0; i < lines; ++i) {
    std::string want = "\n L" + std::to_string(i);
    std::size_t found = d.find(want, at);
    ASSERT_NE(found, std::string::npos) << i;
    ASSERT_FALSE(found + want.size() < d.size() && std::isdigit(d[found + want.size()])) << i;
    at = found + want.size();
  }
  EXPECT_LT(Editor().btx, console::TranscriptSize);
}

// While a statement too long for the transcript is typed, discarding takes
// only text the diary has had, and stops short of the statement.
TEST_F(Discarding, LongStatementPushesOutOnlyDiariedText) {
  for (int i = 0; i < 400; ++i) {
    console::StartNormalOutput();
    console::WriteS("line ");
    console::WriteN(static_cast<unsigned long>(i), 2);
    console::WriteS(" ........................................................");
  }
  console::StartUserInput(true);
  int typed = 0;
  while (typed < console::TranscriptSize && console::insertChar('q')) ++typed;
  EXPECT_LT(Editor().btx - Editor().atx, console::TranscriptSize);
  console::FlushDiary();
  std::string d = DiaryText();
  std::size_t at = 0;
  for (int i = 0; i < 50; ++i) {
    char want[16];
    std::snprintf(want, sizeof want, "\n line %2d ...", i);
    std::size_t found = d.find(want, at);
    ASSERT_NE(found, std::string::npos) << i;
    at = found;
  }
  EXPECT_NE(d.find("#> " + std::string(static_cast<std::size_t>(typed), 'q')), std::string::npos);
}

TEST_F(Discarding, KeepsTheCurrentStatement) {
  for (int i = 0; i < 300; ++i) {
    console::StartNormalOutput();
    console::WriteS("filler filler filler filler filler filler filler filler filler filler");
  }
  std::string typed(2000, 'q');
  Enter(typed.c_str());
  ASSERT_EQ(Statement(), typed + "\r\n");
  // Output of the statement overflows the buffer: old text goes, the
  // statement and its place in UserBuffer stay.
  for (int i = 0; i < 200; ++i) {
    console::StartNormalOutput();
    console::WriteS("result result result result result result result result");
  }
  EXPECT_EQ(Editor().text[1], '\x02');  // a discard happened
  EXPECT_EQ(Statement(), typed + "\r\n");
}

TEST_F(Discarding, DiaryGetsBlocksOf512AsTextGrows) {
  for (int i = 0; i < 100; ++i) {
    console::StartNormalOutput();
    console::WriteS("0123456789");
  }
  std::string d = DiaryText();
  EXPECT_GE(d.size(), 512u);
  EXPECT_EQ(d.size() % 512, 0u);  // whole blocks only
  console::FlushDiary();
  d = DiaryText();
  EXPECT_EQ(d.size(), static_cast<std::size_t>(Editor().btx - 1));  // all of it, the diary filter keeping CR LF
  EXPECT_EQ(d.substr(0, 15), " \r\n 0123456789\r");
}

// The saved transcript: everything before the last line's kind byte,
// filtered, then the saved banner, which also ends the transcript's text.
// An existing file is appended to, overwritten or left alone.
TEST_F(Discarding, SaveTranscriptWritesTheTextAndTheBanner) {
  std::string name = std::string(path) + ".saved";
  console::StartNormalOutput();
  console::WriteS("a\x01" "b");
  console::WriteL();
  const int end = Editor().btx;
  console::SaveTranscript(name.c_str());
  EXPECT_EQ(Editor().dyx, end - 1);  // the diary had everything first
  char banner[82];
  env::BannerLine(("Transcript to here saved on " + name).c_str(), "--", banner, 81);
  std::string first = " \r\n a b\r\n" + std::string(banner) + "\r\n";
  auto saved = [&] {
    std::FILE* f = std::fopen(name.c_str(), "rb");
    std::string t;
    int c;
    while (f != nullptr && (c = std::getc(f)) != EOF) t.push_back(static_cast<char>(c));
    if (f != nullptr) std::fclose(f);
    return t;
  };
  EXPECT_EQ(saved(), first) << saved();
  EXPECT_EQ(Content().substr(Content().size() - std::strlen(banner) - 3), std::string(banner) + "\r\n ");

  screen.QueueKey(console::KeyEsc);  // the file exists: cancel
  console::SaveTranscript(name.c_str());
  EXPECT_EQ(saved(), first);
  EXPECT_NE(Content().find("Request cancelled. No transcript written.\r\n "), std::string::npos);

  screen.QueueKey('a');  // append
  int from = Editor().atx + 1, to = Editor().btx - 2;
  std::string second(Editor().text + from, static_cast<std::size_t>(to - from + 1));
  for (char& c : second)
    if (!((c >= 32 && c <= 126) || c == '\r' || c == '\n')) c = ' ';
  console::SaveTranscript(name.c_str());
  EXPECT_EQ(saved(), first + second + banner + "\r\n");

  screen.QueueKey('O');  // overwrite
  console::SaveTranscript(name.c_str());
  EXPECT_EQ(saved().substr(0, 6), " \r\n a ");
  EXPECT_LT(saved().size(), (first + second).size() + 2 * std::strlen(banner));
  std::remove(name.c_str());
}

TEST_F(Discarding, EditingModeRefusesWhenFull) {
  char small[12] = "\nabc\n";
  control::TextRange r;
  r.text = small;
  r.TxMin = 0;
  r.TxMax = 4;
  r.size = 7;
  console::EditorState saved = console::SaveEditorState();
  console::InstallText(r, console::Editing);
  EXPECT_TRUE(console::insertChar('x'));   // 6 bytes of 7
  EXPECT_FALSE(console::insertChar('y'));  // "Buffer full" box, Esc, nothing inserted
  EXPECT_EQ(std::string(small, 6), "\nxabc\n");
  EXPECT_GE(screen.starved, 1);            // the message box waited for a key
  console::RestoreEditorState(saved);
}

}  // namespace
