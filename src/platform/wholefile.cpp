// wholefile: whole-file writes through an exclusive temporary file.
#include "platform/wholefile.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <ctime>

#include "platform/files.h"

namespace platform {

namespace {

// ---- Names ------------------------------------------------------------------

std::uint64_t seedState = 0;  // 0: the host's random source

std::uint64_t Mix(std::uint64_t z) {
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

std::uint64_t NextRandom() {
  if (seedState != 0) return Mix(seedState += 0x9E3779B97F4A7C15ull);
  std::uint64_t v = 0;
  if (::getrandom(&v, sizeof v, GRND_NONBLOCK) == static_cast<ssize_t>(sizeof v)) return v;
  // No random source yet (early boot): the clock, the process and a count.
  static std::uint64_t count = 0;
  struct timespec t;
  ::clock_gettime(CLOCK_MONOTONIC, &t);
  return Mix(static_cast<std::uint64_t>(t.tv_sec) * 1000000000ull + static_cast<std::uint64_t>(t.tv_nsec) +
             (static_cast<std::uint64_t>(::getpid()) << 40) + ++count * 0x9E3779B97F4A7C15ull);
}

constexpr std::size_t NameMax = 255;  // bytes of one name in a directory
constexpr std::size_t TagLength = 10;
constexpr char Suffix[] = ".qvsave";

// "dir/" of a path ("" for a name alone) and the name after it.
std::string DirectoryPart(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}
std::string NamePart(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// ".NAME.TAG.qvsave" in `dir`; NAME is shortened so that the whole fits
// one directory entry (the name is only a hint for a user who finds it).
std::string NameIn(const std::string& dir, const std::string& base) {
  static const char digits[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::uint64_t r = NextRandom();
  std::string tag;
  for (std::size_t i = 0; i < TagLength; ++i, r /= 36) tag += digits[r % 36];
  const std::size_t room = NameMax - 2 - TagLength - (sizeof Suffix - 1);
  return dir + "." + base.substr(0, room) + "." + tag + Suffix;
}

// ---- Host calls under the fault seam and the critical handler ----------

// A new file under an unused random name in `dir`: made exclusively, never
// through a symbolic link, owner-only. A name that is taken (by anyone, by
// anything) is passed over for another.
int MakeTemporary(const std::string& dir, const std::string& base, File& f, std::string& name) {
  int taken = 0;
  for (;;) {
    name = NameIn(dir, base);
    int err = TakeFileFault(FileOp::Create);
    if (err == 0) {
      f.fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0600);
      if (f.fd >= 0) {
        ForgetDirectoryListings();
        return 0;
      }
      err = errno;
      if (err == EEXIST && ++taken < 100) continue;
    }
    f.fd = -1;
    int code = 0;
    if (!RetryAfterHostError(err, code)) return err == ENOENT ? NotFoundCode(name.c_str()) : code;
  }
}

// Repeats `call` (0 or -1 with errno) while the critical handler says Retry.
template <class Call>
int HostCall(FileOp op, Call call) {
  for (;;) {
    int err = TakeFileFault(op);
    if (err == 0) {
      if (call() == 0) return 0;
      err = errno;
      if (err == EINTR) continue;
    }
    int code = 0;
    if (!RetryAfterHostError(err, code)) return code;
  }
}

// Syncs and closes: the text is on the disk before anything depends on it.
int SyncAndClose(File& f) {
  const int fd = f.fd;
  int r = HostCall(FileOp::Close, [fd] { return ::fsync(fd) == 0 || errno == EINVAL ? 0 : -1; });
  if (r != 0) {
    ::close(f.fd);
    f.fd = -1;
    return r;
  }
  return FileClose(f);
}

void Discard(File& f, const std::string& name) {
  if (f.fd >= 0) {
    ::close(f.fd);
    f.fd = -1;
  }
  ::unlink(name.c_str());
  ForgetDirectoryListings();
}

// The rename that puts a temporary file in place; the directory's entry is
// then synced as well (as far as the host allows).
int RenameOver(const std::string& temp, const std::string& path) {
  int r = HostCall(FileOp::Rename, [&] { return ::rename(temp.c_str(), path.c_str()); });
  if (r != 0) return r;
  ForgetDirectoryListings();
  const std::string dir = DirectoryPart(path);
  const int d = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (d >= 0) {
    ::fsync(d);
    ::close(d);
  }
  return 0;
}

bool MayWriteIn(const std::string& dir) {
  return ::faccessat(AT_FDCWD, dir.empty() ? "." : dir.c_str(), W_OK | X_OK, AT_EACCESS) == 0;
}

std::string TemporaryDirectory() {
  const char* t = std::getenv("TMPDIR");
  std::string dir = (t != nullptr && t[0] == '/') ? t : "/tmp";
  if (dir.back() != '/') dir += '/';
  return dir;
}

mode_t CurrentUmask() {
  const mode_t m = ::umask(022);
  ::umask(m);
  return m;
}

// A named pipe or a character device: the bytes are written into it
// without waiting (FileAppend opens such files in that mode).
int WriteIntoDevice(const std::string& path, const void* data, std::size_t n) {
  File f;
  int r = FileAppend(f, path.c_str());
  if (r != 0) return r;
  struct stat st;
  if (::fstat(f.fd, &st) != 0 || !(S_ISFIFO(st.st_mode) || S_ISCHR(st.st_mode))) {
    FileClose(f);
    return 5;  // the name now stands for another kind of file
  }
  r = FileWrite(f, data, n);
  const int c = FileClose(f);
  return r != 0 ? r : c;
}

// The new text is safe (synced) in `kept`; the target `path` (the file
// `was` describes) is now written from its first byte, after room for the
// new length was asked for, and cut to the new length.
int WriteInPlace(const std::string& path, const struct stat& was, const void* data, std::size_t n,
                 const std::string& kept, std::string* keptAt) {
  File f;
  int r = HostCall(FileOp::Create, [&] {
    f.fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    return f.fd >= 0 ? 0 : -1;
  });
  struct stat st;
  if (r == 0 && (::fstat(f.fd, &st) != 0 || st.st_dev != was.st_dev || st.st_ino != was.st_ino)) r = 5;
  if (r == 0) {
    const int fl = ::fcntl(f.fd, F_GETFL);
    if (fl >= 0) ::fcntl(f.fd, F_SETFL, fl & ~O_NONBLOCK);
    // Room for the new length: a full disk or quota shows here, before the
    // file changes. A file system that cannot reserve is written anyway.
    if (n > 0 && ::fallocate(f.fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(n)) != 0 &&
        (errno == ENOSPC || errno == EDQUOT || errno == EFBIG))
      r = MapHostError(errno);
  }
  if (r != 0) {
    if (f.fd >= 0) ::close(f.fd);
    ::unlink(kept.c_str());
    ForgetDirectoryListings();
    return r;  // the target is as it was
  }
  const int fd = f.fd;
  r = ::lseek(fd, 0, SEEK_SET) == 0 ? FileWrite(f, data, n) : MapHostError(errno);
  if (r == 0) r = HostCall(FileOp::Write, [&] { return ::ftruncate(fd, static_cast<off_t>(n)); });
  if (r == 0) r = SyncAndClose(f);
  if (r != 0) {
    if (f.fd >= 0) ::close(f.fd);
    if (keptAt != nullptr) *keptAt = kept;
    return r;
  }
  ::unlink(kept.c_str());
  ForgetDirectoryListings();
  return 0;
}

}  // namespace

int WriteWholeFile(const char* target, const void* data, std::size_t n, std::string* keptAt, unsigned newMode) {
  if (keptAt != nullptr) keptAt->clear();
  if (target == nullptr || target[0] == 0) return 2;
  std::string path = target;
  struct stat st;
  const bool exists = ::stat(target, &st) == 0;
  if (!exists && errno != ENOENT) return errno == ENAMETOOLONG ? 3 : MapHostError(errno);
  if (!exists) {
    // A new name, or a symbolic link to nothing (the link is then replaced).
    const std::string dir = DirectoryPart(path);
    struct stat ds;
    if (!dir.empty() && ::stat(dir.c_str(), &ds) != 0) return 3;
  } else {
    char real[PATH_MAX];
    if (::realpath(target, real) != nullptr) path = real;
    if (S_ISFIFO(st.st_mode) || S_ISCHR(st.st_mode)) return WriteIntoDevice(path, data, n);
    if (!S_ISREG(st.st_mode)) return 5;
    if (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0 && (errno == EACCES || errno == EPERM)) return 5;
    if (::geteuid() == 0 && (st.st_mode & 0222) == 0) return 5;
  }
  // A file-size limit: the disk is full for this file (before any write).
  struct rlimit limit;
  if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY && n > limit.rlim_cur) return 112;

  const std::string dir = DirectoryPart(path), base = NamePart(path);
  const bool dirWritable = MayWriteIn(dir);
  bool inPlace = exists && (st.st_nlink > 1 || !dirWritable);
  File f;
  std::string temp;
  int r = MakeTemporary(inPlace && !dirWritable ? TemporaryDirectory() : dir, base, f, temp);
  if (r != 0) return r;
  if (exists && !inPlace) {
    // The owner and group of the file stay; where the process may not give
    // them to a new file, the file is written in place instead.
    struct stat ts;
    if (::fstat(f.fd, &ts) == 0 && (ts.st_uid != st.st_uid || ts.st_gid != st.st_gid) &&
        ::fchown(f.fd, st.st_uid, st.st_gid) != 0)
      inPlace = true;
  }
  r = FileWrite(f, data, n);
  if (r == 0 && !inPlace) {
    const mode_t mode = exists ? (st.st_mode & 07777) : (static_cast<mode_t>(newMode & 07777) & ~CurrentUmask());
    if (::fchmod(f.fd, mode) != 0) r = MapHostError(errno);
  }
  if (r == 0) r = SyncAndClose(f);
  if (r != 0) {
    Discard(f, temp);
    return r;
  }
  if (inPlace) return WriteInPlace(path, st, data, n, temp, keptAt);
  r = RenameOver(temp, path);
  if (r != 0) Discard(f, temp);
  return r;
}

void SeedTemporaryNamesForTests(std::uint64_t seed) { seedState = seed; }

std::string TemporaryName(const char* target) {
  const std::string path = target;
  return NameIn(DirectoryPart(path), NamePart(path));
}

}  // namespace platform
