// files: POSIX file services returning mapped error codes.
#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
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
    case ENOSPC: case EDQUOT: return 112;
    case EROFS: return 113;
    case ENXIO: case ENODEV: case ENOMEDIUM: return 114;
    case EIO: return 116;
    default: return 5;
  }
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

int FileCreate(File& f, const char* name) {
  ForgetDirectoryListings();
  f.fd = ::open(name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  return f.fd < 0 ? MapHostError(errno) : 0;
}

int FileAppend(File& f, const char* name) {
  ForgetDirectoryListings();
  f.fd = ::open(name, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  return f.fd < 0 ? MapHostError(errno) : 0;
}

int FileOpenRead(File& f, const char* name) {
  std::string s(name);
  if (!Resolve(s)) { f.fd = -1; return 2; }
  if (IsDirectory(s.c_str())) { f.fd = -1; return 5; }
  f.fd = ::open(s.c_str(), O_RDONLY | O_CLOEXEC);
  return f.fd < 0 ? MapHostError(errno) : 0;
}

int FileRead(File& f, void* buf, std::size_t n, std::size_t& got) {
  got = 0;
  if (f.fd < 0) return 6;
  while (got < n) {
    ssize_t r = ::read(f.fd, static_cast<char*>(buf) + got, n - got);
    if (r < 0) {
      if (errno == EINTR) continue;
      return MapHostError(errno);
    }
    if (r == 0) break;
    got += static_cast<std::size_t>(r);
  }
  return 0;
}

int FileWrite(File& f, const void* buf, std::size_t n) {
  if (f.fd < 0) return 6;
  std::size_t done = 0;
  while (done < n) {
    ssize_t r = ::write(f.fd, static_cast<const char*>(buf) + done, n - done);
    if (r < 0) {
      if (errno == EINTR) continue;
      return MapHostError(errno);
    }
    if (r == 0) return 112;
    done += static_cast<std::size_t>(r);
  }
  return 0;
}

int FileClose(File& f) {
  if (f.fd < 0) return 6;
  int r = ::close(f.fd);
  f.fd = -1;
  return r < 0 ? MapHostError(errno) : 0;
}

int FileReplace(const char* temp, const char* target) {
  struct stat st;
  if (::stat(target, &st) == 0 && ::chmod(temp, st.st_mode & 07777) != 0)
    return MapHostError(errno);
  if (::rename(temp, target) != 0) return MapHostError(errno);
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

}  // namespace platform
