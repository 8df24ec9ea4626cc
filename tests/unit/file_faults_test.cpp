// Every file fault handled: through the fault seam of the file services, a
// failing open, read, create, append, write, close or rename in each place
// that reads or writes a file (loading a text for TYPE, EDIT or a function
// file; the diary's opening and its writes; SAVEAS; the editor's save)
// leads to its designed report or dialog; the next statement works; and no
// file on disk is left half-written. The critical codes (EROFS 113, EIO
// 116) go through the critical-error box first, answered Abort, Ignore or
// Retry on the headless screen. Everything runs through the real statement
// cycle as typed at the prompt.
#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "session_fixture.h"

namespace {

using platform::FileOp;
using console::KeyAltS;
using console::KeyAltX;
using console::KeyEsc;

const char* const OpName[] = {"create", "open", "read", "write", "append", "rename", "close"};

// One fault: which operation fails with which host error, and the keys that
// answer the pop-ups it brings (the critical-error box first, if any).
struct Fault {
  FileOp op;
  int hostErrno;
  std::vector<int> keys;
};

std::string Describe(const Fault& f) {
  return std::string(OpName[static_cast<int>(f.op)]) + " errno " + std::to_string(f.hostErrno);
}

class FileFaults : public session_test::ScreenSession {
 protected:
  // Runs a statement with a fault armed for it, its answers queued after it.
  void RunWithFault(const std::string& statement, const Fault& f) {
    platform::FailNextFileOp(f.op, f.hostErrno);
    Run(statement, f.keys);
    platform::DisarmFileFaults();
  }
  // The program goes on: a statement after the fault works and shows its
  // value, and every queued answer was used.
  void ExpectItGoesOn() {
    EXPECT_FALSE(screen.KeyWaiting()) << "an answer was not asked for";
    const std::size_t mark = Transcript().size();
    Run("ok = 7");
    const std::string t = Since(mark);
    EXPECT_FALSE(control::ErrorFlag);
    EXPECT_NE(t.find("ok = "), std::string::npos) << t;
    EXPECT_NE(t.find("7.000"), std::string::npos) << t;
  }
  // The names in the directory (hidden ones too): no temporary file stays.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir_)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  bool CriticalBoxShown(std::size_t from) const { return Shown("CRITICAL ERROR!", from); }
};

// A DOS error header and its text as the transcript holds them.
std::string Header(int code, const char* text) { return "<" + std::to_string(code) + ">\x04: " + text; }

// ---- Loading a text ---------------------------------------------------------------

TEST_F(FileFaults, ALoadThatFailsIsReportedAndShowsNothing) {
  const std::string text = "line one\r\nline two\r\n";
  std::ofstream("t.txt", std::ios::binary) << text;
  std::ofstream("f.m") << "function y = f(x)\ny = x + 1;\n";
  struct Case {
    const char* statement;
    Fault fault;
    std::vector<std::string> reports;
    bool critical;
  };
  const std::string disk = Header(116, "              Disk error                     ");
  const Case cases[] = {
      {"type t.txt", {FileOp::Open, EACCES, {}}, {Header(5, "Access denied"), Header(24, "Trouble opening file")}, false},
      {"type t.txt", {FileOp::Open, ENOENT, {}}, {Header(2, "File not found"), "<23>\x04: t.txt not found"}, false},
      {"type t.txt", {FileOp::Read, EIO, {'a'}}, {disk, Header(25, "Trouble opening file")}, true},
      {"type t.txt", {FileOp::Open, EMFILE, {}}, {Header(4, "Too many open files"), Header(24, "Trouble opening file")}, false},
      {"edit t.txt", {FileOp::Read, EIO, {'i'}}, {disk, Header(25, "Trouble opening file")}, true},
      {"edit t.txt",
       {FileOp::Open, EROFS, {'A'}},
       {Header(113, " Disk write protected or improperly inserted "), Header(24, "Trouble opening file")},
       true},
      {"y = f(2)",
       {FileOp::Open, EACCES, {}},
       {Header(5, "Access denied"), Header(30, "Trouble opening file"), Header(35, "Trouble loading .m file")},
       false},
      {"y = f(2)",
       {FileOp::Read, EIO, {'a'}},
       {disk, Header(31, "Trouble opening file"), Header(35, "Trouble loading .m file")},
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.statement) + ": " + Describe(c.fault));
    const std::size_t heap = platform::HeapAllocated();
    const std::size_t mark = Transcript().size(), shots = screen.shots.size();
    RunWithFault(c.statement, c.fault);
    session_test::ExpectInOrder(Since(mark), c.reports);
    EXPECT_EQ(CriticalBoxShown(shots), c.critical);
    EXPECT_FALSE(Shown("Listing t.txt", shots));
    EXPECT_FALSE(Shown("Editing t.txt", shots));
    EXPECT_EQ(platform::HeapAllocated(), heap) << "no buffer is left behind";
    ExpectItGoesOn();
  }
  EXPECT_EQ(ReadFile("t.txt"), text);
}

