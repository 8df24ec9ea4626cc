// The transcript kept between sessions of the full-screen program: which
// files count as the program's, the tail kept, whole sessions that save it
// and the next that places it above its first prompt (F3 on it, the diary,
// the discard rule, the heap), line mode, and the safe write of the file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "console/user.h"
#include "env/lastsession.h"
#include "session_fixture.h"

namespace {

namespace fs = std::filesystem;
using env::KeptCheck;

// One statement line, its blank line and a line of normal output, as the
// transcript stores them.
const std::string Statement = "\1#>\7x = 1\r\n\r\n\3x = \r\n";

TEST(KeptText, OnlyTheProgramsOwnFilesCount) {
  struct Case {
    const char* what;
    std::string data;
    KeptCheck expected;
  };
  const Case cases[] = {
      {"empty", "", KeptCheck::Empty},
      {"statement and output", Statement, KeptCheck::Good},
      {"a displayed matrix", "\3x =\r\n\5[ 1.0 2.0\r\n   3.0 4.0 ]\6\r\n", KeptCheck::Good},
      {"an error header", "\2<2>\4: File not found\r\n", KeptCheck::Good},
      {"first line without a kind", " x = 1\r\n", KeptCheck::Foreign},
      {"first line a matrix row", "\5[ 1 ]\6\r\n", KeptCheck::Foreign},
      {"last line cut", "\1#>\7x = 1", KeptCheck::Foreign},
      {"a NUL", std::string("\3a\0b\r\n", 6), KeptCheck::Foreign},
      {"a tab", "\3a\tb\r\n", KeptCheck::Foreign},
      {"DEL", "\3a\177\r\n", KeptCheck::Foreign},
      {"a byte above 127", "\3caf\xc3\xa9\r\n", KeptCheck::Foreign},
      {"a carriage return inside a line", "\3a\rb\r\n", KeptCheck::Foreign},
      {"at the cap and its slack", "\3" + std::string(env::KeptCap + env::KeptSlack - 2, 'a') + "\n",
       KeptCheck::Good},
      {"one byte more", "\3" + std::string(env::KeptCap + env::KeptSlack - 1, 'a') + "\n",
       KeptCheck::Foreign},
  };
  for (const Case& c : cases)
    EXPECT_EQ(env::CheckKeptText(c.data.data(), c.data.size()), c.expected) << c.what;
}

TEST(KeptText, TailStartsAtALineOfAKindAndHoldsOnlyTranscriptBytes) {
  // A matrix's later rows and a continued statement have no kind of their
  // own: the tail starts at the next line that has one.
  const std::string text = "\3a\r\n\5[ 1\r\n 2 ]\6\r\n\1#>\7x = [1\r\n2]\r\n\3y\r\n";
  struct Case {
    std::size_t cap;
    std::string expected;
  };
  const Case cases[] = {
      {text.size(), text},
      {text.size() - 1, "\1#>\7x = [1\r\n2]\r\n\3y\r\n"},
      {8, "\3y\r\n"},
      {3, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(env::KeptTail(text.data(), text.size(), c.cap), c.expected) << c.cap;
  // Bytes a kept file may not hold (an echoed script line's tab) become
  // blanks, so that what the program saves it always loads again.
  const std::string echoed = "\1@>\7a\tb\r\n\3\rc\xff\r\n";
  const std::string tail = env::KeptTail(echoed.data(), echoed.size(), 100);
  EXPECT_EQ(tail, "\1@>\7a b\r\n\3 c \r\n");
  EXPECT_EQ(env::CheckKeptText(tail.data(), tail.size()), KeptCheck::Good);
}

TEST(KeptText, PathFollowsTheStateDirectory) {
  const char* oldState = std::getenv("XDG_STATE_HOME");
  const char* oldHome = std::getenv("HOME");
  const std::string savedState = oldState ? oldState : "", savedHome = oldHome ? oldHome : "";
  struct Case {
    const char* state;  // nullptr: unset
    const char* home;
    const char* expected;
  };
  const Case cases[] = {
      {"/s", "/h", "/s/qorveld/transcript"},
      {"", "/h", "/h/.local/state/qorveld/transcript"},
      {"relative/s", "/h", "/h/.local/state/qorveld/transcript"},  // ignored, as the convention asks
      {nullptr, "/h", "/h/.local/state/qorveld/transcript"},
      {nullptr, "relative", ""},
      {nullptr, nullptr, ""},
  };
  for (const Case& c : cases) {
    if (c.state) ::setenv("XDG_STATE_HOME", c.state, 1);
    else ::unsetenv("XDG_STATE_HOME");
    if (c.home) ::setenv("HOME", c.home, 1);
    else ::unsetenv("HOME");
    EXPECT_EQ(env::KeptTranscriptPath(), c.expected) << (c.state ? c.state : "(unset)");
  }
  if (oldState) ::setenv("XDG_STATE_HOME", savedState.c_str(), 1);
  else ::unsetenv("XDG_STATE_HOME");
  if (oldHome) ::setenv("HOME", savedHome.c_str(), 1);
  else ::unsetenv("HOME");
}

// Whole sessions of the full-screen program on the headless screen, as the
// program runs them: keeping started, the console opened, statements until
// the keys end, the tail taken, the console closed, the file saved. The
// state directory and the current directory are temporary.
class KeptSessions : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::DisarmFileFaults();
    oldDir_ = fs::current_path();
    char pattern[] = "/tmp/qv_kept_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    fs::current_path(dir_);
    const char* old = std::getenv("XDG_STATE_HOME");
    hadState_ = old != nullptr;
    if (hadState_) oldState_ = old;
    ::setenv("XDG_STATE_HOME", (dir_ / "state").c_str(), 1);
    kept_ = (dir_ / "state" / "qorveld" / "transcript").string();
  }
  void TearDown() override {
    env::StopKeeping();
    env::DiaryOpen = false;
    env::QuitFlag = false;
    if (hadState_) ::setenv("XDG_STATE_HOME", oldState_.c_str(), 1);
    else ::unsetenv("XDG_STATE_HOME");
    fs::current_path(oldDir_);
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  // Opens a full-screen session (load: not --fresh).
  void Open(bool load, bool lineMode = false) {
    screen_ = std::make_unique<snapshot_test::SnapshotBackend>();
    env::StartKeeping(load);
    control::InitGlobals();
    env::InitDosServices("");
    env::InitCritical();
    ASSERT_TRUE(console::OpenConsole(lineMode, lineMode ? nullptr : screen_.get(), in_, out_));
    char status[platform::ScreenCols + 1];
    platform::ScreenRowText(platform::ScreenRows - 1, 0, platform::ScreenCols - 1, status);
    statusAtOpen_ = status;
    session_test::InitStatementModules();
  }
  // Types the text (statements ended by "\r", Enter) after the keys queued
  // and runs the session until the keys end.
  void Run(const std::string& text) {
    screen_->QueueText(text.c_str());
    screen_->inputEnds = true;
    control::RunSession();
  }
  // Ends the session as the program does.
  void Close(bool saved = true) {
    env::TakeLastSession();
    session_test::ReleaseStatementModules();
    EXPECT_EQ(console::InvariantFailures(), 0);
    console::CloseConsole();
    EXPECT_EQ(env::SaveLastSession(), saved);
    env::QuitFlag = false;
  }
  void Session(const std::string& text, bool load = true) {
    Open(load);
    Run(text);
    Close();
  }
  static std::string Content() {
    const console::EditorState& e = console::Editor();
    return std::string(e.text + e.atx + 1, static_cast<std::size_t>(e.btx - e.atx - 1));
  }
  static std::string Read(const std::string& name) {
    std::ifstream f(name, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  }
  static void Write(const std::string& name, const std::string& data) {
    std::ofstream(name, std::ios::binary) << data;
  }
  bool Shown(const std::string& text) const {
    for (const std::string& shot : screen_->shots)
      if (shot.find(text) != std::string::npos) return true;
    return false;
  }

  fs::path dir_, oldDir_;
  std::string oldState_, kept_, statusAtOpen_;
  bool hadState_ = false;
  std::unique_ptr<snapshot_test::SnapshotBackend> screen_;
  std::FILE* in_ = stdin;
  std::FILE* out_ = stdout;
};

TEST_F(KeptSessions, NextSessionShowsItAboveItsFirstPromptAndF3RecallsItsMatrix) {
  Session("x = [1 2; 3 4]\r");
  const std::string file = Read(kept_);
  ASSERT_NE(file.find("x = [1 2; 3 4]"), std::string::npos);
  EXPECT_EQ(env::CheckKeptText(file.data(), file.size()), KeptCheck::Good);
  struct stat st {};
  ASSERT_EQ(::stat(kept_.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_EQ(::stat((dir_ / "state" / "qorveld").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  Open(true);
  const std::size_t heapWithKept = platform::HeapAllocated();
  // The kept lines come first, then the banner, then a fresh start: the
  // edit boundary and the diary's mark lie after all of it.
  const std::string before = Content();
  ASSERT_EQ(before.compare(0, file.size(), file), 0);
  const std::size_t banner = before.find("-- transcript of the last session --");
  ASSERT_NE(banner, std::string::npos);
  EXPECT_EQ(before.substr(before.find('\r', banner)), "\r\n\3");
  const console::EditorState& e = console::Editor();
  EXPECT_EQ(e.dyx, e.btx - 2);
  EXPECT_EQ(e.edx, e.btx - 1);
  // Up from the start of the kept text to its "x =" line: F3 recalls the
  // matrix, Enter runs it.
  screen_->QueueKey(console::KeyCtrlHome);
  for (int i = 0; i < 3; ++i) screen_->QueueKey(console::KeyDown);
  screen_->QueueKey(console::KeyF3);
  screen_->QueueKey(console::KeyEnter);
  Run("");
  EXPECT_TRUE(Shown("edits matrix x ="));
  const std::string all = Content();
  ASSERT_GT(all.size(), before.size()) << ::testing::PrintToString(before) << "\n" << ::testing::PrintToString(all);
  const std::string after = all.substr(before.size());
  EXPECT_NE(after.find("\1#>\7x = \r\n [        1.000    2.000\r\n          3.000    4.000     ]\r\n"),
            std::string::npos)
      << after;
  EXPECT_NE(after.find("\3x = \r\n\5[        1.000    2.000"), std::string::npos) << after;
  Close();
  // Its own heap is the transcript's block, as a fresh session's.
  Open(false);
  EXPECT_EQ(platform::HeapAllocated(), heapWithKept);
  Close();
}

TEST_F(KeptSessions, FreshLineModeAndTheDiaryHoldNothingOfIt) {
  Session("x = 41\r");
  const std::string file = Read(kept_);

  Open(false);  // --fresh
  EXPECT_EQ(Content(), "\3");
  Run("y = 42\r");
  Close();
  std::string now = Read(kept_);
  EXPECT_EQ(now.find("x = 41"), std::string::npos);  // a fresh session saves its own tail
  Write(kept_, file);

  // A diary opened in the new session starts with what follows it.
  Session("diary d.txt\rz = 43\rdiary off\r");
  const std::string diary = Read("d.txt");
  EXPECT_NE(diary.find("z = 43"), std::string::npos);
  EXPECT_EQ(diary.find("x = 41"), std::string::npos);
  EXPECT_EQ(diary.find("last session"), std::string::npos);

  // Line mode never loads nor saves it: its output is exactly the diary's.
  now = Read(kept_);
  in_ = std::tmpfile();
  out_ = std::tmpfile();
  std::fputs("w = 44\n", in_);
  std::rewind(in_);
  Open(true, true);
  EXPECT_EQ(Content(), "\3");
  control::RunSession();
  Close();
  std::rewind(out_);
  std::string output;
  for (int c; (c = std::getc(out_)) != EOF;) output.push_back(static_cast<char>(c));
  std::fclose(in_);
  std::fclose(out_);
  EXPECT_NE(output.find("w = 44"), std::string::npos) << output;
  EXPECT_EQ(output.find("x = 41"), std::string::npos) << output;
  EXPECT_EQ(output.find("last session"), std::string::npos) << output;
  EXPECT_EQ(Read(kept_), now);
}

TEST_F(KeptSessions, ItIsTheFirstTextDiscardedAndNeverReachesTheDiary) {
  // A kept session of 19000 bytes, numbered statements; then a session
  // whose output runs the transcript full.
  std::string kept;
  for (int i = 0; kept.size() < 19000; ++i) kept += "\1#>\7s = " + std::to_string(i) + "\r\n";
  fs::create_directories(dir_ / "state" / "qorveld");
  Write(kept_, kept);
  Open(true);
  ASSERT_NE(Content().find("s = 0\r"), std::string::npos);
  Run("diary d.txt\rx = ones(30, 40)\rdiary off\r");
  const std::string content = Content();
  EXPECT_EQ(content.compare(0, 34, "\2**** PREVIOUS TEXT DISCARDED ****"), 0);
  EXPECT_EQ(content.find("s = 0\r"), std::string::npos);
  EXPECT_NE(content.find("\1#>\7diary d.txt"), std::string::npos);  // the new session is whole
  const std::string diary = Read("d.txt");
  EXPECT_EQ(diary.find("s = "), std::string::npos);
  EXPECT_NE(diary.find("x = "), std::string::npos);
  Close();
}

TEST_F(KeptSessions, AFileNotTheProgramsIsIgnoredWithANote) {
  fs::create_directories(dir_ / "state" / "qorveld");
  struct Case {
    const char* what;
    std::function<void()> make;
    bool note;
    bool saved = true;  // whether the session's own tail replaces it
  };
  std::vector<Case> cases = {
      {"binary", [&] { Write(kept_, std::string("\3\x01\xfe\x00zz\n", 7)); }, true},
      {"too long", [&] { Write(kept_, "\3" + std::string(40000, 'a') + "\n"); }, true},
      {"a symbolic link", [&] {
         Write((dir_ / "other").string(), Statement);
         fs::create_symlink(dir_ / "other", kept_);
       }, true},
      {"a directory", [&] { fs::create_directory(kept_); }, true, false},
      {"empty", [&] { Write(kept_, ""); }, false},
      {"missing", [] {}, false},
  };
  // Only root can give a file to another user.
  if (::geteuid() == 0)
    cases.push_back({"another user's", [&] {
                       Write(kept_, Statement);
                       ASSERT_EQ(::chown(kept_.c_str(), 65534, 65534), 0);
                     }, true});
  for (const Case& c : cases) {
    std::error_code ec;
    fs::remove_all(kept_, ec);
    c.make();
    Open(true);
    EXPECT_EQ(Content(), "\3") << c.what;
    EXPECT_EQ(statusAtOpen_.find("not a transcript") != std::string::npos, c.note) << c.what;
    Run("");
    Close(c.saved);
    if (c.saved) {
      EXPECT_EQ(Read(kept_), "\3\r\n") << c.what;
    }
  }
}

TEST(KeptFile, WriteReplacesTheWholeFileOwnerOnly) {
  char pattern[] = "/tmp/qv_keptw_XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const fs::path dir = pattern;
  const std::string target = (dir / "t").string();
  const mode_t oldMask = ::umask(0);
  {
    std::ofstream(target) << "old text, longer than the new";
    ::chmod(target.c_str(), 0644);
  }
  EXPECT_EQ(env::WriteKeptFile(target, "new\n", 4), 0);
  ::umask(oldMask);
  std::ifstream f(target);
  std::string s((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  EXPECT_EQ(s, "new\n");
  struct stat st {};
  ASSERT_EQ(::stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // A link at the target is replaced, not written through.
  const std::string other = (dir / "other").string();
  std::ofstream(other) << "theirs";
  fs::remove(target);
  fs::create_symlink(other, target);
  EXPECT_EQ(env::WriteKeptFile(target, "mine\n", 5), 0);
  EXPECT_FALSE(fs::is_symlink(target));
  std::ifstream o(other);
  std::string theirs((std::istreambuf_iterator<char>(o)), std::istreambuf_iterator<char>());
  EXPECT_EQ(theirs, "theirs");
  // A failure is reported and leaves nothing behind.
  EXPECT_EQ(env::WriteKeptFile((dir / "missing" / "t").string(), "x\n", 2), ENOENT);
  int entries = 0;
  for (const auto& entry : fs::directory_iterator(dir)) {
    (void)entry;
    ++entries;
  }
  EXPECT_EQ(entries, 2);  // t and other
  fs::remove_all(dir);
}

}  // namespace
