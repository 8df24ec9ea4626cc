// LASTSESSION: the transcript kept between sessions of the full-screen program.
#include "env/lastsession.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "console/keyboard.h"
#include "console/topandbo.h"
#include "console/user.h"
#include "env/diaryhan.h"
#include "platform/files.h"
#include "platform/wholefile.h"

namespace env {

const char* const KeptBannerText = " transcript of the last session ";

namespace {

constexpr const char* DirectoryName = "qorveld";
constexpr const char* FileName = "transcript";
constexpr const char* ForeignNote = " Last session not shown: its file is not a transcript";

bool keeping = false;
bool foreign = false;  // the file read was not the program's
std::string readText;  // the tail of the file read, to place
std::string taken;     // the tail of this session, to save

bool IsLineKind(unsigned char c) { return c >= 1 && c <= 3; }

// A byte that the transcript stores: the line kinds and markers 1..7,
// carriage return, line feed and 32..126.
bool TranscriptByte(unsigned char c) {
  return (c >= 1 && c <= 7) || c == '\r' || c == '\n' || (c >= 32 && c <= 126);
}

bool Absolute(const char* path) { return path != nullptr && path[0] == '/'; }

// The directory holding the file: the state directory's "qorveld".
std::string KeptDirectory() {
  const char* state = std::getenv("XDG_STATE_HOME");
  if (Absolute(state)) return std::string(state) + "/" + DirectoryName;
  const char* home = std::getenv("HOME");
  if (Absolute(home)) return std::string(home) + "/.local/state/" + DirectoryName;
  return "";
}

// Creates every missing directory of `path`, each owner-only. 0 or the
// host's error number.
int MakeDirectories(const std::string& path) {
  for (std::size_t slash = 1; slash != std::string::npos;) {
    slash = path.find('/', slash + 1);
    const std::string part = path.substr(0, slash);
    if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return errno;
  }
  return 0;
}

// Reads the whole file of at most `limit` bytes; Foreign for anything that
// cannot be the program's file (a link, not a regular file, another
// owner's, too long), Empty when it is missing, empty or unreadable.
KeptCheck ReadKeptFile(const std::string& path, std::size_t limit, std::string& data) {
  data.clear();
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return errno == ELOOP ? KeptCheck::Foreign : KeptCheck::Empty;
  struct stat st {};
  KeptCheck result = KeptCheck::Good;
  if (::fstat(fd, &st) != 0) result = KeptCheck::Empty;
  else if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) result = KeptCheck::Foreign;
  else if (static_cast<std::size_t>(st.st_size) > limit) result = KeptCheck::Foreign;
  if (result == KeptCheck::Good) {
    // One byte more than the limit is asked for: a file that grew since
    // its size was read shows as too long.
    data.resize(limit + 1);
    std::size_t got = 0;
    while (got < data.size()) {
      const ssize_t r = ::read(fd, &data[got], data.size() - got);
      if (r < 0 && errno == EINTR) continue;
      if (r < 0) {
        result = KeptCheck::Empty;
        break;
      }
      if (r == 0) break;
      got += static_cast<std::size_t>(r);
    }
    data.resize(result == KeptCheck::Good ? got : 0);
    if (got > limit) result = KeptCheck::Foreign;
  }
  ::close(fd);
  return result;
}

// The banner line between the kept text and the new session, as the
// transcript stores a line of normal output.
std::string BannerLineBytes() {
  char banner[82];
  BannerLine(KeptBannerText, "--", banner, 81);
  return std::string(1, '\3') + banner + "\r\n";
}

}  // namespace

std::string KeptTranscriptPath() {
  const std::string dir = KeptDirectory();
  return dir.empty() ? "" : dir + "/" + FileName;
}

KeptCheck CheckKeptText(const char* data, std::size_t n) {
  if (n == 0) return KeptCheck::Empty;
  if (n > KeptCap + KeptSlack) return KeptCheck::Foreign;
  if (!IsLineKind(static_cast<unsigned char>(data[0])) || data[n - 1] != '\n') return KeptCheck::Foreign;
  for (std::size_t i = 0; i < n; ++i) {
    const unsigned char c = static_cast<unsigned char>(data[i]);
    if (!TranscriptByte(c)) return KeptCheck::Foreign;
    // The transcript has carriage returns only at line ends.
    if (c == '\r' && (i + 1 == n || data[i + 1] != '\n')) return KeptCheck::Foreign;
  }
  return KeptCheck::Good;
}