// Retry in the critical-error box repeats the read: the file is listed as
// if nothing had happened; a close that fails after a complete read loses
// nothing either.
TEST_F(FileFaults, ALoadRetriedOrFailingOnlyAtTheCloseShowsTheFile) {
  std::ofstream("t.txt", std::ios::binary) << "line one\r\nline two\r\n";
  const Fault faults[] = {{FileOp::Read, EIO, {'r', KeyEsc}}, {FileOp::Close, EIO, {'a', KeyEsc}},
                          {FileOp::Close, EACCES, {KeyEsc}}};
  for (const Fault& f : faults) {
    SCOPED_TRACE(Describe(f));
    const std::size_t mark = Transcript().size(), shots = screen.shots.size();
    RunWithFault("type t.txt", f);
    EXPECT_TRUE(Shown("Listing t.txt", shots));
    EXPECT_TRUE(Shown("line two", shots));
    EXPECT_EQ(Since(mark).find("Trouble"), std::string::npos) << Since(mark);
    ExpectItGoesOn();
  }
}

// ---- The editor's save ------------------------------------------------------------

// A save that fails anywhere (the temporary file's creation, a write, its
// close, the rename over the file) names the reason in the status line,
// keeps the text modified (leaving asks "Save text" again) and leaves the
// file on disk byte for byte as it was, with no temporary file beside it.
TEST_F(FileFaults, AFailedSaveKeepsTheOriginalAndNoTemporaryFile) {
  const std::string original = "keep\r\nthis \x01 text\r\nas it is";
  std::ofstream("e.txt", std::ios::binary) << original;
  const std::vector<std::string> before = Names();
  struct Case {
    Fault fault;
    const char* reason;
  };
  const Case cases[] = {
      {{FileOp::Create, EACCES, {}}, "Access denied"},
      {{FileOp::Create, EMFILE, {}}, "Too many open files"},
      {{FileOp::Create, EROFS, {'a'}}, "Disk write protected or improperly inserted"},
      {{FileOp::Write, ENOSPC, {}}, "Disk is full"},
      {{FileOp::Write, EIO, {'i'}}, "Disk error"},
      {{FileOp::Close, EIO, {'A'}}, "Disk error"},
      {{FileOp::Close, ENOSPC, {}}, "Disk is full"},
      {{FileOp::Rename, EACCES, {}}, "Access denied"},
      {{FileOp::Rename, EIO, {'I'}}, "Disk error"},
      {{FileOp::Rename, ENXIO, {'a'}}, "Drive not ready"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Describe(c.fault));
    const std::size_t shots = screen.shots.size();
    // Type a character, save (fails), leave: "Save text" is asked; no.
    Fault f = c.fault;
    f.keys.insert(f.keys.begin(), {'z', KeyAltS});
    f.keys.insert(f.keys.end(), {KeyAltX, 'n'});
    // The fault is armed as the key that saves is taken (loading the file
    // has closed it before).
    screen.onKey = [&f](int key) {
      if (key == KeyAltS) platform::FailNextFileOp(f.op, f.hostErrno);
    };
    Run("edit e.txt", f.keys);
    screen.onKey = nullptr;
    platform::DisarmFileFaults();
    EXPECT_TRUE(Shown("Editing e.txt", shots));
    EXPECT_TRUE(Shown(std::string("Not saved: ") + c.reason, shots));
    EXPECT_EQ(CriticalBoxShown(shots), c.fault.keys.size() == 1);
    EXPECT_TRUE(Shown("Save text?  (Y/N) ", shots));
    EXPECT_EQ(ReadFile("e.txt"), original) << "the file on disk stays byte for byte";
    EXPECT_EQ(Names(), before) << "no temporary file is left behind";
    ExpectItGoesOn();
  }
}

