// Whole-file writes on real files: names planted where the temporary file
// would go, the permissions a save shows on its way, targets of every kind
// (pipes, devices, sockets, hard links, read-only files and directories,
// another user's file) and a file-size limit. Cases that need a user other
// than the super-user run in a child process that becomes "nobody"; cases
// that need the super-user are skipped without it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "env/critical.h"
#include "platform/files.h"
#include "platform/wholefile.h"

namespace {

namespace fs = std::filesystem;

constexpr uid_t Nobody = 65534;
constexpr gid_t NoGroup = 65534;

std::string Read(const std::string& name) {
  std::ifstream f(name, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

void Write(const std::string& name, const std::string& text, mode_t mode = 0644) {
  std::ofstream(name, std::ios::binary) << text;
  ::chmod(name.c_str(), mode);
}

struct stat Stat(const std::string& name) {
  struct stat st {};
  ::lstat(name.c_str(), &st);
  return st;
}

// The names in a directory that a save may have left (its temporary files).
std::vector<std::string> Leftovers(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.path().filename().string().find(".qvsave") != std::string::npos) names.push_back(e.path().string());
  return names;
}

int Save(const std::string& target, const std::string& text, std::string* keptAt = nullptr) {
  return platform::WriteWholeFile(target.c_str(), text.data(), text.size(), keptAt);
}

bool Root() { return ::geteuid() == 0; }

// Runs `body` in a child process as the user nobody (from a super-user) and
// gives its result: the exit code, or -1 when the child died.
int AsNobody(const std::function<int()>& body) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::setgroups(0, nullptr) != 0 || ::setgid(NoGroup) != 0 || ::setuid(Nobody) != 0) ::_exit(99);
    ::_exit(body());
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class WholeFile : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::DisarmFileFaults();
    platform::SetCriticalHandler(nullptr);
    old_ = fs::current_path();
    char pattern[] = "/tmp/qv_whole_XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir_ = pattern;
    ::chmod(dir_.c_str(), 0755);  // a child as nobody may look in
    fs::current_path(dir_);
  }
  void TearDown() override {
    platform::DisarmFileFaults();
    platform::SetCriticalHandler(nullptr);
    platform::SeedTemporaryNamesForTests(0);
    fs::current_path(old_);
    std::error_code ec;
    for (const auto& e : fs::recursive_directory_iterator(dir_, ec)) ::chmod(e.path().c_str(), 0755);
    fs::remove_all(dir_, ec);
  }
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }

  std::string dir_;
  fs::path old_;
};

// Whatever stands at the old fixed name or at the names the save will draw
// (a link to another file, a stale file, a directory) is passed over: the
// save goes through, nothing is written through a link, and what was
// planted stays as it was.
TEST_F(WholeFile, NamesPlantedAtTheTemporaryNamesAreNeitherFollowedNorInTheWay) {
  Write("victim", "not yours\n");
  Write("e.txt", "old\n", 0600);
  platform::SeedTemporaryNamesForTests(7);
  const std::string first = platform::TemporaryName(Path("e.txt").c_str());
  const std::string second = platform::TemporaryName(Path("e.txt").c_str());
  const std::string third = platform::TemporaryName(Path("e.txt").c_str());
  ASSERT_NE(first, second);
  ASSERT_EQ(::symlink(Path("victim").c_str(), Path(".e.txt.qvsave").c_str()), 0);  // the old fixed name
  ASSERT_EQ(::symlink(Path("victim").c_str(), first.c_str()), 0);
  fs::create_directory(second);
  Write(third, "stale\n");
  platform::SeedTemporaryNamesForTests(7);
  EXPECT_EQ(Save(Path("e.txt"), "new\n"), 0);
  EXPECT_EQ(Read("e.txt"), "new\n");
  EXPECT_EQ(Read("victim"), "not yours\n");
  EXPECT_TRUE(S_ISLNK(Stat(first).st_mode));
  EXPECT_TRUE(S_ISLNK(Stat(Path(".e.txt.qvsave")).st_mode));
  EXPECT_TRUE(fs::is_directory(second));
  EXPECT_EQ(Read(third), "stale\n");
  EXPECT_EQ(Leftovers(dir_).size(), 4u) << "only the four planted names";
  // Without the seed the names are not guessable: two saves draw two others.
  platform::SeedTemporaryNamesForTests(0);
  EXPECT_NE(platform::TemporaryName("e.txt"), platform::TemporaryName("e.txt"));
}

