// Named pipes and devices met by the commands, a diary deleted while it is
// open, and the editor's save of a file written in place, through the
// real statement cycle at the headless screen.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "platform/wholefile.h"
#include "session_fixture.h"

namespace {

using console::KeyAltS;
using console::KeyAltX;
using console::KeyEsc;

class SpecialFiles : public session_test::ScreenSession {
 protected:
  bool CriticalBoxShown(std::size_t from) const { return Shown("CRITICAL ERROR!", from); }
  void ExpectItGoesOn() {
    EXPECT_FALSE(screen.KeyWaiting()) << "an answer was not asked for";
    const std::size_t mark = Transcript().size();
    Run("ok = 7");
    EXPECT_NE(Since(mark).find("7.000"), std::string::npos) << Since(mark);
  }
};

// DIARY, SAVEAS (appended to or overwritten), TYPE and a function file on a
// named pipe that no one reads or writes: each returns at once with its
// report for a file that cannot be opened (for a pipe to be written,
// "drive not ready" through the critical box, answered Abort), and the
// pipe stays a pipe. An alarm ends the test if anything waits.
TEST_F(SpecialFiles, APipeWithoutAPartnerNeverHoldsACommand) {
  ASSERT_EQ(::mkfifo("p.txt", 0600), 0);
  ASSERT_EQ(::mkfifo("pf.m", 0600), 0);
  struct Case {
    const char* statement;
    std::vector<int> keys;
    std::vector<std::string> reports;
    bool critical;
  };
  const std::string notReady = "<114>\x04:              Drive not ready";
  const Case cases[] = {
      {"diary p.txt", {'A', 'a'}, {"Trouble opening file. (Illegal path name?) No diary Opened."}, true},
      {"diary p.txt", {'O', 'a'}, {"Trouble opening file. (Illegal path name?) No diary Opened."}, true},
      {"saveas p.txt", {'A', 'a'}, {" Failure saving transcript. Try again.", notReady}, true},
      {"saveas p.txt", {'O', 'a'}, {" Failure saving transcript. Try again.", notReady}, true},
      {"type p.txt", {}, {"<5>\x04: Access denied", "<24>\x04: Trouble opening file"}, false},
      {"y = pf(1)", {}, {"<5>\x04: Access denied", "<30>\x04: Trouble opening file", "Trouble loading .m file"}, false},
  };
  ::alarm(30);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.statement);
    const std::size_t mark = Transcript().size(), shots = screen.shots.size();
    Run(c.statement, c.keys);
    session_test::ExpectInOrder(Since(mark), c.reports);
    EXPECT_EQ(CriticalBoxShown(shots), c.critical);
    EXPECT_FALSE(env::DiaryOpen);
    EXPECT_FALSE(Shown("Listing p.txt", shots));
    ExpectItGoesOn();
  }
  ::alarm(0);
  struct stat st;
  ASSERT_EQ(::lstat("p.txt", &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

// A diary file deleted while the diary is open is not made again without
// its banner: the next write is an append error ("File not found") with
// the disk-problem dialog; cancelling gives the diary up, and no file
// appears. Try again after the file is back appends to it.
TEST_F(SpecialFiles, ADiaryThatVanishedIsAnAppendErrorWithTheDialog) {
  for (bool cancel : {true, false}) {
    SCOPED_TRACE(cancel ? "cancel" : "try again");
    Run("diary d.txt");
    ASSERT_TRUE(env::DiaryOpen);
    Run("before = 1");
    ASSERT_EQ(::unlink("d.txt"), 0);
    Run("gone = 2");
    const std::size_t mark = Transcript().size(), shots = screen.shots.size();
    // DIARY OFF hands the text on. Try again comes after the file is back:
    // it is put back as the dialog's answer is read.
    screen.onKey = [cancel](int key) {
      if (!cancel && key == 'A') std::ofstream("d.txt") << "back\r\n";
    };
    Run("diary off", cancel ? std::vector<int>{KeyEsc, 'x'} : std::vector<int>{'A'});  // 'x': "none open"
    screen.onKey = nullptr;
    EXPECT_FALSE(env::DiaryOpen);
    EXPECT_TRUE(Shown("We have a little problem here. I'm trying to write to", shots));
    EXPECT_TRUE(Shown("DOS reports the following error:  2: File not found", shots));
    if (cancel) {
      EXPECT_NE(Since(mark).find(" Output to diary file is discontinued. "), std::string::npos) << Since(mark);
      EXPECT_FALSE(std::filesystem::exists("d.txt")) << "no diary made again";
    } else {
      const std::string text = session_test::CrLfLines("d.txt");
      EXPECT_EQ(text.find("back"), 0u) << text;
      EXPECT_NE(text.find(" #> gone = 2"), std::string::npos) << text;
      EXPECT_NE(text.find(" closed at  Date/Time: "), std::string::npos) << text;
      std::filesystem::remove("d.txt");
    }
    ExpectItGoesOn();
  }
}

// The editor's save of a hard-linked file fails after the file began to
// change (a write into it fails): the status line says so, a message
// names the file that holds the whole new text, and that file holds it.
TEST_F(SpecialFiles, AnInPlaceSaveThatFailsNamesWhereTheTextIs) {
  std::ofstream("e.txt", std::ios::binary) << "abc\r\n";
  ASSERT_EQ(::link("e.txt", "link.txt"), 0);
  const std::size_t shots = screen.shots.size();
  screen.onKey = [](int key) {
    if (key == KeyAltS) platform::FailNextFileOp(platform::FileOp::Write, ENOSPC, 1);
  };
  Run("edit e.txt", {'z', KeyAltS, ' ', KeyAltX, 'n'});  // a key for the message
  screen.onKey = nullptr;
  platform::DisarmFileFaults();
  EXPECT_TRUE(Shown("Not saved: Disk is full; the file may be cut.", shots));
  std::vector<std::string> kept;
  for (const auto& e : std::filesystem::directory_iterator("."))
    if (e.path().filename().string().find(".qvsave") != std::string::npos) kept.push_back(e.path().string());
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(ReadFile(kept[0]), "zabc\r\n");
  EXPECT_TRUE(Shown("The new text is kept in " + kept[0].substr(2) + " Press a key: ", shots));
  ExpectItGoesOn();
}

}  // namespace
