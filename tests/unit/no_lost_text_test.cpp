// No lost text: a megabyte of output of every kind (matrices, execution and
// syntax errors, the follow-up reports of errors in .m files, DISP, lines
// far wider than the window, out-of-memory errors under a small heap, one
// statement whose output alone is larger than the transcript) runs through
// the real statement cycle in line mode with a diary opened by the first
// statement. The transcript discards its old text again and again on the
// way; still the diary holds, between its banners and with CR LF line ends,
// exactly what standard output received, and that is every piece of output
// once and in order, also when a diary write fails along the way and is
// tried again. The same megabyte typed into the full-screen console on the
// headless screen gives a diary in which every repetition arrives whole.
#include <cerrno>
#include <cstring>
#include <fstream>
#include <string>

#include "session_fixture.h"

namespace {

using session_test::LineModeSession;

// Statements run once, first: errors inside .m files with their follow-up
// questions (answered on standard error), and one statement that writes
// more than the whole transcript holds.
const char* const Prefix =
    "z = bad(3)\n"
    "w = badsyn(1)\n"
    "for i = 1:12, for k = 1:100, k, end, end\n";

// The block repeated until the output passes a megabyte. Each repetition
// writes the same text.
const char* const Block =
    "A = [1 2.5; -3 4e5]\n"
    "for k = 1:25, k, end\n"
    "x = 1/0\n"
    "q = undefinedname + 1\n"
    "big = ones(40,40);\n"
    "r = [1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22 23 24 25 26 27 28 29 30]\n"
    "disp('some text to display')\n"
    "t = 'unterminated\n"
    "format long\n"
    "p = pi*[1 2 3; 4 5 6]\n"
    "format short\n"
    "e = eig([2 1; 1 3])\n";

// Where a and b first differ, for a message that does not print megabytes.
std::string FirstDifference(const std::string& a, const std::string& b) {
  std::size_t i = 0;
  while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
  if (i == a.size() && i == b.size()) return "";
  const std::size_t from = i < 80 ? 0 : i - 80;
  return "sizes " + std::to_string(a.size()) + " and " + std::to_string(b.size()) + ", first difference at " +
         std::to_string(i) + ":\n[" + a.substr(from, 160) + "]\nagainst\n[" + b.substr(from, 160) + "]";
}

// A session (in line mode or on the headless screen) in a directory with a
// function that fails and a script with a syntax error, on a heap of the
// transcript's 30000 bytes and little more: ones(40,40) does not fit.
template <class Session>
class SmallHeapSession : public Session {
 protected:
  void SetUp() override {
    Session::SetUp();
    std::ofstream("bad.m") << "function y = bad(x)\ny = x / 0;\n";
    std::ofstream("badsyn.m") << "y = (1 +\n";
    budget_ = platform::HeapBudget();
    platform::SetHeapBudget(40 * 1024);
  }
  void TearDown() override {
    platform::SetHeapBudget(budget_);
    Session::TearDown();
  }
  std::size_t budget_ = 0;
};

class NoLostText : public SmallHeapSession<LineModeSession> {};

TEST_F(NoLostText, AMegabyteThroughTheDiaryLosesAndRepeatsNothing) {
  // What one pass of the prefix and the block writes, without a diary.
  const std::string once = Session(std::string(Prefix) + Block);
  const std::size_t prefixAt = once.find(" #> z = bad(3)");
  const std::size_t blockAt = once.find(" #> A = [1 2.5; -3 4e5]");
  ASSERT_NE(prefixAt, std::string::npos) << once;
  ASSERT_NE(blockAt, std::string::npos) << once;
  const std::string prefixOut = once.substr(prefixAt, blockAt - prefixAt);
  const std::string blockOut = once.substr(blockAt);
  ASSERT_GT(prefixOut.size(), 30000u) << "one statement writes more than the transcript holds";
  for (const char* kind : {"[22] : Division by zero", "Syntax error in badsyn.m at line 1", "{62} : Unrecognized",
                           "[7] : Out of memory", "some text to display", "{64} : An expression must not",
                           "3.141592653589793", "30.000     ] "})
    ASSERT_NE(once.find(kind), std::string::npos) << kind << "\n" << once;

  const int blocks = static_cast<int>((1 << 20) / blockOut.size()) + 1;
  std::string input = std::string("diary d.txt\n") + Prefix;
  std::string want = prefixOut;
  for (int i = 0; i < blocks; ++i) {
    input += Block;
    want += blockOut;
  }
  input += "diary off\nafter = 1\n";
  ASSERT_GT(want.size(), 1u << 20);

  // The same run with the diary's writes working, and with its first write
  // failing at a prompt (tried again later, where a report could follow):
  // the append, or the write (a disk error, which the critical-error box
  // of line mode aborts).
  struct Case {
    const char* what;
    platform::FileOp op;
    int hostErrno;
  };
  const Case cases[] = {{"no fault", platform::FileOp::Open, 0},
                        {"append fails", platform::FileOp::Append, ENOSPC},
                        {"write fails", platform::FileOp::Write, EIO}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove("d.txt");
    // The diary's first write goes after its opening, at the prompt.
    if (c.hostErrno != 0) platform::FailNextFileOp(c.op, c.hostErrno);
    const std::string out = Session(input);
    platform::DisarmFileFaults();
    EXPECT_EQ(invariantFailures_, 0);
    // The transcript threw old text away on the way.
    EXPECT_EQ(endTranscript_.find("\x02**** PREVIOUS TEXT DISCARDED ****"), 0u) << endTranscript_.substr(0, 80);

    const std::string file = Lines("d.txt");
    const std::size_t first = file.find(" #> z = bad(3)");
    const std::size_t last = file.find(" #> diary off");
    ASSERT_NE(first, std::string::npos) << file.substr(0, 400);
    ASSERT_NE(last, std::string::npos) << file.substr(file.size() > 400 ? file.size() - 400 : 0);
    const std::string between = file.substr(first, last - first);
    EXPECT_EQ(FirstDifference(between, want), "") << "the diary";
    EXPECT_EQ(file.find("after = 1"), std::string::npos);
    EXPECT_NE(file.find(" closed at  Date/Time: "), std::string::npos);

    // The whole file is what standard output received at that place.
    const std::size_t at = out.find(" #> z = bad(3)");
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(FirstDifference(out.substr(at, between.size()), want), "") << "standard output";
    const std::size_t opened = file.find(" Diary file: ");
    ASSERT_NE(opened, std::string::npos);
    const std::size_t fileInOut = out.find(file.substr(opened, 200));
    ASSERT_NE(fileInOut, std::string::npos);
    EXPECT_EQ(FirstDifference(out.substr(fileInOut, file.size() - opened), file.substr(opened)), "");
    EXPECT_NE(out.find(" #> after = 1"), std::string::npos);
  }
}

// The full-screen console on the headless screen, where the diary gets its
// text only in 512-byte blocks as the transcript grows and the rest at
// DIARY OFF, and the transcript discards while unsent text waits at its
// end: through a megabyte, each repetition of the block reaches the diary
// once and whole.
class NoLostTextOnScreen : public SmallHeapSession<session_test::ScreenSession> {
 protected:
  // Each line of `lines` typed and run as a statement; the pop-ups find no
  // key and take Esc.
  void RunLines(const std::string& lines) {
    std::size_t from = 0;
    for (std::size_t end; (end = lines.find('\n', from)) != std::string::npos; from = end + 1) {
      Run(lines.substr(from, end - from));
      screen.shots.clear();
    }
  }
};

TEST_F(NoLostTextOnScreen, EveryBlockReachesTheDiaryOnceAndWhole) {
  constexpr int Blocks = 500;
  Run("diary d.txt");
  RunLines(Prefix);
  for (int i = 0; i < Blocks; ++i) RunLines(Block);
  EXPECT_EQ(Transcript().find("\x02**** PREVIOUS TEXT DISCARDED ****"), 0u);
  Run("diary off");
  const std::string file = session_test::CrLfLines("d.txt");
  const std::size_t first = file.find(" #> A = [1 2.5; -3 4e5]");
  const std::size_t last = file.find(" #> diary off");
  ASSERT_NE(first, std::string::npos);
  ASSERT_NE(last, std::string::npos);
  EXPECT_NE(file.find(" #> z = bad(3)"), std::string::npos);
  const std::string blocks = file.substr(first, last - first);
  ASSERT_EQ(blocks.size() % Blocks, 0u) << blocks.size();
  const std::size_t one = blocks.size() / Blocks;
  const std::string block = blocks.substr(0, one);
  for (const char* kind : {"[22] : Division by zero", "{62} : Unrecognized", "[7] : Out of memory",
                           "some text to display", "3.141592653589793", "30.000     ] "})
    EXPECT_NE(block.find(kind), std::string::npos) << kind << "\n" << block;
  for (int i = 1; i < Blocks; ++i) {
    SCOPED_TRACE(i);
    ASSERT_EQ(FirstDifference(blocks.substr(i * one, one), block), "");
  }
  EXPECT_GT(file.size(), 1u << 20);
}

}  // namespace