// The text is never readable by others on its way: the temporary file is
// owner-only while it is written, and takes the target's bits only once
// it is complete (looked at from the critical handler, which the seam
// calls in the middle of the save).
TEST_F(WholeFile, TheTemporaryFileIsOwnerOnlyUntilItTakesTheTargetsMode) {
  struct Case {
    mode_t target;
    platform::FileOp op;  // where the save is stopped to look
    mode_t seen;
  };
  const Case cases[] = {{0600, platform::FileOp::Write, 0600},  {0644, platform::FileOp::Write, 0600},
                        {0640, platform::FileOp::Write, 0600},  {0644, platform::FileOp::Rename, 0644},
                        {0600, platform::FileOp::Rename, 0600}, {0751, platform::FileOp::Rename, 0751}};
  static std::string dir;
  static mode_t seen;
  dir = dir_;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.target) + " stopped at " + std::to_string(static_cast<int>(c.op)));
    Write("e.txt", "old\n", c.target);
    seen = 07777;
    platform::SetCriticalHandler([](int) {
      std::vector<std::string> temps = Leftovers(dir);
      if (temps.size() == 1) seen = Stat(temps[0]).st_mode & 07777;
      return 'R';
    });
    platform::FailNextFileOp(c.op, EIO);
    EXPECT_EQ(Save("e.txt", std::string(70000, 'n')), 0);
    EXPECT_EQ(seen, c.seen);
    EXPECT_EQ(Stat("e.txt").st_mode & 07777, c.target);
    EXPECT_EQ(Read("e.txt"), std::string(70000, 'n'));
    EXPECT_TRUE(Leftovers(dir_).empty());
  }
}

