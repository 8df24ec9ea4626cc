// files: POSIX file services returning mapped error codes.
#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <string>
#include <vector>
#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "control/qvstring.h"

// Path buffers hold one character more than the longest path the host takes.
static_assert(control::PathCap == PATH_MAX);

namespace platform {

int MapHostError(int err) {
  switch (err) {
    case 0: return 0;
    case ENOENT: return 2;
    // A name too long for the host names no path it can reach.
    case ENOTDIR: case ENAMETOOLONG: return 3;
    case EMFILE: case ENFILE: return 4;
    case EACCES: case EPERM: case EISDIR: case EEXIST: return 5;
    case EBADF: return 6;
    case ENOMEM: return 8;
    // A file that may grow no further (a size limit) cuts a write short
    // just as a full disk does.
    case ENOSPC: case EDQUOT: case EFBIG: return 112;
    case EROFS: return 113;
    case ENXIO: case ENODEV: case ENOMEDIUM: return 114;
    case EIO: return 116;
    default: return 5;
  }
}

namespace {

CriticalHandler criticalHandler = nullptr;

// Armed faults: the host error each operation's call fails with (0: none),
// and how many calls pass first.
struct Armed {
  int err = 0;
  int after = 0;
};
Armed armed[7] = {};
long long freeSpaceForTests = -1;

}  // namespace

// The host error the current call of `op` is to fail with, disarming it.
int TakeFileFault(FileOp op) {
  Armed& a = armed[static_cast<int>(op)];
  if (a.err == 0) return 0;
  if (a.after > 0) {
    --a.after;
    return 0;
  }
  const int err = a.err;
  a.err = 0;
  return err;
}

// After a failed host call with `err`: whether to repeat it (the critical
// handler answered Retry). `code` receives the mapped error.
bool RetryAfterHostError(int err, int& code) {
  code = MapHostError(err);
  if (!IsCriticalCode(code) || criticalHandler == nullptr) return false;
  return criticalHandler(code) == 'R';
}

void SetCriticalHandler(CriticalHandler handler) { criticalHandler = handler; }
bool IsCriticalCode(int code) { return code >= 113 && code <= 116; }

void FailNextFileOp(FileOp op, int hostErrno, int after) { armed[static_cast<int>(op)] = {hostErrno, after}; }
void DisarmFileFaults() {
  for (Armed& a : armed) a = {};
  freeSpaceForTests = -1;
}
void SetFreeSpaceForTests(long long bytes) { freeSpaceForTests = bytes; }

void NormalizePath(std::string& path) {
  NormalizePath(path.data());
  path.resize(std::strlen(path.c_str()));
}

void NormalizePath(char* path) {
  for (char* p = path; *p != 0; ++p)
    if (*p == '\\') *p = '/';
  std::size_t n = std::strlen(path);
  if (n >= 2 && path[1] == ':' && ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z')))
    std::memmove(path, path + 2, n - 1);
}

namespace {

bool Exists(const std::string& name) {
  struct stat st;
  return ::stat(name.c_str(), &st) == 0;
}

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

// Directory listings read for the letter-case rule, kept until
// ForgetDirectoryListings: one statement may look a name up in the same
// directories many times (every built-in name is first looked for as a .m
// file), and reading a directory costs far more than searching a listing.
struct Listing {
  bool readable = false;
  std::unordered_set<std::string> names;
  // Each name folded to lower case -> the first entry (in sorted order)
  // with that folding.
  std::unordered_map<std::string, std::string> folded;
};
std::unordered_map<std::string, Listing> listings;
bool keepListings = false;
// Advanced whenever the listings are cleared or an answer did not come
// from a kept listing alone (see ListingStamp).
std::uint64_t listingStamp = 0;

const Listing& ListingOf(const std::string& dir) {
  if (!keepListings) {
    listings.clear();
    ++listingStamp;
  }
  auto it = listings.find(dir);
  if (it != listings.end()) return it->second;
  Listing l;
  if (DIR* d = ::opendir(dir.empty() ? "." : dir.c_str())) {
    l.readable = true;
    std::vector<std::string> names;
    while (dirent* e = ::readdir(d)) {
      if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
      names.emplace_back(e->d_name);
    }
    ::closedir(d);
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
      std::string key = name;
      for (char& c : key) c = Lower(c);
      l.folded.emplace(std::move(key), name);  // keeps the first in sorted order
      l.names.insert(name);
    }
  }
  return listings.emplace(dir, std::move(l)).first->second;
}

// The name as given, else the lower-case base name, else the first entry of
// the directory (sorted) equal ignoring case. Only the last component is
// folded; directories are taken as given.
bool Resolve(std::string& name) {
  if (name.empty()) return false;
  std::size_t slash = name.rfind('/');
  std::string dir = slash == std::string::npos ? std::string() : name.substr(0, slash + 1);
  std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
  const Listing& l = ListingOf(dir);
  if (base.empty() || base == "." || base == ".." || !l.readable) {
    ++listingStamp;  // answered by the host, not by the listing
    return Exists(name);
  }
  if (l.names.count(base) != 0) return true;
  std::string lower = base;
  for (char& c : lower) c = Lower(c);
  if (l.names.count(lower) != 0) {
    name = dir + lower;
    return true;
  }
  auto it = l.folded.find(lower);
  if (it == l.folded.end()) return false;
  name = dir + it->second;
  return true;
}

}  // namespace

bool ResolveName(char* name, int cap) {
  std::string s(name);
  if (!Resolve(s)) return false;
  if (static_cast<int>(s.size()) > cap) return false;
  std::memcpy(name, s.c_str(), s.size() + 1);
  return true;
}

bool FileExists(const char* name) {
  std::string s(name);
  return Resolve(s);
}

bool FileExistsExact(const char* name) { return Exists(name); }

bool IsDirectory(const char* name) {
  struct stat st;
  return ::stat(name, &st) == 0 && S_ISDIR(st.st_mode);
}

void ForgetDirectoryListings() {
  listings.clear();
  ++listingStamp;
}
void KeepDirectoryListings(bool on) {
  keepListings = on;
  ForgetDirectoryListings();
}
std::uint64_t ListingStamp() { return listingStamp; }

// A name that does not exist: "path not found" (3) when a directory that
// the name needs is missing or the name is too long for the host, else
// "file not found" (2); "access denied" (5) when a directory on the way may
// not be searched, since the file may well be there.
int NotFoundCode(const char* path) {
  const std::string name(path);
  // A name too long for the host (the whole path, or one of its entries)
  // names no path it can reach.
  if (name.size() > static_cast<std::size_t>(control::HostPathMax)) return 3;
  for (std::size_t from = 0; from <= name.size();) {
    std::size_t end = name.find('/', from);
    if (end == std::string::npos) end = name.size();
    if (end - from > NAME_MAX) return 3;
    from = end + 1;
  }
  struct stat st;
  if (::stat(name.c_str(), &st) != 0 && errno == EACCES) return 5;
  std::size_t slash = name.rfind('/');
  if (slash == std::string::npos || slash == 0) return 2;
  const std::string dir = name.substr(0, slash);
  return ::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? 2 : 3;
}

namespace {

// open(2) under the fault seam and the critical handler. Every open is
// made without waiting; what was opened is then checked by its kind (see
// the header): a regular file goes on in the ordinary blocking mode, a
// pipe or a device that may be written keeps the non-blocking mode, and
// anything else is closed again with 5.
int OpenAs(File& f, FileOp op, const char* name, int flags) {
  const bool writing = (flags & O_ACCMODE) != O_RDONLY;
  for (;;) {
    int err = TakeFileFault(op);
    if (err == 0) {
      f.fd = ::open(name, flags | O_NONBLOCK | O_NOCTTY, 0644);
      if (f.fd >= 0) break;
      err = errno;
    }
    f.fd = -1;
    int code = 0;
    if (!RetryAfterHostError(err, code)) return err == ENOENT ? NotFoundCode(name) : code;
  }
  struct stat st;
  if (::fstat(f.fd, &st) != 0) {
    const int code = MapHostError(errno);
    ::close(f.fd);
    f.fd = -1;
    return code;
  }
  if (S_ISREG(st.st_mode)) {
    const int fl = ::fcntl(f.fd, F_GETFL);
    if (fl >= 0) ::fcntl(f.fd, F_SETFL, fl & ~O_NONBLOCK);
    return 0;
  }
  if (writing && (S_ISFIFO(st.st_mode) || S_ISCHR(st.st_mode))) return 0;
  ::close(f.fd);
  f.fd = -1;
  return 5;
}

}  // namespace

int FileCreate(File& f, const char* name) {
  ForgetDirectoryListings();
  return OpenAs(f, FileOp::Create, name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC);
}

int FileAppend(File& f, const char* name) {
  return OpenAs(f, FileOp::Append, name, O_WRONLY | O_APPEND | O_CLOEXEC);
}

int FileOpenRead(File& f, const char* name) {
  std::string s(name);
  if (!Resolve(s)) { f.fd = -1; return NotFoundCode(s.c_str()); }
  if (IsDirectory(s.c_str())) { f.fd = -1; return 5; }
  return OpenAs(f, FileOp::Open, s.c_str(), O_RDONLY | O_CLOEXEC);
}

int FileRead(File& f, void* buf, std::size_t n, std::size_t& got) {
  got = 0;
  if (f.fd < 0) return 6;
  while (got < n) {
    int err = TakeFileFault(FileOp::Read);
    if (err == 0) {
      ssize_t r = ::read(f.fd, static_cast<char*>(buf) + got, n - got);
      if (r == 0) break;
      if (r > 0) {
        got += static_cast<std::size_t>(r);
        continue;
      }
      err = errno;
      if (err == EINTR) continue;
    }
    int code = 0;
    if (!RetryAfterHostError(err, code)) return code;
  }
  return 0;
}

namespace {

// SIGPIPE is held back while a pipe is written, so that a reader that goes
// away makes the write fail (EPIPE) instead of ending the program; a
// SIGPIPE that the write raised is taken off again.
struct PipeSignalHeld {
  sigset_t pipe, before;
  bool wasPending = false;
  PipeSignalHeld() {
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, &before);
    sigset_t pending;
    sigpending(&pending);
    wasPending = sigismember(&pending, SIGPIPE) == 1;
  }
  ~PipeSignalHeld() {
    sigset_t pending;
    sigpending(&pending);
    if (!wasPending && sigismember(&pending, SIGPIPE) == 1) {
      const struct timespec now = {0, 0};
      sigtimedwait(&pipe, nullptr, &now);
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
  }
};

int WriteAll(File& f, const void* buf, std::size_t n) {
  if (f.fd < 0) return 6;
  std::size_t done = 0;
  while (done < n) {
    int err = TakeFileFault(FileOp::Write);
    if (err == 0) {
      ssize_t r = ::write(f.fd, static_cast<const char*>(buf) + done, n - done);
      if (r == 0) return 112;  // nothing written: the disk is full
      if (r > 0) {
        done += static_cast<std::size_t>(r);
        continue;
      }
      err = errno;
      if (err == EINTR) continue;
      // A pipe or device (written without waiting) that takes nothing for
      // a while is not ready; Retry in the critical box waits again.
      if (err == EAGAIN || err == EWOULDBLOCK) {
        struct pollfd p = {f.fd, POLLOUT, 0};
        if (::poll(&p, 1, StallMilliseconds) > 0) continue;  // the write says what came
        err = ENXIO;
      }
    }
    int code = 0;
    if (!RetryAfterHostError(err, code)) return code;
  }
  return 0;
}

}  // namespace

int FileWrite(File& f, const void* buf, std::size_t n) {
  if (f.fd < 0) return 6;
  struct stat st;
  if (::fstat(f.fd, &st) == 0 && S_ISFIFO(st.st_mode)) {
    PipeSignalHeld held;
    return WriteAll(f, buf, n);
  }
  return WriteAll(f, buf, n);
}

int FileClose(File& f) {
  if (f.fd < 0) return 6;
  for (;;) {
    int err = TakeFileFault(FileOp::Close);
    if (err == 0) {
      int r = ::close(f.fd);
      f.fd = -1;
      // The descriptor is gone whatever close reports: nothing to repeat.
      return r < 0 ? MapHostError(errno) : 0;
    }
    int code = 0;
    if (!RetryAfterHostError(err, code)) {
      ::close(f.fd);
      f.fd = -1;
      return code;
    }
  }
}

int FileSize(File& f, std::int64_t& length) {
  length = 0;
  if (f.fd < 0) return 6;
  struct stat st;
  if (::fstat(f.fd, &st) != 0) return MapHostError(errno);
  length = st.st_size;
  return 0;
}

int FileTruncate(const char* name, std::int64_t length) {
  struct stat st;
  if (::stat(name, &st) != 0) return MapHostError(errno);
  if (!S_ISREG(st.st_mode)) return 0;
  return ::truncate(name, static_cast<off_t>(length)) == 0 ? 0 : MapHostError(errno);
}

int FileRemove(const char* name) {
  if (::unlink(name) != 0) return MapHostError(errno);
  ForgetDirectoryListings();
  return 0;
}

int FileLength(const char* name, std::int64_t& length) {
  length = 0;
  std::string s(name);
  if (!Resolve(s)) return 2;
  struct stat st;
  if (::stat(s.c_str(), &st) != 0) return MapHostError(errno);
  length = st.st_size;
  return 0;
}

std::uint64_t FreeSpace(const char* path) {
  if (freeSpaceForTests >= 0) return static_cast<std::uint64_t>(freeSpaceForTests);
  // The path itself, else the nearest directory above it that exists.
  std::string dir = path != nullptr ? path : "";
  for (;;) {
    struct statvfs v;
    const char* at = dir.empty() ? "." : dir.c_str();
    if (::statvfs(at, &v) == 0) return static_cast<std::uint64_t>(v.f_bavail) * v.f_frsize;
    if (dir.empty() || dir == "/") return 0;
    const std::size_t slash = dir.find_last_of('/');
    dir.resize(slash == std::string::npos ? 0 : slash == 0 ? 1 : slash);
  }
}

}  // namespace platform
