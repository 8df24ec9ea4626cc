// DIARYHAN: diary state, transcript hand-off and the line-mode sink.
#include "env/diaryhan.h"

#include <cstring>
#include <string>

#include "console/dialog.h"
#include "console/rw.h"
#include "console/user.h"
#include "control/errors.h"
#include "platform/files.h"

namespace env {

bool DiaryOpen = false;
control::PathName DiaryName;
int SpaceWarning = 0;

namespace {

constexpr int WriteBlock = 5120;  // bytes passed to the host per write

std::FILE* sink = nullptr;
std::string held;  // the open line not yet written to the sink

unsigned char Filtered(unsigned char c) {
  return (c >= 32 && c <= 126) || c == '\r' || c == '\n' ? c : ' ';
}

// Writes text[first .. first+count-1], filtered or not, to an open file.
int WriteRange(platform::File& f, const char* text, int first, int count, bool filter) {
  char block[WriteBlock];
  int n = 0;
  for (int i = 0; i < count; ++i) {
    unsigned char c = static_cast<unsigned char>(text[first + i]);
    block[n++] = static_cast<char>(filter ? Filtered(c) : c);
    if (n == WriteBlock || i == count - 1) {
      int r = platform::FileWrite(f, block, static_cast<std::size_t>(n));
      if (r != 0) return r;
      n = 0;
    }
  }
  return 0;
}

int WriteFile(const char* name, const char* text, int first, int count, bool append, bool filter) {
  platform::File f;
  int r = append ? platform::FileAppend(f, name) : platform::FileCreate(f, name);
  if (r != 0) return r;
  r = WriteRange(f, text, first, count, filter);
  int c = platform::FileClose(f);
  return r != 0 ? r : c;
}

void ToSink(const char* text, int first, int count) {
  for (int i = 0; i < count; ++i) {
    unsigned char c = static_cast<unsigned char>(text[first + i]);
    if (c == '\r') continue;
    held.push_back(c == '\n' || (c >= 32 && c <= 126) ? static_cast<char>(c) : ' ');
  }
  std::size_t last = held.rfind('\n');
  if (last != std::string::npos) {
    std::fwrite(held.data(), 1, last + 1, sink);
    std::fflush(sink);
    held.erase(0, last + 1);
  }
}

}  // namespace

void InitDiary() {
  DiaryOpen = false;
  DiaryName = "diary.";
  SpaceWarning = 0;
}

void WriteDiary(const char* text, int first, int count) {
  if (count <= 0) return;
  if (sink != nullptr) ToSink(text, first, count);
  if (!DiaryOpen) return;
  int r = WriteFile(DiaryName.c_str(), text, first, count, true, true);
  if (r != 0) {
    // The diary is given up; the text stays in the transcript.
    DiaryOpen = false;
    SpaceWarning = 0;
    console::ConsoleWriteString(" Output to diary file is discontinued. ");
    console::ConsoleWriteLn();
  }
}

void BannerLine(const char* line, const char* mark, char* out, int cap) {
  constexpr int BannerCap = 81;
  std::string s = line;
  while (static_cast<int>(s.size()) < 76) s = std::string(mark) + s + mark;
  if (static_cast<int>(s.size()) > BannerCap) s.resize(BannerCap);
  control::StrAssign(out, cap, s.c_str());
}

void SaveTranscriptFile(const char* name, const char* text, int first, int count) {
  bool append = false;
  if (platform::FileExists(name)) {
    char c = console::FileExistsChoice(1, name);
    if (c != 'A' && c != 'O') {
      console::WriteS("Request cancelled. No transcript written.");
      console::WriteL();
      return;
    }
    append = c == 'A';
  }
  int r = WriteFile(name, text, first, count, append, true);
  if (r != 0) {
    console::WriteS(" Failure saving transcript. Try again.");
    console::WriteL();
    control::ReportDOSError(r);
    console::WriteL();
    return;
  }
  std::string line = std::string("Transcript to here saved on ") + name;
  char banner[82];
  BannerLine(line.c_str(), "--", banner, 81);
  console::WriteS(banner);
  console::WriteL();
  std::string tail = std::string(banner) + "\r\n";
  WriteFile(name, tail.c_str(), 0, static_cast<int>(tail.size()), true, false);
}

void OpenLineModeSink(std::FILE* out) {
  sink = out;
  held.clear();
}

bool LineModeSinkOpen() { return sink != nullptr; }

void WriteLineModeSinkRaw(const char* bytes, std::size_t n) {
  if (sink == nullptr || n == 0) return;
  std::fwrite(bytes, 1, n, sink);
  std::fflush(sink);
}

void CloseLineModeSink(bool dropOpenLine) {
  if (sink == nullptr) return;
  if (!dropOpenLine && !held.empty()) std::fwrite(held.data(), 1, held.size(), sink);
  std::fflush(sink);
  held.clear();
  sink = nullptr;
}

}  // namespace env
