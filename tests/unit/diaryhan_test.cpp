// The diary: opening with its default names and the Append/OverWrite
// question, the banners and their marks, closing, the disk-space warnings
// in their order, and the recovery after a failed write (try again, a new
// file, giving up), which never loses transcript text.
#include <cerrno>
#include <cstring>

#include "snapshot_fixture.h"

namespace {

using snapshot_test::SnapshotTest;

class Diary : public SnapshotTest {
 protected:
  std::string Here(const char* name) const { return (dir_ / name).string(); }
  // The diary file's text with each CR LF read as LF; fails when a line
  // feed comes without its carriage return.
  // The line of `text` that holds `what`, with its time stamp read as
  // 00-00-00 00:00:00, against the banner the mark rule makes of `line`.
  static void ExpectBanner(const std::string& text, const std::string& line, const char* mark) {
    char want[82];
    env::BannerLine(line.c_str(), mark, want, 81);
    const std::string w(want);
    const std::string probe = line.substr(0, 30);
    for (std::size_t at = text.find(probe); at != std::string::npos; at = text.find(probe, at + 1)) {
      const std::size_t start = text.rfind('\n', at) + 1, end = text.find('\n', at);
      // Each line starts with its kind byte (a blank).
      std::string got = text.substr(start + 1, end - start - 1);
      const std::size_t stampAt = got.find("Date/Time: ");
      for (std::size_t i = stampAt; stampAt != std::string::npos && i < got.size(); ++i)
        if (got[i] >= '0' && got[i] <= '9') got[i] = '0';
      if (got == w) return;
    }
    ADD_FAILURE() << "no banner\n" << w << "\nin\n" << text;
  }
  static std::string Lines(const std::string& file) {
    std::string s, raw = ReadFile(file);
    for (std::size_t i = 0; i < raw.size(); ++i) {
      if (raw[i] == '\n') {
        EXPECT_TRUE(i > 0 && raw[i - 1] == '\r') << "bare line feed at " << i;
      }
      if (raw[i] != '\r') s += raw[i];
    }
    return s;
  }
};

TEST(DiaryBanner, MarksUntilSeventySixAndCutAtEightyOne) {
  struct Case {
    std::string line;
    const char* mark;
    std::string want;
  };
  const std::string d = " Output to diary file is discontinued. ";
  const Case cases[] = {
      {d, "@@", std::string(20, '@') + d + std::string(20, '@')},
      {std::string(75, 'x'), "**", "**" + std::string(75, 'x') + "**"},
      {std::string(76, 'x'), "**", std::string(76, 'x')},
      {std::string(90, 'x'), "**", std::string(81, 'x')},
      {"(Type   DIARY OFF   to close the diary.)", "  ",
       std::string(18, ' ') + "(Type   DIARY OFF   to close the diary.)" + std::string(18, ' ')},
      {"", "--", std::string(76, '-')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    char out[82];
    env::BannerLine(c.line.c_str(), c.mark, out, 81);
    EXPECT_EQ(out, c.want);
  }
}

TEST_F(Diary, DefaultNamesAndTheOpenedBanner) {
  std::filesystem::create_directory(dir_ / "sub");
  struct Case {
    const char* name;
    std::string file;
  };
  const Case cases[] = {{"", Here("DIARY.")},
                        {" c : ", Here("DIARY.")},  // a drive alone
                        {"sub\\", Here("sub/DIARY.")},
                        {"sub/", Here("sub/DIARY.")},
                        {" my log.txt ", Here("mylog.txt")}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    env::OpenDiary(c.name);
    ASSERT_TRUE(env::DiaryOpen);
    EXPECT_EQ(env::DiaryName.c_str(), c.file);
    env::CloseDiary(false);
    EXPECT_FALSE(env::DiaryOpen);
    const std::string text = Lines(c.file);
    ExpectBanner(text, " Diary file: " + c.file + " opened at  Date/Time: 00-00-00 00:00:00", "**");
    ExpectBanner(text, "(Type   DIARY OFF   to close the diary.)", "  ");
    ExpectBanner(text, " Diary file: " + c.file + " closed at  Date/Time: 00-00-00 00:00:00", "**");
    std::filesystem::remove(c.file);
  }
}

TEST_F(Diary, AnExistingDiaryIsAppendedToOverwrittenOrLeftAlone) {
  std::ofstream(dir_ / "old.txt") << "OLD\r\n";
  Keys({'a'});  // Append, chosen by its letter
  env::OpenDiary("old.txt");
  ASSERT_TRUE(env::DiaryOpen);
  EXPECT_TRUE(Shown("already exists. What to do?"));
  EXPECT_TRUE(Shown("[A]ppend to " + Here("old.txt")));
  env::CloseDiary(false);
  std::string text = Lines(Here("old.txt"));
  EXPECT_EQ(text.substr(0, 4), "OLD\n");
  ExpectBanner(text, " Diary file: " + Here("old.txt") + " reopened at  Date/Time: 00-00-00 00:00:00", "**");

  Keys({console::KeyDown, console::KeyEnter});  // OverWrite, chosen by moving to it
  env::OpenDiary("old.txt");
  ASSERT_TRUE(env::DiaryOpen);
  env::CloseDiary(false);
  text = Lines(Here("old.txt"));
  EXPECT_EQ(text.find("OLD"), std::string::npos);
  ExpectBanner(text, " Diary file: " + Here("old.txt") + " opened at  Date/Time: 00-00-00 00:00:00", "**");

  const std::string before = ReadFile(Here("old.txt"));
  Keys({console::KeyEsc});
  env::OpenDiary("old.txt");
  EXPECT_FALSE(env::DiaryOpen);
  EXPECT_EQ(ReadFile(Here("old.txt")), before);
  EXPECT_NE(Transcript().find("Request to open diary is cancelled."), std::string::npos);
}

TEST_F(Diary, OneDiaryAtATimeAndClosingNone) {
  env::OpenDiary("one.txt");
  ASSERT_TRUE(env::DiaryOpen);
  Keys({'x'});
  env::OpenDiary("two.txt");
  EXPECT_TRUE(Shown("Diary already open. Cannot open two! Press a key:"));
  EXPECT_STREQ(env::DiaryName.c_str(), Here("one.txt").c_str());
  EXPECT_FALSE(std::filesystem::exists(dir_ / "two.txt"));
  env::CloseDiary(false);

  std::size_t mark = screen.shots.size();
  Keys({'x'});
  env::CloseDiary(false);
  EXPECT_TRUE(Shown("Can't close diary; none currently open. Press a key:", mark));
  mark = screen.shots.size();
  env::CloseDiary(true);  // leaving the program: nothing to say
  EXPECT_EQ(screen.shots.size(), mark);
}

TEST_F(Diary, AFileThatCannotBeMadeOpensNoDiary) {
  // A full path beyond the host's limit, and a name longer than a
  // directory entry takes.
  const std::string tooLong(control::HostPathMax, 'n'), entryTooLong(300, 'n');
  for (const std::string& name : {std::string("nodir/x.txt"), tooLong, entryTooLong}) {
    SCOPED_TRACE(name.size());
    env::OpenDiary(name.c_str());
    EXPECT_FALSE(env::DiaryOpen);
    EXPECT_NE(Transcript().find("Trouble opening file. (Illegal path name?) No diary Opened."), std::string::npos);
  }
  // Refused rather than cut to another file's name.
  for (const auto& entry : std::filesystem::directory_iterator(dir_))
    EXPECT_NE(entry.path().filename().string()[0], 'n') << entry.path();
}

// The warnings come one per check, in order: 900 bytes free warns of 5000
// at opening and at the first write, of 2000 at the second, and says the
// disk is empty at the third and every later write; 1500 never does.
TEST_F(Diary, SpaceWarningsInTheirOrder) {
  const char* w5000 = "WARNING: less than 5000 bytes left on diary diskette. Press a key:";
  const char* w2000 = "WARNING: LESS THAN 2000 BYTES LEFT ON DIARY DISKETTE. PRESS A KEY:";
  const char* empty = "DIARY DISK EMPTY. CLOSE DIARY NOW. PRESS A KEY: ";
  struct Case {
    long long freeBytes;
    const char* atOpen;
    const char* atWrite[4];
  };
  const Case cases[] = {{900, w5000, {w5000, w2000, empty, empty}},
                        {1500, w5000, {w5000, w2000, nullptr, nullptr}},
                        {4000, w5000, {w5000, nullptr, nullptr, nullptr}},
                        {100000, nullptr, {nullptr, nullptr, nullptr, nullptr}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.freeBytes);
    platform::SetFreeSpaceForTests(c.freeBytes);
    std::size_t mark = screen.shots.size();
    env::OpenDiary("space.txt");
    ASSERT_TRUE(env::DiaryOpen);
    EXPECT_EQ(screen.shots.size() - mark, c.atOpen ? 1u : 0u);
    if (c.atOpen) {
      EXPECT_TRUE(Shown(c.atOpen, mark));
    }
    for (const char* want : c.atWrite) {
      mark = screen.shots.size();
      env::WriteDiary("text\r\n", 0, 6);
      ASSERT_EQ(screen.shots.size() - mark, want ? 1u : 0u);
      if (want) {
        EXPECT_TRUE(Shown(want, mark));
      }
    }
    platform::SetFreeSpaceForTests(100000);
    env::CloseDiary(false);
    std::filesystem::remove(dir_ / "space.txt");
  }
}

// The file holds the transcript's text from the opening on, filtered, in
// order and once, up to the closing banner; the 512-byte blocks handed
// while it grows and the rest handed at closing join without a seam.
TEST_F(Diary, TheFileHoldsTheTranscriptFromOpeningToClosing) {
  Output("before the diary");
  const int from = console::Editor().btx;
  env::OpenDiary("t.txt");
  for (int i = 0; i < 300; ++i) Output(("line " + std::to_string(i) + " \x01\x7f").c_str());
  env::CloseDiary(false);
  std::string want;
  const console::EditorState& e = console::Editor();
  for (int p = from; p < e.btx; ++p) {
    unsigned char ch = static_cast<unsigned char>(e.text[p]);
    if (ch == '\r') continue;
    want += (ch == '\n' || (ch >= 32 && ch <= 126)) ? static_cast<char>(ch) : ' ';
  }
  const std::string text = Lines(Here("t.txt"));
  ASSERT_GT(text.size(), 300u * 12);
  EXPECT_EQ(want.substr(0, text.size()), text);
  const std::size_t closed = text.find(" closed at  Date/Time: ");
  ASSERT_NE(closed, std::string::npos);
  EXPECT_EQ(text.find('\n', closed), text.size() - 2);  // the banner's line, then the next line's kind byte
}

// ---- A write that fails -----------------------------------------------------

// A diary on /dev/full: every write fails with "disk full".
TEST_F(Diary, DevFullGoesThroughTheDialogAndIsGivenUp) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  Keys({'A'});  // /dev/full exists: Append
  env::OpenDiary("/dev/full");
  ASSERT_TRUE(env::DiaryOpen);
  Output("kept in the transcript");
  std::size_t mark = screen.shots.size();
  Keys({console::KeyEsc});
  console::FlushDiary();
  EXPECT_TRUE(Shown("We have a little problem here. I'm trying to write to", mark));
  EXPECT_TRUE(Shown("the disk file /dev/full", mark));
  EXPECT_TRUE(Shown("The disk is full. Here's what we can do:", mark));
  EXPECT_TRUE(Shown("Your choice ([A], [N], or [Esc]):", mark));
  EXPECT_FALSE(env::DiaryOpen);
  const std::string t = Transcript();
  EXPECT_NE(t.find("kept in the transcript"), std::string::npos);
  EXPECT_NE(t.find("<112>"), std::string::npos) << t;
  EXPECT_NE(t.find("Disk is full"), std::string::npos);
  EXPECT_NE(t.find(std::string(20, '@') + " Output to diary file is discontinued. " + std::string(20, '@')),
            std::string::npos)
      << t;
  // Nothing more is tried.
  mark = screen.shots.size();
  Output("after");
  console::FlushDiary();
  EXPECT_EQ(screen.shots.size(), mark);
}

// On a full disk [A] means a new diskette: the same name is opened anew
// (here it exists, so the Append/OverWrite question comes).
TEST_F(Diary, DiskFullTryAgainOpensTheSameNameAnew) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  Keys({'A'});
  env::OpenDiary("/dev/full");
  Output("text");
  std::size_t mark = screen.shots.size();
  Keys({'a', 'O', console::KeyEsc});  // try again, OverWrite, then give up
  console::FlushDiary();
  EXPECT_TRUE(Shown("already exists. What to do?", mark));
  EXPECT_EQ(TimesShown("We have a little problem here.", mark), 2);  // before and after reopening
  EXPECT_FALSE(env::DiaryOpen);
}

