// RW: plain console stream on standard error.
#include "console/rw.h"

#include <unistd.h>

#include <cstdio>

#include "console/keyboard.h"
#include "platform/terminal.h"

namespace console {

namespace {
// The full-screen terminal gives the screen back while the plain stream
// writes; it takes it again at the next key read.
void StepAside() {
  if (platform::TerminalBackend* t = platform::ActiveTerminal()) t->Suspend();
}
}  // namespace

void ConsoleWrite(char ch) {
  if (ch == '\r') return;  // the host's line end is the line feed alone
  StepAside();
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
  if (platform::ActiveTerminal() != nullptr) {
    StepAside();
    char c = 0;
    if (::read(0, &c, 1) != 1) c = 27;
    return c;
  }
  char ch = 0;
  GetKey(&ch);
  return ch;
}

}  // namespace console
