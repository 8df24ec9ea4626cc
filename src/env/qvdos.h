// QVDOS: the operating-system services of the system: the file search path
// and the start-up directory, the command processor, file search along the
// path, the clock, delays, and the user-break poll of long work.
#pragma once
#include "control/qvstring.h"

namespace env {

extern int DosResult;                       // result of the last service, 0 = success
extern control::Str<255> SearchPath;        // directories separated by ";"
extern control::PathName StartDirectory;    // the working directory at start
extern control::PathName CommandProcessor;  // COMSPEC, else $SHELL, else /bin/sh

// Takes the search path from the first command-line argument ("" if none).
void InitDosServices(const char* searchPathArg);

// Looks for an existing file: as given, then in each directory of the search
// path, then in the start-up directory (and, for the shipped data files, the
// installed data folder and the source tree's data/). Each try applies the
// host's case-insensitive fallback. On success `name` (capacity 65) becomes
// the path where it was found.
bool FindOnPath(char* name);

// Milliseconds field of the clock (0..999).
unsigned Milliseconds();
// Waits ms milliseconds unless a key is pressed first; TRUE when it timed out.
bool Pause(unsigned ms);

// The break poll of long work: cheap enough to call after every
// instruction (one relaxed atomic load while the screen's key hint is down;
// a key typed at the terminal raises it at once). TRUE when the user asked
// to abort (a waiting key confirmed with yes, or Ctrl-C in line mode).
bool UserBreakRequested();
// Marks a user break for the next poll (set from the SIGINT handler and by
// input handling); it is answered without asking.
void MarkUserBreak();
// Kept for its callers: the poll used to look at the keyboard only once in
// `polls` polls; the key hint makes every poll cheap, so it does nothing now.
void SetBreakPollInterval(int polls);

}  // namespace env