// Writes failing through the seam: try again succeeds; the text reaches
// the file once, nothing lost or repeated.
TEST_F(Diary, TryAgainWritesTheTextOnce) {
  env::OpenDiary("seam.txt");
  console::FlushDiary();
  Output("first line");
  platform::FailNextFileOp(platform::FileOp::Write, EACCES);
  std::size_t mark = screen.shots.size();
  Keys({'z', 'a'});  // a wrong key, then try again
  console::FlushDiary();
  EXPECT_TRUE(Shown("DOS reports the following error:  5: Access denied", mark));
  EXPECT_TRUE(Shown("(Look it up in your DOS manual if you need more details.)", mark));
  EXPECT_TRUE(Shown("Press  A, N, or Esc: ", mark));
  ASSERT_TRUE(env::DiaryOpen);
  env::CloseDiary(false);
  const std::string text = Lines(Here("seam.txt"));
  EXPECT_NE(text.find(" first line\n"), std::string::npos) << text;
  EXPECT_EQ(text.find(" first line\n"), text.rfind(" first line\n"));
}

// [N] and a name: the diary goes on in the new file with the text that
// failed; a name that cannot be opened leads to the cannot-open dialog.
TEST_F(Diary, NewFileCarriesOn) {
  env::OpenDiary("seam.txt");
  console::FlushDiary();
  Output("moved line");
  platform::FailNextFileOp(platform::FileOp::Append, ENOSPC);
  std::size_t mark = screen.shots.size();
  Keys({'n'});
  Type("nodir/bad.txt");
  Keys({console::KeyEnter});
  Type("good.txt");  // at the cannot-open dialog: the first key replaces the name
  Keys({console::KeyEnter});
  console::FlushDiary();
  EXPECT_TRUE(Shown("Choose a file name:", mark));
  // Six lines in five rows: the first has scrolled away; the name stands in
  // the field (as far as the window shows it).
  EXPECT_TRUE(Shown("Maybe this is an illegal path name.", mark));
  EXPECT_TRUE(Shown("New diary file name (or [Esc]): " + Here("nodir/bad.txt").substr(0, 25), mark));
  ASSERT_TRUE(env::DiaryOpen);
  EXPECT_STREQ(env::DiaryName.c_str(), Here("good.txt").c_str());
  Output("next line");
  env::CloseDiary(false);
  const std::string text = Lines(Here("good.txt"));
  EXPECT_NE(text.find(" moved line\n"), std::string::npos) << text;
  EXPECT_NE(text.find(" next line\n"), std::string::npos) << text;
  EXPECT_EQ(Lines(Here("seam.txt")).find("moved line"), std::string::npos);
}

