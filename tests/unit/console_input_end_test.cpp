// The end of the terminal's input at the console (the terminal gone without
// a hang-up signal): the backend answers EndOfKeys, after which every key
// read is Esc and none is ever waiting, so that no key loop reads for ever:
// a statement half typed is dropped and an empty one submitted, pop-ups
// cancel, the critical-error box aborts, the lister and the editor are
// left (an unsaved change is not written), and InputEnded tells the main
// loop to end the program as QUIT does.
#include <gtest/gtest.h>

#include <string>

#include "console/dialog.h"
#include "lister_fixture.h"

namespace {

using lister_test::ListerTest;
using namespace console;

class InputEnd : public ListerTest {
 protected:
  void SetUp() override {
    ListerTest::SetUp();
    screen.inputEnds = true;
  }
  void TearDown() override {
    // No reader asked the screen for a key past the end: they all stopped.
    EXPECT_EQ(screen.starved, 0);
    ListerTest::TearDown();
  }
};

TEST_F(InputEnd, EveryKeyIsEscAndNoneIsWaiting) {
  EXPECT_FALSE(InputEnded());
  EXPECT_EQ(GetKey(), KeyEsc);
  EXPECT_TRUE(InputEnded());
  char ch = 'x';
  EXPECT_EQ(GetKey(&ch), KeyEsc);
  EXPECT_EQ(ch, 27);
  screen.QueueKey('a');  // a key the terminal cannot have sent
  EXPECT_FALSE(KeyPressed());
  EXPECT_EQ(GetKey(), KeyEsc);
}

TEST_F(InputEnd, AHalfTypedStatementIsDroppedAndAnEmptyOneSubmitted) {
  StartUserInput(true);
  Type("x = 1");
  GetUserBuffer("");
  EXPECT_TRUE(InputEnded());
  EXPECT_LT(UserBuffer.TxMax, UserBuffer.TxMin) << "the statement is empty";
  EXPECT_EQ(Transcript().find("x = 1"), std::string::npos);
}

TEST_F(InputEnd, PopupsCancel) {
  EXPECT_FALSE(AskYesNo("Exit to DOS"));
  char text[20] = "diary.";
  InputBox("Name your Diary File: ", text, 19);
  EXPECT_EQ(text[0], 27);
  char command[CommandCap + 1] = "unchanged";
  F10Menu(2, command);
  EXPECT_STREQ(command, "");
  EXPECT_EQ(CriticalErrorBox(116), 'A');
}

TEST_F(InputEnd, TheListerAndTheEditorAreLeft) {
  Write("e.txt", "abc\r\n");
  Keys({KeyDown});
  List("e.txt");
  EXPECT_TRUE(InputEnded());
  // A change typed before the end is not saved: nobody answered "Save text".
  SetLineMode(false);  // a fresh console input
  Type("zz");
  Edit("e.txt");
  EXPECT_TRUE(InputEnded());
  EXPECT_EQ(Read("e.txt"), "abc\r\n");
  EXPECT_EQ(Editor().doing, Getting) << "the transcript is back";
}

}  // namespace
