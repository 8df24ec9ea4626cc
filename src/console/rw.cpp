// RW: plain console stream on standard error.
#include "console/rw.h"

#include <cstdio>

#include "console/keyboard.h"

namespace console {

void ConsoleWrite(char ch) {
  if (ch == '\r') return;  // the host's line end is the line feed alone
  std::fputc(ch, stderr);
}

void ConsoleWriteString(const char* s) {
  for (; *s != 0; ++s) ConsoleWrite(*s);
  std::fflush(stderr);
}

void ConsoleWriteLn() {
  ConsoleWrite('\r');
  ConsoleWrite('\n');
  std::fflush(stderr);
}

void ConsoleWriteNumber(unsigned long n, int width) {
  if (width < 0) {
    ConsoleWriteString("range error: negative width");
    ConsoleWriteLn();
    width = 0;
  }
  char digits[24];
  int len = 0;
  do {
    digits[len++] = static_cast<char>('0' + n % 10);
    n /= 10;
  } while (n != 0);
  for (int i = len; i < width; ++i) ConsoleWrite(' ');
  while (len > 0) ConsoleWrite(digits[--len]);
  std::fflush(stderr);
}

char ConsoleRead() {
  char ch = 0;
  GetKey(&ch);
  return ch;
}

}  // namespace console