// A target that is not a regular file is never replaced: a pipe with a
// reader and a character device take the bytes; a pipe without a reader
// is "not ready" at once (no wait); a socket or a directory is refused.
// Each keeps its kind.
TEST_F(WholeFile, APipeOrADeviceIsWrittenIntoAndNeverReplaced) {
  ASSERT_EQ(::mkfifo("pipe", 0600), 0);
  ::alarm(20);  // a save that waits ends the test
  EXPECT_EQ(Save("pipe", "nobody reads\n"), 114);
  std::string got;
  std::thread reader([&got] {
    const int fd = ::open("pipe", O_RDONLY);
    char buf[4096];
    for (ssize_t r; (r = ::read(fd, buf, sizeof buf)) > 0;) got.append(buf, static_cast<std::size_t>(r));
    ::close(fd);
  });
  const std::string text(100000, 'p');  // more than a pipe holds at once
  int r = 114;
  for (int i = 0; i < 200 && r == 114; ++i) {  // until the reader has opened its end
    r = Save("pipe", text);
    if (r == 114) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  reader.join();
  EXPECT_EQ(r, 0);
  EXPECT_EQ(got, text);
  EXPECT_TRUE(S_ISFIFO(Stat("pipe").st_mode));

  const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", Path("sock").c_str());
  ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  EXPECT_EQ(Save("sock", "x"), 5);
  EXPECT_TRUE(S_ISSOCK(Stat("sock").st_mode));
  ::close(sock);
  fs::create_directory("adir");
  EXPECT_EQ(Save("adir", "x"), 5);
  EXPECT_TRUE(fs::is_directory("adir"));

  if (Root()) {  // a copy of /dev/null
    ASSERT_EQ(::mknod("null", S_IFCHR | 0666, makedev(1, 3)), 0);
    const struct stat made = Stat("null");
    EXPECT_EQ(Save("null", "into the device\n"), 0);
    EXPECT_TRUE(S_ISCHR(Stat("null").st_mode));
    EXPECT_EQ(Stat("null").st_mode, made.st_mode);
    EXPECT_EQ(Stat("null").st_ino, made.st_ino);
  }
  ::alarm(0);
  EXPECT_TRUE(Leftovers(dir_).empty());
}

// A file with more than one hard link is written in place: every name sees
// the new text, the links and the inode stay. A failure there after the
// file began to change keeps the whole new text in an owner-only file and
// names it; a failure before (the target cannot be opened) changes nothing
// and keeps nothing.
TEST_F(WholeFile, AHardLinkedFileIsWrittenInPlaceWithTheNewTextSafeFirst) {
  Write("e.txt", "old text, longer than the new\n", 0640);
  ASSERT_EQ(::link("e.txt", "other.txt"), 0);
  const ino_t inode = Stat("e.txt").st_ino;
  std::string kept = "?";
  EXPECT_EQ(Save("e.txt", "new\n", &kept), 0);
  EXPECT_EQ(kept, "");
  EXPECT_EQ(Read("other.txt"), "new\n");
  EXPECT_EQ(Stat("e.txt").st_ino, inode);
  EXPECT_EQ(Stat("e.txt").st_nlink, 2u);
  EXPECT_EQ(Stat("e.txt").st_mode & 07777, 0640u);
  EXPECT_TRUE(Leftovers(dir_).empty());

  struct Case {
    platform::FileOp op;
    int hostErrno;
    int code;
    bool changed;  // the failure came after the file began to change
  };
  const Case cases[] = {{platform::FileOp::Write, ENOSPC, 112, true},
                        {platform::FileOp::Write, EACCES, 5, true},
                        {platform::FileOp::Create, EACCES, 5, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.op));
    Write("e.txt", "old\n", 0640);
    platform::FailNextFileOp(c.op, c.hostErrno, 1);  // the temporary file passes, the target fails
    EXPECT_EQ(Save("e.txt", "the new text\n", &kept), c.code);
    if (c.changed) {
      ASSERT_NE(kept, "");
      EXPECT_EQ(Read(kept), "the new text\n");
      EXPECT_EQ(Stat(kept).st_mode & 07777, 0600u);
      EXPECT_EQ(Leftovers(dir_), std::vector<std::string>{kept});
      fs::remove(kept);
    } else {
      EXPECT_EQ(kept, "");
      EXPECT_EQ(Read("e.txt"), "old\n");
      EXPECT_TRUE(Leftovers(dir_).empty());
    }
  }
}

