// DIARYHAN: diary state, banners, disk-space warnings, write recovery,
// saving the transcript and the line-mode sink.
#include "env/diaryhan.h"

#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <string>

#include "console/dialog.h"
#include "console/user.h"
#include "control/errors.h"
#include "env/qvdos.h"
#include "env/textbuff.h"
#include "platform/files.h"
#include "platform/wholefile.h"

namespace env {

bool DiaryOpen = false;
control::PathName DiaryName;
int SpaceWarning = 0;

namespace {

constexpr int BannerCap = 81;  // a banner line is built in this many characters

std::FILE* sink = nullptr;
std::string held;  // the open line not yet written to the sink

// The error of the last failed diary write (reported when the diary is
// given up).
int lastWriteError = 0;

// Diary text not yet in the file. A write that fails while the user types
// a statement (or line mode reads one) is not followed by the dialog at
// once, since its report would land in the statement: the text waits here,
// later text joins it, and the next hand-off after the entry tries again
// with the dialog.
std::string pending;
bool failureWaiting = false;

// The line-mode output. The statement typed at a terminal that is also
// the output is already on the screen (the terminal echoed it): the sink
// shows the open line as the prompt before the program waits and drops the
// echoed line from what follows (echoSkip), so that every statement shows
// once. A failed write is reported once on standard error; nothing more
// is written after it.
bool sinkIsTerminal = false;
bool sinkFailed = false;
int echoSkip = 0;           // lines the terminal echoed, still to be left out
bool promptShown = false;   // a prompt waits for its line
std::string prompt;         // the prompt shown last (shown again after a Ctrl-C)

void SinkWrite(std::FILE* f, const char* bytes, std::size_t n) {
  if (sinkFailed || n == 0) return;
  std::size_t done = 0;
  int err = 0;
  while (done < n) {
    errno = 0;
    const std::size_t w = std::fwrite(bytes + done, 1, n - done, f);
    done += w;
    if (done < n) {
      if (errno == EINTR) {
        std::clearerr(f);
        continue;
      }
      err = errno != 0 ? errno : EIO;
      break;
    }
  }
  while (err == 0 && std::fflush(f) != 0) {
    if (errno != EINTR) err = errno != 0 ? errno : EIO;
    else std::clearerr(f);
  }
  if (err == 0) return;
  sinkFailed = true;
  std::fprintf(stderr, "qorveld: write error on standard output: %s\n", std::strerror(err));
}

void ToSink(const std::string& chunk) {
  for (char ch : chunk) {
    unsigned char c = static_cast<unsigned char>(ch);
    if (c == '\r') continue;
    if (echoSkip > 0) {
      if (c == '\n') --echoSkip;
      continue;
    }
    held.push_back(c == '\n' || (c >= 32 && c <= 126) ? static_cast<char>(c) : ' ');
  }
  std::size_t last = held.rfind('\n');
  if (last != std::string::npos) {
    SinkWrite(sink, held.data(), last + 1);
    held.erase(0, last + 1);
  }
}

int WriteString(const char* name, const std::string& s, bool append, bool filter) {
  control::TextRange r;
  r.text = const_cast<char*>(s.data());
  r.TxMin = 0;
  r.TxMax = static_cast<int>(s.size()) - 1;
  r.Tx = 0;
  r.size = static_cast<int>(s.size());
  int result = 0;
  WriteText(name, r, append, filter, result);
  return result;
}

// A banner line written into the transcript on a line of its own.
void WriteBanner(const std::string& line, const char* mark) {
  char banner[BannerCap + 1];
  BannerLine(line.c_str(), mark, banner, BannerCap);
  console::WriteS(banner);
}

std::string Stamp() {
  char t[18];
  TimeStamp(t);
  return t;
}

// The directory part of a path, for the free-space query.
std::string DirectoryOf(const char* path) {
  std::string p = path;
  std::size_t slash = p.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : p.substr(0, slash);
}

// The warnings come one per check and in order; the last one at every
// check while it lasts.
void CheckDiskSpace() {
  const std::uint64_t f = FreeDiskSpace(DirectoryOf(DiaryName.c_str()).c_str());
  if (f < 5000 && SpaceWarning == 0) {
    SpaceWarning = 1;
    console::MessageBox("WARNING: less than 5000 bytes left on diary diskette. Press a key:");
  } else if (f < 2000 && SpaceWarning == 1) {
    SpaceWarning = 2;
    std::string text = "WARNING: less than 2000 bytes left on diary diskette. Press a key:";
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    console::MessageBox(text.c_str());
  } else if (f < 1000 && SpaceWarning == 2) {
    console::MessageBox("DIARY DISK EMPTY. CLOSE DIARY NOW. PRESS A KEY: ");
  }
}

enum class Opening { Opened, Cancelled, Failed };

// Opens the diary file for `name` (DiaryName becomes its full path): Append
// or OverWrite when it exists, else a new file; the file is closed again
// at once. Checks the disk space whatever the answer.
Opening OpenDiaryFile(const char* name, bool& reopened) {
  reopened = false;
  std::string n = WithoutBlanks(name);
  const std::size_t len = n.size();
  if (len == 0 || (len == 2 && n[1] == ':') || n[len - 1] == '\\' || n[len - 1] == '/') n += DefaultDiaryName;
  // A full path too long for the host opens nothing: cut, it would name
  // another file.
  char path[control::PathCap + 1];
  const bool fits = ExpandPath(n.c_str(), path);
  DiaryName = fits ? path : n.c_str();
  Opening result = Opening::Failed;
  if (fits) {
    bool append = false, cancel = false;
    if (platform::FileExistsExact(path)) {
      char c = console::FileExistsChoice(0, path);
      append = c == 'A';
      cancel = c != 'A' && c != 'O';
    }
    if (cancel) {
      result = Opening::Cancelled;
    } else {
      // OverWrite (or a new file) empties it as a whole-file write.
      platform::File f;
      int r = append ? platform::FileAppend(f, path) : platform::WriteWholeFile(path, "", 0);
      if (append && r == 0) r = platform::FileClose(f);
      result = r == 0 ? Opening::Opened : Opening::Failed;
      reopened = append && r == 0;
    }
  }
  CheckDiskSpace();
  return result;
}

void Cancelled() {
  console::WriteL();
  console::WriteS("Request to open diary is cancelled.");
  console::WriteL();
}

// The diary stops; the transcript keeps everything.
void GiveUp() {
  DiaryOpen = false;
  SpaceWarning = 0;
  control::ReportDOSError(lastWriteError);
  console::WriteL();
  WriteBanner(" Output to diary file is discontinued. ", "@@");
  console::WriteL();
}

// After "new file": the diary is reopened under `name`, asking for another
// name while that fails.
void ReplaceDiaryFile(const char* name) {
  DiaryOpen = false;
  SpaceWarning = 0;
  char n[control::PathCap + 1];
  control::StrAssign(n, control::PathCap, name);
  for (;;) {
    bool reopened = false;
    Opening o = OpenDiaryFile(n, reopened);
    if (o == Opening::Opened) {
      DiaryOpen = true;
      break;
    }
    if (o == Opening::Cancelled) {
      Cancelled();
      break;
    }
    control::StrAssign(n, control::PathCap, DiaryName.c_str());
    if (!console::AskNewDiaryName(n)) break;
  }
  if (!DiaryOpen) GiveUp();
}

std::string DiaryBannerText(const char* what) {
  return std::string(" Diary file: ") + DiaryName.c_str() + what + Stamp();
}

}  // namespace

void InitDiary() {
  DiaryOpen = false;
  DiaryName = DefaultDiaryName;
  SpaceWarning = 0;
  lastWriteError = 0;
  pending.clear();
  failureWaiting = false;
}

void OpenDiary(const char* name) {
  if (DiaryOpen) {
    console::ShowMessage("Diary already open. Cannot open two!");
    return;
  }
  console::FlushDiary();  // the diary begins with what follows
  bool reopened = false;
  switch (OpenDiaryFile(name, reopened)) {
    case Opening::Cancelled:
      Cancelled();
      return;
    case Opening::Failed:
      console::WriteL();
      console::WriteS("Trouble opening file. (Illegal path name?) No diary Opened.");
      console::WriteL();
      control::NoteFailure();
      return;
    case Opening::Opened:
      break;
  }
  console::StartNormalOutput();
  console::WriteL();
  WriteBanner(DiaryBannerText(reopened ? " reopened at  Date/Time: " : " opened at  Date/Time: "), "**");
  console::WriteL();
  WriteBanner("(Type   DIARY OFF   to close the diary.)", "  ");
  console::WriteL();
  DiaryOpen = true;
  SpaceWarning = 0;
  pending.clear();
  failureWaiting = false;
}

void CloseDiary(bool quiet) {
  console::FlushDiary();
  if (!DiaryOpen) {
    if (!quiet) console::ShowMessage("Can't close diary; none currently open.");
    return;
  }
  console::WriteL();
  WriteBanner(DiaryBannerText(" closed at  Date/Time: "), "**");
  console::WriteL();
  console::FlushDiary();  // the closing banner reaches the file
  DiaryOpen = false;
  SpaceWarning = 0;
  console::StartNormalOutput();
}

void ShowDiaryStatus() {
  console::StartNormalOutput();
  if (DiaryOpen) {
    console::WriteS("Diary File is: ");
    console::WriteS(DiaryName.c_str());
  } else {
    console::WriteS("No diary is now open.");
  }
  console::WriteL();
  console::WriteL();
}

void WriteDiary(const char* text, int first, int count) {
  if (count <= 0) return;
  const std::string chunk(text + first, static_cast<std::size_t>(count));
  if (sink != nullptr) ToSink(chunk);
  if (!DiaryOpen) return;
  pending += chunk;
  const bool canReport = !console::EntryOpen();
  if (failureWaiting && !canReport) return;
  failureWaiting = false;
  CheckDiskSpace();
  for (;;) {
    int r = WriteString(DiaryName.c_str(), pending, true, true);
    if (r == 0) {
      pending.clear();
      return;
    }
    lastWriteError = r;
    if (!canReport) {
      failureWaiting = true;
      return;
    }
    char name[control::PathCap + 1];
    control::StrAssign(name, control::PathCap, DiaryName.c_str());
    switch (console::DiskWriteProblem(r, name)) {
      case 1:
        break;  // try again
      case 2:
        ReplaceDiaryFile(name);
        if (!DiaryOpen) {
          pending.clear();
          return;
        }
        break;
      default:
        GiveUp();
        pending.clear();
        return;
    }
  }
}

void BannerLine(const char* line, const char* mark, char* out, int cap) {
  std::string s(line, std::min<std::size_t>(std::strlen(line), BannerCap));
  while (static_cast<int>(s.size()) < 76) s = std::string(mark) + s + mark;
  if (static_cast<int>(s.size()) > BannerCap) s.resize(BannerCap);
  control::StrAssign(out, cap, s.c_str());
}

void SaveTranscriptFile(const char* name, const char* text, int first, int count) {
  bool append = false;
  if (platform::FileExistsExact(name)) {
    char c = console::FileExistsChoice(1, name);
    if (c != 'A' && c != 'O') {
      console::WriteS("Request cancelled. No transcript written.");
      console::WriteL();
      return;
    }
    append = c == 'A';
  }
  int r = WriteString(name, std::string(text + first, static_cast<std::size_t>(count > 0 ? count : 0)),
                      append, true);
  if (r != 0) {
    console::WriteS(" Failure saving transcript. Try again.");
    console::WriteL();
    control::ReportDOSError(r);
    console::WriteL();
    return;
  }
  char banner[BannerCap + 1];
  BannerLine((std::string("Transcript to here saved on ") + name).c_str(), "--", banner, BannerCap);
  console::WriteS(banner);
  console::WriteL();
  // The file ends with the banner too, when it can still be appended to.
  WriteString(name, std::string(banner) + "\r\n", true, false);
}

void OpenLineModeSink(std::FILE* out) {
  sink = out;
  held.clear();
  const int fd = out != nullptr ? ::fileno(out) : -1;
  sinkIsTerminal = fd >= 0 && ::isatty(fd) != 0;
  sinkFailed = false;
  echoSkip = 0;
  promptShown = false;
  prompt.clear();
}

bool LineModeSinkOpen() { return sink != nullptr; }

bool LineModeOutputFailed() { return sinkFailed; }

bool LineModeOutputIsTerminal() { return sink != nullptr && sinkIsTerminal; }

void ShowLineModePrompt(bool again) {
  if (sink == nullptr) return;
  if (!again) prompt = held;
  promptShown = true;
  if (sinkIsTerminal) {
    if (again) SinkWrite(sink, "\n", 1);
    SinkWrite(sink, prompt.data(), prompt.size());
    held.clear();
  } else if (::isatty(2) != 0) {
    // The transcript's bytes stay as they are; the prompt goes beside them.
    if (again) std::fputc('\n', stderr);
    std::fputs(prompt.c_str(), stderr);
    std::fflush(stderr);
  }
}

void LineModeLineTyped() {
  if (sink == nullptr || !promptShown) return;
  promptShown = false;
  if (sinkIsTerminal) ++echoSkip;
}

void EndLineModePrompt() {
  if (sink == nullptr || !promptShown) return;
  promptShown = false;
  if (sinkIsTerminal) SinkWrite(sink, "\n", 1);
  else if (::isatty(2) != 0) std::fputc('\n', stderr);
}

void WriteLineModeSinkRaw(const char* bytes, std::size_t n) {
  if (sink == nullptr || n == 0) return;
  SinkWrite(sink, bytes, n);
}

void CloseLineModeSink(bool dropOpenLine) {
  if (sink == nullptr) return;
  if (!dropOpenLine && !held.empty()) SinkWrite(sink, held.data(), held.size());
  held.clear();
  sink = nullptr;
  echoSkip = 0;
  promptShown = false;
}

}  // namespace env
