// RW: the plain console stream, outside the window system.
//
// Used for the internal-failure reports and the invariant report of the
// transcript, and around running another program. On this host it writes
// to standard error (the terminal backend steps aside while it does, so
// the text lands on the normal screen) and reads its key like any pop-up.
#pragma once

namespace console {

void ConsoleWrite(char ch);
void ConsoleWriteString(const char* s);  // up to the end or the first NUL
void ConsoleWriteLn();                   // carriage return, line feed
// REQUIRES: width >= 0 (a negative width is reported and taken as 0).
void ConsoleWriteNumber(unsigned long n, int width);
// One character, no echo (0 for a key without a character).
char ConsoleRead();

}  // namespace console