// A file the user may not write is refused with "access denied" and stays
// as it was, for the super-user too when it has no write bit at all; a
// file in a directory the user may not write is written in place; the
// super-user saving another user's file keeps its owner and group; a user
// who cannot give a new file the owner of a file it may write writes it in
// place, so the owner stays.
TEST_F(WholeFile, PermissionsDecideBetweenRefusalReplacementAndInPlace) {
  Write("ro.txt", "read only\n", 0444);
  EXPECT_EQ(Save("ro.txt", "changed\n"), 5);
  EXPECT_EQ(Read("ro.txt"), "read only\n");
  EXPECT_EQ(Save("/proc/version", "changed\n"), 5);
  if (!Root()) GTEST_SKIP() << "the other cases need a second user";

  Write("theirs.txt", "theirs\n", 0640);
  ASSERT_EQ(::chown("theirs.txt", Nobody, NoGroup), 0);
  EXPECT_EQ(Save("theirs.txt", "root saved\n"), 0);
  EXPECT_EQ(Read("theirs.txt"), "root saved\n");
  EXPECT_EQ(Stat("theirs.txt").st_uid, Nobody);
  EXPECT_EQ(Stat("theirs.txt").st_gid, NoGroup);
  EXPECT_EQ(Stat("theirs.txt").st_mode & 07777, 0640u);

  fs::create_directory("shared");
  ::chmod("shared", 0777);
  Write("shared/roots.txt", "root's\n", 0666);  // writable by all, owned by root
  Write("shared/mine0644.txt", "root's, not writable by nobody\n", 0644);
  fs::create_directory("locked");
  Write("locked/nobodys.txt", "in a locked directory\n", 0644);
  ASSERT_EQ(::chown("locked/nobodys.txt", Nobody, NoGroup), 0);
  ::chmod("locked", 0555);
  struct Case {
    const char* target;
    int code;
    const char* after;
  };
  const Case cases[] = {{"shared/roots.txt", 0, "by nobody\n"},
                        {"shared/mine0644.txt", 5, "root's, not writable by nobody\n"},
                        {"locked/nobodys.txt", 0, "by nobody\n"},
                        {"locked/new.txt", 5, nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    const std::string target = Path(c.target);
    EXPECT_EQ(AsNobody([&target] { return Save(target, "by nobody\n"); }), c.code);
    if (c.after != nullptr) {
      EXPECT_EQ(Read(target), c.after);
    } else {
      EXPECT_FALSE(fs::exists(target));
    }
  }
  EXPECT_EQ(Stat("shared/roots.txt").st_uid, 0u) << "written in place: the owner stays";
  EXPECT_EQ(Stat("locked/nobodys.txt").st_uid, Nobody);
  EXPECT_TRUE(Leftovers(Path("shared")).empty());
  EXPECT_TRUE(Leftovers(Path("locked")).empty());
}

// A failed save leaves the old file byte for byte and no temporary file;
// on a new name, no file at all.
TEST_F(WholeFile, AFailureLeavesTheOldFileOrNoFile) {
  const platform::FileOp ops[] = {platform::FileOp::Create, platform::FileOp::Write, platform::FileOp::Close,
                                  platform::FileOp::Rename};
  for (bool exists : {true, false}) {
    for (platform::FileOp op : ops) {
      SCOPED_TRACE(std::to_string(static_cast<int>(op)) + (exists ? " existing" : " new"));
      fs::remove("e.txt");
      if (exists) Write("e.txt", "old \x01 bytes\r\n", 0600);
      platform::FailNextFileOp(op, ENOSPC);
      EXPECT_EQ(Save("e.txt", std::string(20000, 'n')), 112);
      EXPECT_EQ(fs::exists("e.txt"), exists);
      if (exists) {
        EXPECT_EQ(Read("e.txt"), "old \x01 bytes\r\n");
      }
      EXPECT_TRUE(Leftovers(dir_).empty());
    }
  }
}

// Under a file-size limit the program does not die of SIGXFSZ: the write
// is "disk full" and the file stays as it was, for a whole-file write and
// for an append alike. (In a child: the limit and the signal's setting are
// the child's; InitCritical sets the signal as at start-up.)
TEST_F(WholeFile, AFileSizeLimitIsADiskFull) {
  Write("big.txt", std::string(1000, 'o'));
  const int status = [] {
    const pid_t pid = ::fork();
    if (pid == 0) {
      env::InitCritical();
      platform::SetCriticalHandler(nullptr);
      struct rlimit limit = {10240, 10240};
      ::setrlimit(RLIMIT_FSIZE, &limit);
      if (Save("big.txt", std::string(50000, 'n')) != 112) ::_exit(1);
      platform::File f;
      if (platform::FileAppend(f, "big.txt") != 0) ::_exit(2);
      const std::string more(20000, 'm');
      if (platform::FileWrite(f, more.data(), more.size()) != 112) ::_exit(3);
      platform::FileClose(f);
      ::_exit(0);
    }
    int s = 0;
    ::waitpid(pid, &s, 0);
    return s;
  }();
  ASSERT_TRUE(WIFEXITED(status)) << "killed by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(Read("big.txt").substr(0, 1000), std::string(1000, 'o'));
  EXPECT_TRUE(Leftovers(dir_).empty());
}

}  // namespace