// Retry in the critical-error box during a save: the save goes through.
TEST_F(FileFaults, ASaveRetriedAfterACriticalErrorIsSaved) {
  std::ofstream("e.txt", std::ios::binary) << "abc\r\n";
  const std::vector<std::string> before = Names();
  std::string want = "abc\r\n";
  for (FileOp op : {FileOp::Create, FileOp::Write, FileOp::Close, FileOp::Rename}) {
    SCOPED_TRACE(OpName[static_cast<int>(op)]);
    want = "z" + want;
    const std::size_t shots = screen.shots.size();
    screen.onKey = [op](int key) {
      if (key == KeyAltS) platform::FailNextFileOp(op, EIO);
    };
    Run("edit e.txt", {'z', KeyAltS, 'r', KeyAltX});  // saved: leaving asks nothing
    screen.onKey = nullptr;
    EXPECT_TRUE(CriticalBoxShown(shots));
    EXPECT_FALSE(Shown("Not saved", shots));
    EXPECT_EQ(ReadFile("e.txt"), want);
    EXPECT_EQ(Names(), before);
    ExpectItGoesOn();
  }
}

// ---- SAVEAS ---------------------------------------------------------------------------

// A failed SAVEAS says so with the DOS error and writes no saved banner; a
// file it was to be appended to or to be overwritten stays as it was, byte
// for byte, and a new name is left without a file.
TEST_F(FileFaults, AFailedSaveasIsReportedAndLeavesNoHalfFile) {
  const std::string old = "an older transcript\r\n";
  struct Case {
    bool exists;      // s.txt exists: the question is answered first
    int choice;       // 'A' append, 'O' overwrite
    Fault fault;
    int code;
  };
  const Case cases[] = {
      {false, 0, {FileOp::Create, EACCES, {}}, 5},
      {false, 0, {FileOp::Create, EROFS, {'a'}}, 113},
      {false, 0, {FileOp::Write, ENOSPC, {}}, 112},
      {false, 0, {FileOp::Write, EIO, {'i'}}, 116},
      {false, 0, {FileOp::Close, EIO, {'a'}}, 116},
      {true, 'A', {FileOp::Append, ENOSPC, {}}, 112},
      {true, 'A', {FileOp::Append, EIO, {'a'}}, 116},
      {true, 'A', {FileOp::Write, ENOSPC, {}}, 112},
      {true, 'A', {FileOp::Close, EIO, {'i'}}, 116},
      {true, 'O', {FileOp::Create, EACCES, {}}, 5},
      {true, 'O', {FileOp::Write, ENOSPC, {}}, 112},
      {true, 'O', {FileOp::Close, ENOSPC, {}}, 112},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Describe(c.fault) + (c.exists ? std::string(" on an existing file, ") + char(c.choice) : ""));
    std::filesystem::remove("s.txt");
    if (c.exists) std::ofstream("s.txt", std::ios::binary) << old;
    Output("text to save");
    Fault f = c.fault;
    if (c.exists) f.keys.insert(f.keys.begin(), c.choice);
    const std::size_t mark = Transcript().size(), shots = screen.shots.size();
    RunWithFault("saveas s.txt", f);
    const std::string t = Since(mark);
    const std::size_t failure = t.find(" Failure saving transcript. Try again.");
    EXPECT_NE(failure, std::string::npos) << t;
    EXPECT_NE(t.find("<" + std::to_string(c.code) + ">\x04: ", failure), std::string::npos) << t;
    EXPECT_EQ(t.find("Transcript to here saved on"), std::string::npos) << t;
    EXPECT_EQ(CriticalBoxShown(shots), c.fault.keys.size() == 1);
    // Appended to or written anew: the old file byte for byte, and on a
    // new name no file at all.
    EXPECT_EQ(ReadFile("s.txt"), c.exists ? old : "") << "the file stays as it was";
    EXPECT_EQ(std::filesystem::exists("s.txt"), c.exists);
    for (const std::string& name : Names())
      EXPECT_EQ(name.find(".qvsave"), std::string::npos) << "no temporary file is left behind";
    ExpectItGoesOn();
  }
  // And with the fault gone, the same command saves.
  std::filesystem::remove("s.txt");
  Run("saveas s.txt");
  EXPECT_NE(ReadFile("s.txt").find("Transcript to here saved on s.txt"), std::string::npos);
  // Only the banner's append to the end of the file failing: the transcript
  // is saved and says so; the file goes without the banner.
  std::filesystem::remove("s.txt");
  const std::size_t mark = Transcript().size();
  RunWithFault("saveas s.txt", {FileOp::Append, EACCES, {}});
  EXPECT_NE(Since(mark).find("Transcript to here saved on s.txt"), std::string::npos);
  EXPECT_EQ(Since(mark).find("Failure saving"), std::string::npos);
  const std::string saved = ReadFile("s.txt");
  EXPECT_NE(saved.find(" #> saveas s.txt"), std::string::npos) << saved;
  EXPECT_EQ(saved.rfind("Transcript to here saved on s.txt"), saved.find("Transcript to here saved on s.txt"))
      << "only the earlier save's banner";
  ExpectItGoesOn();
}

