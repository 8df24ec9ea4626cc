// Whole text files: loading with its results, and writing a stretch of
// text, appended or anew, filtered or not.
#include <fstream>
#include <sstream>
#include <string>

#include <cerrno>
#include <csignal>

#include <sys/resource.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "env/textbuff.h"
#include "front_end_fixture.h"
#include "platform/files.h"
#include "platform/heap.h"

namespace {

class TextBuff : public frontend_test::FrontEnd {
 protected:
  static std::string Read(const std::string& name) {
    std::ifstream f(name, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  }
  // Writes s[from..to] through WriteText.
  static int Put(const std::string& name, std::string s, bool append, bool filter, int from = 0, int to = -2) {
    control::TextRange r;
    r.text = s.data();
    r.TxMin = from;
    r.TxMax = to == -2 ? static_cast<int>(s.size()) - 1 : to;
    r.size = static_cast<int>(s.size());
    int result = -1;
    env::WriteText(name.c_str(), r, append, filter, result);
    return result;
  }
};

TEST_F(TextBuff, LoadResults) {
  WriteFile("some.txt", "abc");
  control::TextRange r;
  int result = -1;
  env::LoadText("some.txt", 0, r, result);
  EXPECT_EQ(result, env::ltLoaded);
  EXPECT_EQ(r.size, 5);
  env::FreeText(r);
  env::LoadText("missing.txt", 0, r, result);
  EXPECT_EQ(result, env::ltNotFound);
  EXPECT_EQ(r.text, nullptr);
  std::filesystem::create_directory(dir_ / "adir");
  env::LoadText("adir", 0, r, result);
  EXPECT_EQ(result, env::ltCannotOpen);
  EXPECT_EQ(r.text, nullptr);
  // A minimum size beyond the free memory.
  env::LoadText("some.txt", 0x7fffffff, r, result);
  EXPECT_EQ(result, env::ltNoFreeMemory);
  EXPECT_EQ(r.text, nullptr);
}

TEST_F(TextBuff, WriteAnewOrAppended) {
  EXPECT_EQ(Put("out.txt", "first\n", false, false), 0);
  EXPECT_EQ(Put("out.txt", "second\n", true, false), 0);
  EXPECT_EQ(Read("out.txt"), "first\nsecond\n");
  EXPECT_EQ(Put("out.txt", "xyz", false, false, 1, 1), 0);  // only text[TxMin..TxMax]
  EXPECT_EQ(Read("out.txt"), "y");
  EXPECT_EQ(Put("out.txt", "xyz", false, false, 1, 0), 0);  // an empty range empties the file
  EXPECT_EQ(Read("out.txt"), "");
}

TEST_F(TextBuff, TheFilterBlanksControlBytes) {
  const std::string raw("a\tb\rc\nd\x01\x7f\xc8z", 11);
  EXPECT_EQ(Put("f.txt", raw, false, true), 0);
  EXPECT_EQ(Read("f.txt"), std::string("a b\rc\nd   z"));
  EXPECT_EQ(Put("u.txt", raw, false, false), 0);
  EXPECT_EQ(Read("u.txt"), raw);
}

TEST_F(TextBuff, LongTextsGoOutInBlocks) {
  std::string big;
  for (int i = 0; i < 15000; ++i) big += static_cast<char>('a' + i % 26);
  EXPECT_EQ(Put("big.txt", big, false, true), 0);
  EXPECT_EQ(Read("big.txt"), big);
}

TEST_F(TextBuff, AFileThatCannotBeWritten) {
  EXPECT_NE(Put("nodir/out.txt", "x", false, false), 0);
  EXPECT_NE(Put("nodir/out.txt", "x", true, false), 0);
}

// 60000 bytes hold a file and its two framing line feeds; one byte more is
// too long. The heap's free memory decides before the length when both
// fail (result 2).
TEST_F(TextBuff, TheSixtyThousandLimitAndTheHeap) {
  WriteFile("fits.txt", std::string(59998, 'a'));
  WriteFile("long.txt", std::string(59999, 'a'));
  control::TextRange r;
  int result = -1;
  env::LoadText("fits.txt", 0, r, result);
  EXPECT_EQ(result, env::ltLoaded);
  EXPECT_EQ(r.TxMax, 59999);
  EXPECT_EQ(r.text[0], '\n');
  EXPECT_EQ(r.text[59999], '\n');
  env::FreeText(r);
  env::LoadText("long.txt", 0, r, result);
  EXPECT_EQ(result, env::ltTooLong);
  EXPECT_EQ(r.text, nullptr);
  // A minimum size larger than the file gives the larger buffer.
  WriteFile("small.txt", "ab");
  env::LoadText("small.txt", 100, r, result);
  EXPECT_EQ(result, env::ltLoaded);
  EXPECT_EQ(r.size, 100);
  env::FreeText(r);

  const std::size_t budget = platform::HeapBudget();
  const std::size_t before = platform::HeapAllocated();
  platform::SetHeapBudget(before + 1000);
  env::LoadText("long.txt", 0, r, result);
  EXPECT_EQ(result, env::ltNoMemory);  // too long as well, but memory decides
  env::LoadText("small.txt", 0, r, result);
  EXPECT_EQ(result, env::ltLoaded);
  env::FreeText(r);
  env::LoadText("small.txt", 2000, r, result);
  EXPECT_EQ(result, env::ltNoFreeMemory);
  platform::SetHeapBudget(before + 10);
  env::LoadText("small.txt", 0, r, result);
  EXPECT_EQ(result, env::ltNoFreeMemory);  // less than 16 bytes free
  platform::SetHeapBudget(budget);
  EXPECT_EQ(platform::HeapAllocated(), before);
}

// Failures of the host through the fault seam: the results, and no buffer
// left behind.
TEST_F(TextBuff, HostFailuresGiveTheirResults) {
  WriteFile("t.txt", "some text\n");
  const std::size_t before = platform::HeapAllocated();
  struct LoadCase {
    platform::FileOp op;
    int hostErrno;
    int result;
  };
  const LoadCase loads[] = {{platform::FileOp::Open, EACCES, env::ltCannotOpen},
                            {platform::FileOp::Open, ENOENT, env::ltNotFound},
                            {platform::FileOp::Read, EACCES, env::ltReadFailed}};
  for (const LoadCase& c : loads) {
    SCOPED_TRACE(c.result);
    platform::FailNextFileOp(c.op, c.hostErrno);
    control::TextRange r;
    int result = -1;
    env::LoadText("t.txt", 0, r, result);
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(r.text, nullptr);
    EXPECT_EQ(platform::HeapAllocated(), before);
  }
  struct WriteCase {
    platform::FileOp op;
    int hostErrno;
    bool append;
    int result;
  };
  const WriteCase writes[] = {{platform::FileOp::Create, EACCES, false, 5},
                              {platform::FileOp::Append, ENOENT, true, 2},
                              {platform::FileOp::Write, ENOSPC, false, 112},
                              {platform::FileOp::Write, ENOSPC, true, 112},
                              {platform::FileOp::Close, EACCES, false, 5}};
  for (const WriteCase& c : writes) {
    SCOPED_TRACE(c.result);
    WriteFile("w.txt", "");
    platform::FailNextFileOp(c.op, c.hostErrno);
    EXPECT_EQ(Put("w.txt", "abc", c.append, true), c.result);
  }
  platform::DisarmFileFaults();
  if (std::filesystem::exists("/dev/full")) {
    EXPECT_EQ(Put("/dev/full", "abc", true, true), 112);
  }
}

// A write cut short partway by the host (here a file-size limit that
// stops the second block in its middle; a disk filling up does the same):
// the disk is full (112), and the part already written is taken back, so
// an appended-to file is as it was; a file written anew stays as it was too.
TEST_F(TextBuff, AWriteCutShortTakesBackWhatItWrote) {
  const std::string old(100, 'o');
  std::string text;
  for (int i = 0; i < 12000; ++i) text += static_cast<char>('a' + i % 26);
  struct rlimit saved;
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  void (*oldHandler)(int) = std::signal(SIGXFSZ, SIG_IGN);  // the write fails instead of the process
  for (bool append : {true, false}) {
    SCOPED_TRACE(append ? "append" : "anew");
    WriteFile("cut.txt", old);
    struct rlimit limit = saved;
    limit.rlim_cur = 8000;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
    const int result = Put("cut.txt", text, append, false);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &saved), 0);
    EXPECT_EQ(result, 112);
    EXPECT_EQ(Read("cut.txt"), old) << "the file stays as it was";
  }
  std::signal(SIGXFSZ, oldHandler);
  // Without the limit the same writes go through.
  EXPECT_EQ(Put("cut.txt", text, true, false), 0);
  EXPECT_EQ(Read("cut.txt"), old + text);
  EXPECT_EQ(Put("cut.txt", text, false, false), 0);
  EXPECT_EQ(Read("cut.txt"), text);
}

// A named pipe (with no writer, or with a writer that sends nothing) and a
// character device are not loaded: "cannot be opened" at once, instead of
// holding the program in the open or the read for ever (an alarm ends the
// test if it does), or loading a device as an empty text.
TEST_F(TextBuff, APipeOrADeviceIsRefusedWithoutWaiting) {
  ASSERT_EQ(::mkfifo("pipe", 0600), 0);
  const int writer = ::open("pipe", O_RDWR | O_NONBLOCK);  // holds the pipe open, writes nothing
  ASSERT_GE(writer, 0);
  ::alarm(10);
  for (const char* name : {"pipe", "/dev/null", "/dev/zero"}) {
    SCOPED_TRACE(name);
    control::TextRange r;
    int result = -1;
    env::LoadText(name, 0, r, result);
    EXPECT_EQ(result, env::ltCannotOpen);
    EXPECT_EQ(r.text, nullptr);
  }
  ::alarm(0);
  ::close(writer);
}

}  // namespace
