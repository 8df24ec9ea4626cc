// TEXTBUFF: whole text files in memory. LoadText reads a file into a buffer
// of the far heap, framed by a line feed before its first and after its last
// byte; FreeText releases it; WriteText writes a stretch of text to a file.
// Also home of the text character map through which the language front end
// reads every statement and .m file.
#pragma once
#include "control/globals.h"

namespace env {

// A loaded text (frame included) may not exceed this: positions are 16-bit
// and the largest block the system's heap gives is a little over 60000 bytes.
constexpr int MaxTextSize = 60000;

// Results of LoadText (the callers turn them into load errors).
enum LoadResult : int {
  ltLoaded = 0,
  ltTooLong = 1,        // file length + 2 above 60000
  ltNoMemory = 2,       // the heap cannot hold the file
  ltNotFound = 3,
  ltCannotOpen = 4,
  ltReadFailed = 5,
  ltNoFreeMemory = 6,   // less than 16 bytes free, or less than the minimum size
};

// Loads the whole file `name` (a path as long as the host takes). On success: text[0] and
// text[n+1] are line feeds, the file's bytes unchanged at 1..n, TxMin 0,
// TxMax n + 1, Tx 1, size max(n + 2, minSize). On any other result no buffer
// remains allocated and `range` is empty (null text, size 0). Not found and
// open failures also report the system's error (DOS error report).
void LoadText(const char* name, int minSize, control::TextRange& range, int& result);

// Releases the buffer (nothing for a null text); text := null, size := 0.
void FreeText(control::TextRange& range);

// Writes text[TxMin..TxMax] to the file: appended to an existing file (a
// missing one is error 2, never made anew), or as the whole new content of
// the file (platform::WriteWholeFile: an existing file stays as it was until
// the new text is complete). With `filter` every byte outside 32..126
// except carriage return and line feed is written as a blank. result: 0, or
// the system's error code (112 when the disk is full). On a failure of an
// append after the file was opened (a write or the close) the file is cut
// back to the length it had when opened: none of the text stays.
void WriteText(const char* name, const control::TextRange& range, bool append, bool filter, int& result);

// The text character map: 32..126 and the line feed stay, every other byte
// (tab and carriage return included) reads as a blank.
inline char MapChar(char c) {
  unsigned char u = static_cast<unsigned char>(c);
  return (u == 10 || (u >= 32 && u <= 126)) ? c : ' ';
}

}  // namespace env