// ---- The diary ------------------------------------------------------------------------

// A diary that cannot be opened, created or appended to opens no diary and
// says so; an existing diary file stays as it was.
TEST_F(FileFaults, ADiaryThatCannotBeOpenedOpensNone) {
  const std::string old = "an older diary\r\n";
  struct Case {
    bool exists;  // d.txt exists: Append is chosen
    Fault fault;
  };
  const Case cases[] = {
      {false, {FileOp::Create, EACCES, {}}},   {false, {FileOp::Create, EROFS, {'a'}}},
      {false, {FileOp::Create, ENOSPC, {}}},   {false, {FileOp::Close, EIO, {'i'}}},
      {true, {FileOp::Append, EACCES, {}}},    {true, {FileOp::Append, EIO, {'a'}}},
      {true, {FileOp::Close, EACCES, {}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Describe(c.fault));
    std::filesystem::remove("d.txt");
    if (c.exists) std::ofstream("d.txt", std::ios::binary) << old;
    Fault f = c.fault;
    if (c.exists) f.keys.insert(f.keys.begin(), 'A');
    const std::size_t mark = Transcript().size(), shots = screen.shots.size();
    RunWithFault("diary d.txt", f);
    EXPECT_FALSE(env::DiaryOpen);
    EXPECT_NE(Since(mark).find("Trouble opening file. (Illegal path name?) No diary Opened."), std::string::npos)
        << Since(mark);
    EXPECT_EQ(CriticalBoxShown(shots), c.fault.keys.size() == 1);
    if (c.exists) {
      EXPECT_EQ(ReadFile("d.txt"), old);
    }
    ExpectItGoesOn();
  }
  // Retry in the box opens it.
  std::filesystem::remove("d.txt");
  RunWithFault("diary d.txt", {FileOp::Create, EIO, {'r'}});
  EXPECT_TRUE(env::DiaryOpen);
  Run("diary off");
}

// A diary write that fails (the append, a write, the close after a
// complete write) brings the disk-problem dialog with the error, after the
// critical-error box for the critical codes. Try again puts the text in
// the file once; cancelling gives the diary up with the DOS error and the
// banner, and the diary file keeps what it had.
TEST_F(FileFaults, ADiaryWriteThatFailsIsTriedAgainOrGivenUp) {
  struct Case {
    Fault fault;
    const char* dialogText;
    int code;
  };
  const Case cases[] = {
      {{FileOp::Append, ENOSPC, {}}, "The disk is full. Here's what we can do:", 112},
      {{FileOp::Append, EACCES, {}}, "DOS reports the following error:  5: Access denied", 5},
      {{FileOp::Append, EROFS, {'a'}}, "DOS reports the following error: 113:", 113},
      {{FileOp::Write, EACCES, {}}, "DOS reports the following error:  5: Access denied", 5},
      {{FileOp::Write, EIO, {'i'}}, "DOS reports the following error: 116:", 116},
      {{FileOp::Close, EACCES, {}}, "DOS reports the following error:  5: Access denied", 5},
      {{FileOp::Close, EIO, {'a'}}, "DOS reports the following error: 116:", 116},
  };
  for (const Case& c : cases) {
    for (bool tryAgain : {true, false}) {
      SCOPED_TRACE(Describe(c.fault) + (tryAgain ? ", try again" : ", cancel"));
      std::filesystem::remove("d.txt");
      Run("diary d.txt");
      ASSERT_TRUE(env::DiaryOpen);
      Run("kept = 1:60");  // a line longer than a block: the file has a block of it
      Run("kept = 5");
      const std::string opened = ReadFile("d.txt");
      ASSERT_GE(opened.size(), 512u);
      Fault f = c.fault;
      // [A] after a full disk is a new diskette: the same name is opened
      // anew, and the file exists, so the question comes (Append).
      if (tryAgain) {
        f.keys.push_back('a');
        if (c.code == 112) f.keys.push_back('A');
      } else {
        f.keys.insert(f.keys.end(), {KeyEsc, 'x'});  // cancel; then "none open" wants a key
      }
      const std::size_t mark = Transcript().size(), shots = screen.shots.size();
      RunWithFault("diary off", f);
      EXPECT_FALSE(env::DiaryOpen);
      EXPECT_TRUE(Shown("We have a little problem here. I'm trying to write to", shots));
      EXPECT_TRUE(Shown(c.dialogText, shots)) << screen.shots.back();
      EXPECT_EQ(CriticalBoxShown(shots), c.fault.keys.size() == 1);
      const std::string t = Since(mark);
      const std::string text = session_test::CrLfLines("d.txt");
      if (tryAgain) {
        EXPECT_EQ(t.find("discontinued"), std::string::npos) << t;
        const std::size_t at = text.find(" #> kept = 5");
        EXPECT_NE(at, std::string::npos) << text;
        EXPECT_EQ(text.rfind(" #> kept = 5"), at) << "the text reached the file once\n" << text;
        EXPECT_NE(text.find(" closed at  Date/Time: "), std::string::npos) << text;
      } else {
        EXPECT_NE(t.find("<" + std::to_string(c.code) + ">\x04: "), std::string::npos) << t;
        EXPECT_NE(t.find(std::string(20, '@') + " Output to diary file is discontinued. "), std::string::npos) << t;
        EXPECT_TRUE(Shown("Can't close diary; none currently open.", shots));
        EXPECT_EQ(ReadFile("d.txt"), opened) << "no part of the failed write stays in the file";
      }
      ExpectItGoesOn();
    }
  }
}

// Retry in the critical-error box during a diary write: no disk-problem
// dialog, and the text reaches the file once.
TEST_F(FileFaults, ADiaryWriteRetriedInTheCriticalBoxGoesThrough) {
  for (FileOp op : {FileOp::Append, FileOp::Write, FileOp::Close}) {
    SCOPED_TRACE(OpName[static_cast<int>(op)]);
    std::filesystem::remove("d.txt");
    Run("diary d.txt");
    Run("kept = 5");
    const std::size_t shots = screen.shots.size();
    RunWithFault("diary off", {op, EIO, {'r'}});
    EXPECT_TRUE(CriticalBoxShown(shots));
    EXPECT_FALSE(Shown("We have a little problem here.", shots));
    const std::string text = session_test::CrLfLines("d.txt");
    const std::size_t at = text.find(" #> kept = 5");
    EXPECT_NE(at, std::string::npos) << text;
    EXPECT_EQ(text.rfind(" #> kept = 5"), at) << text;
    EXPECT_NE(text.find(" closed at  Date/Time: "), std::string::npos) << text;
    ExpectItGoesOn();
  }
}

// A diary write that fails in the middle of a statement's output (a block
// handed on while the transcript grows) and is cancelled: the diary is
// given up there and then, the statement's output goes on around the
// report with every value in order, and the diary file keeps the blocks
// written before.
TEST_F(FileFaults, ADiaryGivenUpAmidOutputLosesNoTranscriptText) {
  Run("diary d.txt");
  Run("kept = 1:60");  // a block reaches the file
  const std::string before = session_test::CrLfLines("d.txt");
  ASSERT_GE(ReadFile("d.txt").size(), 512u);
  const std::size_t from = Transcript().size();
  RunWithFault("for k = 1:300, k, end", {FileOp::Append, ENOSPC, {KeyEsc}});  // cancel at the dialog
  EXPECT_FALSE(env::DiaryOpen);
  EXPECT_TRUE(Shown("The disk is full. Here's what we can do:"));
  const std::string t = Since(from);
  const std::size_t banner = t.find(std::string(20, '@') + " Output to diary file is discontinued. ");
  ASSERT_NE(banner, std::string::npos) << t;
  EXPECT_EQ(t.find(" Output to diary file is discontinued. ", banner + 60), std::string::npos);
  EXPECT_NE(t.find(Header(112, "Disk is full")), std::string::npos);
  std::size_t at = 0;
  for (int k = 1; k <= 300; ++k) {
    const std::string value = " " + std::to_string(k) + ".000     ]\x06";
    at = t.find(value, at);
    ASSERT_NE(at, std::string::npos) << "value " << k << " is missing\n" << t;
  }
  // The file keeps what it had, which is the transcript's text.
  EXPECT_EQ(session_test::CrLfLines("d.txt"), before);
  std::string filtered;
  for (char ch : Transcript()) {
    const unsigned char u = static_cast<unsigned char>(ch);
    filtered += (u == '\n' || (u >= 32 && u <= 126)) ? ch : ' ';
  }
  EXPECT_NE(filtered.find(before), std::string::npos);
  ExpectItGoesOn();
}

}  // namespace