std::string KeptTail(const char* text, std::size_t n, std::size_t cap) {
  // The first line start within the last `cap` bytes whose first byte is
  // a line kind: a line that continues a matrix or a statement would have
  // no kind to take its colour from.
  std::size_t start = n > cap ? n - cap : 0;
  while (start < n && !((start == 0 || text[start - 1] == '\n') &&
                        IsLineKind(static_cast<unsigned char>(text[start]))))
    ++start;
  std::string tail(text + start, n - start);
  for (std::size_t i = 0; i < tail.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(tail[i]);
    const bool loneReturn = c == '\r' && (i + 1 == tail.size() || tail[i + 1] != '\n');
    if (!TranscriptByte(c) || loneReturn) tail[i] = ' ';
  }
  return tail;
}

void StartKeeping(bool load) {
  StopKeeping();
  keeping = true;
  const std::string path = KeptTranscriptPath();
  if (!load || path.empty()) return;
  std::string data;
  KeptCheck check = ReadKeptFile(path, KeptCap + KeptSlack, data);
  if (check == KeptCheck::Good) check = CheckKeptText(data.data(), data.size());
  foreign = check == KeptCheck::Foreign;
  if (check != KeptCheck::Good) return;
  const std::size_t banner = BannerLineBytes().size();
  readText = KeptTail(data.data(), data.size(), console::EarlierTextCap - banner);
}

void StopKeeping() {
  keeping = foreign = false;
  readText.clear();
  taken.clear();
}

void PlaceLastSession() {
  if (!keeping || console::LineMode()) return;
  if (foreign) {
    console::ShowStatusMessage(ForeignNote);
    foreign = false;
  }
  if (readText.empty()) return;
  const std::string text = readText + BannerLineBytes();
  readText.clear();
  console::PlaceEarlierText(text.data(), static_cast<int>(text.size()));
}

void TakeLastSession() {
  if (!keeping || console::LineMode()) return;
  const std::string lines = console::TranscriptLines();
  taken = KeptTail(lines.data(), lines.size(), KeptCap);
}

bool SaveLastSession() {
  if (!keeping || taken.empty()) return true;
  const std::string path = KeptTranscriptPath();
  const std::string dir = KeptDirectory();
  int err = path.empty() ? ENOENT : MakeDirectories(dir);
  // The file's directory must be the user's own and closed to others: a
  // directory someone else can write could have the file swapped.
  struct stat st {};
  if (err == 0 && ::lstat(dir.c_str(), &st) != 0) err = errno;
  if (err == 0 && (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() || (st.st_mode & 022) != 0))
    err = EPERM;
  if (err == 0) err = WriteKeptFile(path, taken.data(), taken.size());
  taken.clear();
  if (err == 0) return true;
  std::fprintf(stderr, "qorveld: the transcript was not kept in %s: %s\n",
               path.empty() ? "(no home directory)" : path.c_str(), std::strerror(err));
  return false;
}

int WriteKeptFile(const std::string& target, const char* data, std::size_t n) {
  // The file is the program's own, in a directory closed to others: what
  // stands at its name and is not a plain file of the user's (a link, a
  // directory) is removed, not written through, and the file is owner-only
  // whatever mode it was given since.
  struct stat st {};
  if (::lstat(target.c_str(), &st) == 0) {
    if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
      if (::unlink(target.c_str()) != 0 && errno != ENOENT) return errno;
    } else if ((st.st_mode & 07777) != 0600 && ::chmod(target.c_str(), 0600) != 0) {
      return errno;
    }
  }
  // The console is closed by now: a critical error fails at once instead of
  // asking in a box.
  platform::SetCriticalHandler(nullptr);
  switch (platform::WriteWholeFile(target.c_str(), data, n, nullptr, 0600)) {
    case 0: return 0;
    case 2: case 3: return ENOENT;
    case 4: return EMFILE;
    case 5: return EACCES;
    case 112: return ENOSPC;
    case 113: return EROFS;
    case 114: return ENXIO;
    default: return EIO;
  }
}

}  // namespace env
