// files: POSIX file services returning mapped error codes.
#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>
#include <algorithm>
#include <unordered_map>
#include <unordered_set>

namespace platform {

int MapHostError(int err) {
  switch (err) {
    case 0: return 0;
    case ENOENT: return 2;
    case ENOTDIR: return 3;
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

// Armed faults: the host error each operation's next call fails with (0: none).
int armed[7] = {};
long long freeSpaceForTests = -1;

// The host error the next call of `op` is to fail with, disarming it.
int TakeFault(FileOp op) {
  int& e = armed[static_cast<int>(op)];
  int err = e;
  e = 0;
  return err;
}

// After a failed host call with `err`: whether to repeat it (the critical
// handler answered Retry). `code` receives the mapped error.
bool RetryAfter(int err, int& code) {
  code = MapHostError(err);
  if (!IsCriticalCode(code) || criticalHandler == nullptr) return false;
  return criticalHandler(code) == 'R';
}

}  // namespace

void SetCriticalHandler(CriticalHandler handler) { criticalHandler = handler; }
bool IsCriticalCode(int code) { return code >= 113 && code <= 116; }

void FailNextFileOp(FileOp op, int hostErrno) { armed[static_cast<int>(op)] = hostErrno; }
void DisarmFileFaults() {
  for (int& e : armed) e = 0;
  freeSpaceForTests = -1;
}
void SetFreeSpaceForTests(long long bytes) { freeSpaceForTests = bytes; }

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

namespace {

// A name that does not exist: "path not found" (3) when a directory that
// the name needs is missing, else "file not found" (2); "access denied"
// (5) when a directory on the way may not be searched, since the file may
// well be there.
int NotFoundCode(const std::string& name) {
  struct stat st;
  if (::stat(name.c_str(), &st) != 0 && errno == EACCES) return 5;
  std::size_t slash = name.rfind('/');
  if (slash == std::string::npos || slash == 0) return 2;
  const std::string dir = name.substr(0, slash);
  return ::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? 2 : 3;
}

// open(2) under the fault seam and the critical handler.
int OpenAs(File& f, FileOp op, const char* name, int flags) {
  for (;;) {
    int err = TakeFault(op);
    if (err == 0) {
      f.fd = ::open(name, flags, 0644);
      if (f.fd >= 0) return 0;
      err = errno;
    }
    f.fd = -1;
    int code = 0;
    if (!RetryAfter(err, code)) return err == ENOENT ? NotFoundCode(name) : code;
  }
}

}  // namespace

int FileCreate(File& f, const char* name) {
  ForgetDirectoryListings();
  return OpenAs(f, FileOp::Create, name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC);
}

int FileAppend(File& f, const char* name) {
  ForgetDirectoryListings();
  return OpenAs(f, FileOp::Append, name, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC);
}

int FileOpenRead(File& f, const char* name) {
  std::string s(name);
  if (!Resolve(s)) { f.fd = -1; return NotFoundCode(s); }
  if (IsDirectory(s.c_str())) { f.fd = -1; return 5; }
  // Opened without waiting (a named pipe that no one writes to would hold
  // the open for ever), then read as any file.
  const int r = OpenAs(f, FileOp::Open, s.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (r == 0) {
    const int flags = ::fcntl(f.fd, F_GETFL);
    if (flags >= 0) ::fcntl(f.fd, F_SETFL, flags & ~O_NONBLOCK);
  }
  return r;
}

int FileRead(File& f, void* buf, std::size_t n, std::size_t& got) {
  got = 0;
  if (f.fd < 0) return 6;
  while (got < n) {
    int err = TakeFault(FileOp::Read);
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
    if (!RetryAfter(err, code)) return code;
  }
  return 0;
}

int FileWrite(File& f, const void* buf, std::size_t n) {
  if (f.fd < 0) return 6;
  std::size_t done = 0;
  while (done < n) {
    int err = TakeFault(FileOp::Write);
    if (err == 0) {
      ssize_t r = ::write(f.fd, static_cast<const char*>(buf) + done, n - done);
      if (r == 0) return 112;  // nothing written: the disk is full
      if (r > 0) {
        done += static_cast<std::size_t>(r);
        continue;
      }
      err = errno;
      if (err == EINTR) continue;
    }
    int code = 0;
    if (!RetryAfter(err, code)) return code;
  }
  return 0;
}

int FileClose(File& f) {
  if (f.fd < 0) return 6;
  for (;;) {
    int err = TakeFault(FileOp::Close);
    if (err == 0) {
      int r = ::close(f.fd);
      f.fd = -1;
      // The descriptor is gone whatever close reports: nothing to repeat.
      return r < 0 ? MapHostError(errno) : 0;
    }
    int code = 0;
    if (!RetryAfter(err, code)) {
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

int FileReplace(const char* temp, const char* target) {
  struct stat st;
  if (::stat(target, &st) == 0 && ::chmod(temp, st.st_mode & 07777) != 0)
    return MapHostError(errno);
  for (;;) {
    int err = TakeFault(FileOp::Rename);
    if (err == 0) {
      if (::rename(temp, target) == 0) break;
      err = errno;
    }
    int code = 0;
    if (!RetryAfter(err, code)) return code;
  }
  ForgetDirectoryListings();
  return 0;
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
