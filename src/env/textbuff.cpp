// TEXTBUFF: whole text files loaded into the far heap.
#include "env/textbuff.h"

#include <cstdint>
#include <string>

#include "console/user.h"
#include "control/errors.h"
#include "platform/files.h"
#include "platform/heap.h"
#include "platform/wholefile.h"

namespace env {

namespace {

void ReportSystemError(int code) {
  control::ReportDOSError(code);
  console::WriteL();
}

}  // namespace

void LoadText(const char* name, int minSize, control::TextRange& range, int& result) {
  range = control::TextRange{};
  range.text = nullptr;
  range.size = 0;
  const std::size_t free = platform::LargestFreeBlock();
  if (free < 16 || (minSize > 0 && static_cast<std::size_t>(minSize) > free)) {
    result = ltNoFreeMemory;
    return;
  }
  platform::File f;
  int err = platform::FileOpenRead(f, name);
  if (err != 0) {
    result = err == 2 ? ltNotFound : ltCannotOpen;
    ReportSystemError(err);
    return;
  }
  std::int64_t n = 0;
  err = platform::FileLength(name, n);
  if (err != 0) {
    platform::FileClose(f);
    result = ltCannotOpen;
    ReportSystemError(err);
    return;
  }
  const bool tooLong = n + 2 > MaxTextSize;
  const bool noRoom = static_cast<std::uint64_t>(n + 2) > free;
  if (tooLong || noRoom) {
    platform::FileClose(f);
    result = noRoom ? ltNoMemory : ltTooLong;
    return;
  }
  const int length = static_cast<int>(n);
  const int size = length + 2 > minSize ? length + 2 : minSize;
  char* text = static_cast<char*>(platform::HeapAlloc(static_cast<std::size_t>(size)));
  if (text == nullptr) {
    platform::FileClose(f);
    result = ltNoMemory;
    return;
  }
  std::size_t got = 0;
  err = platform::FileRead(f, text + 1, static_cast<std::size_t>(length), got);
  platform::FileClose(f);
  if (err != 0 || got != static_cast<std::size_t>(length)) {
    platform::HeapFree(text, static_cast<std::size_t>(size));
    result = ltReadFailed;
    ReportSystemError(err != 0 ? err : 116);  // a short read is a disk error
    return;
  }
  text[0] = '\n';
  text[length + 1] = '\n';
  range.text = text;
  range.TxMin = 0;
  range.TxMax = length + 1;
  range.Tx = 1;
  range.size = size;
  result = ltLoaded;
}

void FreeText(control::TextRange& range) {
  if (range.text != nullptr && range.size > 0)
    platform::HeapFree(range.text, static_cast<std::size_t>(range.size));
  range.text = nullptr;
  range.size = 0;
}

void WriteText(const char* name, const control::TextRange& range, bool append, bool filter, int& result) {
  constexpr int BlockSize = 5120;  // bytes passed through the filter per write
  auto pass = [filter](char c) {
    const unsigned char u = static_cast<unsigned char>(c);
    return !filter || u == 10 || u == 13 || (u >= 32 && u <= 126) ? c : ' ';
  };
  if (!append) {
    // A file written anew is a whole-file write: the old file stays as it
    // was until the new text is complete, and a new name gets no file on
    // a failure.
    std::string whole;
    for (int p = range.TxMin; range.text != nullptr && p <= range.TxMax; ++p) whole.push_back(pass(range.text[p]));
    result = platform::WriteWholeFile(name, whole.data(), whole.size());
    return;
  }
  platform::File f;
  result = platform::FileAppend(f, name);
  if (result != 0) return;
  // A write that fails takes back what it wrote: the file is cut back to
  // the length it had when opened, so that it holds all of the text or none
  // of it. (A diary write that is tried again then puts its text in once,
  // and a failed append leaves the file as it was.)
  std::int64_t start = 0;
  const bool known = platform::FileSize(f, start) == 0;
  auto takeBack = [&] {
    if (known) platform::FileTruncate(name, start);
  };
  char block[BlockSize];
  int n = 0;
  for (int p = range.TxMin; range.text != nullptr && p <= range.TxMax; ++p) {
    block[n++] = pass(range.text[p]);
    if (n == BlockSize || p == range.TxMax) {
      result = platform::FileWrite(f, block, static_cast<std::size_t>(n));
      n = 0;
      if (result != 0) {
        platform::FileClose(f);
        takeBack();
        return;
      }
    }
  }
  result = platform::FileClose(f);
  if (result != 0) takeBack();
}

}  // namespace env