// A block that fails while output grows: the dialog's answer moves the
// diary to a new file, and the two files together hold the transcript from
// the opening on, in order, each piece once.
TEST_F(Diary, AFailureAmidOutputLosesAndRepeatsNothing) {
  const int from = console::Editor().btx;
  env::OpenDiary("one.txt");
  for (int i = 0; i < 400; ++i) {
    if (i == 150) {
      platform::FailNextFileOp(platform::FileOp::Append, ENOSPC);
      Keys({'n'});
      Type("two.txt");
      Keys({console::KeyEnter});
    }
    Output(("output line " + std::to_string(i)).c_str());
  }
  env::CloseDiary(false);
  EXPECT_FALSE(screen.KeyWaiting());
  std::string want;
  const console::EditorState& e = console::Editor();
  for (int p = from; p < e.btx; ++p) {
    unsigned char ch = static_cast<unsigned char>(e.text[p]);
    if (ch != '\r') want += (ch == '\n' || (ch >= 32 && ch <= 126)) ? static_cast<char>(ch) : ' ';
  }
  const std::string both = Lines(Here("one.txt")) + Lines(Here("two.txt"));
  EXPECT_GT(Lines(Here("one.txt")).size(), 1000u);
  EXPECT_GT(Lines(Here("two.txt")).size(), 1000u);
  EXPECT_TRUE(want.compare(0, both.size(), both) == 0) << "the two files are not the transcript's text";
  EXPECT_NE(both.find(" closed at  Date/Time: "), std::string::npos);
}

TEST_F(Diary, EscAtTheCannotOpenDialogGivesTheDiaryUp) {
  env::OpenDiary("seam.txt");
  console::FlushDiary();
  Output("stays here");
  platform::FailNextFileOp(platform::FileOp::Write, EACCES);
  Keys({'N'});
  Type("nodir/x");
  Keys({console::KeyEnter, console::KeyEsc});
  console::FlushDiary();
  EXPECT_FALSE(env::DiaryOpen);
  const std::string t = Transcript();
  EXPECT_NE(t.find("stays here"), std::string::npos);
  EXPECT_NE(t.find("<5>"), std::string::npos) << t;
  EXPECT_NE(t.find(" Output to diary file is discontinued. "), std::string::npos);
}

}  // namespace
