// Critical errors of the file services: a host failure that the disk
// operating system raised as critical (EROFS, ENXIO/ENODEV/ENOMEDIUM, EIO)
// goes to the critical-error box; Retry repeats the operation, Abort and
// Ignore let it fail with the code. The fault seam arms one failure of one
// operation at a time; other failures are returned without asking.
#include <cerrno>

#include "env/critical.h"
#include "env/textbuff.h"
#include "platform/wholefile.h"
#include "snapshot_fixture.h"

namespace {

using snapshot_test::SnapshotTest;
using platform::FileOp;

class CriticalErrors : public SnapshotTest {
 protected:
  void SetUp() override {
    SnapshotTest::SetUp();
    env::InitCritical();
    env::DosResult = 0;
  }
  void TearDown() override {
    platform::SetCriticalHandler(nullptr);
    SnapshotTest::TearDown();
  }
  // Runs one operation of the file services on a scratch file.
  static int Do(FileOp op) {
    platform::File f;
    switch (op) {
      case FileOp::Create: {
        int r = platform::FileCreate(f, "c.txt");
        if (r == 0) platform::FileClose(f);
        return r;
      }
      case FileOp::Append: {
        int r = platform::FileAppend(f, "c.txt");
        if (r == 0) platform::FileClose(f);
        return r;
      }
      case FileOp::Open: {
        int r = platform::FileOpenRead(f, "c.txt");
        if (r == 0) platform::FileClose(f);
        return r;
      }
      case FileOp::Read: {
        platform::FileOpenRead(f, "c.txt");
        char buf[8];
        std::size_t got = 0;
        int r = platform::FileRead(f, buf, 3, got);
        platform::FileClose(f);
        return r == 0 && got != 3 ? -1 : r;
      }
      case FileOp::Write: {
        platform::FileCreate(f, "w.txt");
        int r = platform::FileWrite(f, "abc", 3);
        platform::FileClose(f);
        return r;
      }
      case FileOp::Close:
        platform::FileCreate(f, "k.txt");
        return platform::FileClose(f);
      case FileOp::Rename:
        return platform::WriteWholeFile("c.txt", "abc", 3);
    }
    return -1;
  }
};

TEST_F(CriticalErrors, EveryOperationAsksAndRetryRepeatsIt) {
  std::ofstream("c.txt") << "abc";
  const FileOp ops[] = {FileOp::Create, FileOp::Open,  FileOp::Read,  FileOp::Write,
                        FileOp::Append, FileOp::Close, FileOp::Rename};
  for (FileOp op : ops) {
    SCOPED_TRACE(static_cast<int>(op));
    std::ofstream("c.txt") << "abc";
    const std::size_t mark = screen.shots.size();
    platform::FailNextFileOp(op, EIO);
    Keys({'q', 'r'});  // a key that is no answer, then Retry
    EXPECT_EQ(Do(op), 0);
    EXPECT_EQ(env::DosResult, 116);  // the handler records the code
    EXPECT_TRUE(Shown("              Disk error                     ", mark));
    EXPECT_EQ(screen.shots.size() - mark, 2u);
  }
  EXPECT_EQ(ReadFile("w.txt"), "abc");  // the repeated write wrote once
  EXPECT_EQ(screen.starved, 0);
}

TEST_F(CriticalErrors, AbortAndIgnoreFailWithTheCode) {
  struct Case {
    int hostErrno;
    int key;
    int code;
  };
  const Case cases[] = {{EROFS, 'a', 113}, {ENXIO, 'I', 114}, {ENODEV, 'A', 114},
                        {ENOMEDIUM, 'i', 114}, {EIO, 'A', 116}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    platform::FailNextFileOp(FileOp::Create, c.hostErrno);
    screen.QueueKey(c.key);
    EXPECT_EQ(Do(FileOp::Create), c.code);
    EXPECT_EQ(env::DosResult, c.code);
  }
  EXPECT_EQ(screen.starved, 0);
}

TEST_F(CriticalErrors, OtherFailuresAreReturnedWithoutAsking) {
  struct Case {
    int hostErrno;
    int code;
  };
  const Case cases[] = {{ENOENT, 2}, {ENOTDIR, 3}, {EMFILE, 4}, {ENFILE, 4},
                        {EACCES, 5}, {EPERM, 5},   {ENOSPC, 112}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    const std::size_t mark = screen.shots.size();
    platform::FailNextFileOp(FileOp::Append, c.hostErrno);
    EXPECT_EQ(Do(FileOp::Append), c.code);
    EXPECT_EQ(screen.shots.size(), mark);
  }
  // Each arming covers one call.
  std::ofstream("c.txt") << "abc";
  EXPECT_EQ(Do(FileOp::Append), 0);
}

// The caller's own failure handling takes over after Abort: a text that
// cannot be read loads as result 5 and leaves no buffer behind.
TEST_F(CriticalErrors, AbortedReadLoadsNothing) {
  std::ofstream("t.m") << "x = 1\n";
  const std::size_t heap = platform::HeapAllocated();
  platform::FailNextFileOp(FileOp::Read, EIO);
  Keys({'a'});
  control::TextRange r;
  int result = -1;
  env::LoadText("t.m", 0, r, result);
  EXPECT_EQ(result, env::ltReadFailed);
  EXPECT_EQ(r.text, nullptr);
  EXPECT_EQ(platform::HeapAllocated(), heap);
  EXPECT_NE(Transcript().find("<116>"), std::string::npos) << Transcript();
}

}  // namespace
