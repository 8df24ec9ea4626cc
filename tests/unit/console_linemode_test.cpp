// Line mode: input lines typed at the prompt, standard output fed as a
// diary opened at start-up, bad input bytes, pop-ups without a terminal.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "console/dialog.h"
#include "console/keyboard.h"
#include "console/topandbo.h"
#include "console/user.h"

using namespace console;

namespace {

// Feeds a text to the console through one temporary file and collects what it writes in a second
// one, so no terminal is needed. Open comes first in each test, since it creates both streams and
// starts the console. Prompt then takes a line from the input, and Statement, Content and Output
// look at the result in the statement buffer, the transcript and the output file. TearDown reads
// the invariant count before it closes the console, and the console before the streams it uses.
// Two tests close the console themselves to get the final output, so CloseConsole then runs twice.
class LineMode : public ::testing::Test {
 protected:
  std::FILE* in = nullptr;
  std::FILE* out = nullptr;
  std::string input;

  void Open(const std::string& text) {
    input = text;
    in = std::tmpfile();
    // Written by length, not as a C string, because one test puts a zero byte into the input.
    std::fwrite(input.data(), 1, input.size(), in);
    std::rewind(in);
    out = std::tmpfile();
    // A failed ASSERT leaves only Open, not the test that called it.
    ASSERT_TRUE(OpenConsole(true, nullptr, in, out));
  }
  void TearDown() override {
    EXPECT_EQ(InvariantFailures(), 0);
    CloseConsole();
    if (in) std::fclose(in);
    if (out) std::fclose(out);
  }
  std::string Output() {
    std::fflush(out);
    std::rewind(out);
    std::string s;
    // An int, so that a byte of 255 stays distinct from EOF.
    int c;
    while ((c = std::getc(out)) != EOF) s.push_back(static_cast<char>(c));
    return s;
  }
  static std::string Statement() {
    const auto& u = UserBuffer;
    // Both ends are inclusive: "x = 3\r\n" has TxMax = TxMin + 6, and an empty statement has TxMax
    // = TxMin - 1, which gives length 0.
    return std::string(u.text + u.TxMin, static_cast<std::size_t>(u.TxMax - u.TxMin + 1));
  }
  static std::string Content() {
    const EditorState& e = Editor();
    // Here both ends are exclusive: atx = 0 and btx = 4 give the three characters at 1 to 3.
    return std::string(e.text + e.atx + 1, static_cast<std::size_t>(e.btx - e.atx - 1));
  }
  static void Prompt() {
    StartUserInput(true);
    GetUserBuffer("");
  }
};

TEST_F(LineMode, WorkedExampleGivesTheDiaryBytes) {
  Open("x = 3\n");
  Prompt();
  EXPECT_EQ(Statement(), "x = 3\r\n");
  // What the matrix display writes for the statement.
  StartNormalOutput();
  WriteS("x = ");
  WriteL();
  StartMatrixRow(true);
  WriteS("        3.000");
  EndMatrixRow(true);
  WriteL();
  Prompt();
  EXPECT_TRUE(InputEnded());
  EXPECT_EQ(UserBuffer.TxMax, UserBuffer.TxMin - 1);
  CloseConsole();
  // The line kind bytes come out as blanks and line ends as a bare LF. The second prompt, which
  // met the end of input, leaves no trace.
  EXPECT_EQ(Output(), " \n #> x = 3\n\n x = \n [        3.000     ] \n \n");
}

TEST_F(LineMode, OutputArrivesBeforeTheProgramWaits) {
  Open("a\nb\n");
  Prompt();
  StartNormalOutput();
  WriteS("one");
  WriteL();
  StartUserInput(true);
  EXPECT_EQ(Output(), " \n");  // nothing new before the program waits
  // Output() has been reading this stream; going to its end makes the console's next lines append.
  std::fseek(out, 0, SEEK_END);
  GetUserBuffer("");  // the waiting point hands out the lines so far
  EXPECT_EQ(Statement(), "b\r\n");
  EXPECT_EQ(Output(), " \n #> a\n\n one\n \n");  // the open prompt line is held back
}

TEST_F(LineMode, OutputEndsWithAnOpenLineWhenInputDidNotEnd) {
  Open("quit\n");
  Prompt();
  StartErrorOutput();
  WriteS("bye");  // left open: written when the program ends
  CloseConsole();
  EXPECT_EQ(Output(), " \n #> quit\n\n bye");
}

TEST_F(LineMode, ContinuationLinesAndCarriageReturns) {
  Open("for i=1:3\r\nend\r\n");
  Prompt();
  // No StartUserInput before this call, so the line joins the statement already begun instead of
  // replacing it.
  GetUserBuffer("END");
  EXPECT_EQ(Statement(), "for i=1:3\r\nend\r\n");
}

TEST_F(LineMode, LastLineWithoutLineFeedIsAStatement) {
  Open("abc");
  Prompt();
  EXPECT_EQ(Statement(), "abc\r\n");
  EXPECT_FALSE(InputEnded());
  Prompt();
  EXPECT_TRUE(InputEnded());
}

TEST_F(LineMode, BadBytesAreTypedAsBlanks) {
  // The explicit length of 10 keeps the zero byte and what follows it. Each bad byte, the tab
  // included, becomes one blank.
  Open(std::string("a\0b\x01\xff\tc\x7f\r\n", 10));
  Prompt();
  EXPECT_EQ(Statement(), "a b   c \r\n");
}

TEST_F(LineMode, HugeLineIsCutAndLaterOutputStillFits) {
  std::string big(100000, 'z');
  Open(big + "\nnext\n");
  Prompt();
  int len = UserBuffer.TxMax - UserBuffer.TxMin + 1;
  EXPECT_GT(len, TranscriptSize / 3);
  EXPECT_LT(len, TranscriptSize / 3 + 10);
  std::string s = Statement();
  EXPECT_EQ(s.substr(0, len - 2).find_first_not_of('z'), std::string::npos);
  EXPECT_EQ(s.substr(len - 2), "\r\n");
  // Output of the statement and the next statement find room.
  for (int i = 0; i < 400; ++i) {
    StartErrorOutput();
    // Each round adds CR LF, a kind byte and 64 characters, so 400 rounds write 26800 bytes.
    WriteS("error output error output error output error output error output");
  }
  EXPECT_NE(Content().find("error output"), std::string::npos);
  Prompt();
  // Getting "next" here shows that the cut-off rest of the huge line was dropped, not handed out
  // as another statement.
  EXPECT_EQ(Statement(), "next\r\n");
  Prompt();
  EXPECT_TRUE(InputEnded());
}

TEST_F(LineMode, ContinuedStatementIsCutAsAWhole) {
  Open(std::string(9000, 'a') + "\n" + std::string(9000, 'b') + "\n" + std::string(9000, 'c') + "\n");
  Prompt();
  for (int i = 0; i < 2; ++i) GetUserBuffer("]");
  std::string s = Statement();
  EXPECT_LE(s.size(), static_cast<std::size_t>(TranscriptSize / 3 + 10));
  // 9002 is the first line's 9000 letters plus CR LF; the cut falls later.
  EXPECT_EQ(s.substr(0, 9002), std::string(9000, 'a') + "\r\n");
  EXPECT_EQ(s.find('c'), std::string::npos);  // nothing of the line beyond the cut
  EXPECT_FALSE(InputEnded());
}

TEST_F(LineMode, InputLineRepliesAndEnd) {
  Open("42\n");
  StartNormalOutput();
  WriteS("n? ");
  char s[81];
  ReadInputLine(s, 80);
  EXPECT_STREQ(s, "42");
  WriteS("m? ");
  ReadInputLine(s, 80);
  EXPECT_EQ(s[0], 27);  // end of input answers as Esc
  EXPECT_TRUE(InputEnded());
}

TEST_F(LineMode, PopUpsWithoutATerminalTakeEscAndKeepTheInput) {
  Open("y\nsecond\n");
  // The waiting input line is "y", yet the answer is no: the box does not read the input, and the
  // line is still there for the prompt below.
  EXPECT_FALSE(AskYesNo("Exit to DOS"));
  ShowMessage("Diary already open. Cannot open two!");
  EXPECT_EQ(GetKey(), KeyEsc);
  EXPECT_FALSE(KeyPressed());
  Prompt();
  EXPECT_EQ(Statement(), "y\r\n");
}

}  // namespace
