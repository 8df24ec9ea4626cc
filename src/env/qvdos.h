// QVDOS: the operating-system services of the system, in its own terms:
// the file search path and the start-up directory, the command processor,
// file search along the path, full paths, the current directory,
// directory listings, free disk space, running another program or a shell,
// the clock and time stamps, delays, and the user-break poll of long work.
//
// On this host there is one tree of directories separated by "/": a drive
// prefix "X:" is accepted and ignored, a "\" is read as "/", and names keep
// their letter case. Every service that records an outcome leaves it in
// DosResult (0 success, else the system's error code) for the caller to
// read right after the call.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "control/qvstring.h"

namespace env {

extern int DosResult;                       // result of the last service, 0 = success
extern control::Str<255> SearchPath;        // directories separated by ";"
// The working directory at start. Held whole (not cut at the 65
// characters of a path): CHDIR alone and QUIT go back to it.
constexpr int StartDirectoryCap = 1023;
extern control::Str<StartDirectoryCap> StartDirectory;
extern control::Str<127> CommandProcessor;  // COMSPEC, else $SHELL, else /bin/sh

// Takes the command processor from the environment, records the start-up
// directory and takes the search path from the first command-line argument
// with every blank removed ("" if none).
void InitDosServices(const char* searchPathArg);

// The full path of `name` (blanks removed, "\" read as "/", a drive prefix
// dropped): an absolute name as it stands, else the current directory, "/"
// and the name; an empty name gives the current directory with a final
// "/". No other normalisation ("." and ".." stay). FALSE (path empty) when
// the result does not fit the 65 characters of a path: a cut path would
// name another file.
bool ExpandPath(const char* name, char* path);

// The next directory of SearchPath from `pos` (advanced past it), with a
// final "/"; "" when the path is exhausted. Empty elements are skipped.
void NextPathElement(char* element, int& pos);

// Looks for an existing file: as given, then in each directory of the search
// path, then in the start-up directory (and, for the shipped data files, the
// installed data folder and the source tree's data/). Each try applies the
// host's case-insensitive fallback. On success `name` (capacity 65) becomes
// the path where it was found.
bool FindOnPath(char* name);

// The current directory (the host's full path; "/" at the root).
void GetCurrentDir(char* dir);
// Changes the current directory (blanks removed, "\" read as "/", a drive
// prefix dropped; nothing left: only success). DosResult 0, or 3 for a
// missing directory, 5 access denied.
void ChangeDir(const char* dir);

constexpr int DirEntryCap = 64;  // characters of one listed name
using DirEntry = char[DirEntryCap + 1];

// Lists the files and directories matching `pattern` (in/out, capacity 65):
// an empty pattern or a directory becomes a pattern for all its entries
// ("/*" appended), and the pattern is returned completed. Wildcards * and ?
// match ignoring letter case; hidden entries (names beginning with ".") are
// left out. Names are sorted, directories marked by a final "/", bytes
// outside 32..126 shown as "?". The first `capacity` matches are stored,
// every match counted. DosResult 0 (also when nothing matched), else 3 for
// a missing directory, 5 access denied.
void ListDirectory(char* pattern, DirEntry* entries, int capacity, int& count);

// Free bytes on the file system that holds `path` (statvfs).
std::uint64_t FreeDiskSpace(const char* path);

// Runs a program, or with an empty name the command processor for the
// user, with the full-screen console suspended around it (the terminal as
// it was at start, the normal screen) and repainted afterwards. A program
// is looked up on the search path, then on PATH, and run with its
// arguments split on blanks; a name not found goes to the command
// processor ("-c" and the text as typed). After a program (not the shell)
// the user gets 4.9 seconds to press a key, else the prompt "Press a key to
// return to QORVELD: ". DosResult 0 when it ran (whatever its exit status),
// else the code of the failure to start it.
void Execute(const char* program, const char* arguments);

// Runs args[0] with args and waits for it (SIGINT and SIGQUIT ignored
// meanwhile: the keys belong to the child). The terminal settings of
// standard input are taken before and put back after, however the child
// ended. With the statements not coming from a terminal the child reads
// /dev/null. Returns 0 when the child ran (its wait status in *status),
// else the code of the failure to start it.
int RunChild(const std::vector<std::string>& args, int* status = nullptr);

// Packed date ((year-1900)*512 + month*32 + day), minutes since midnight,
// milliseconds within the minute (seconds*1000 + hundredths*10).
struct ClockReading {
  std::uint16_t date;
  std::uint16_t minutes;
  std::uint16_t millis;
};
void ReadClock(ClockReading& reading);
// "YY-MM-DD hh:mm:ss" (17 characters and a NUL) from a reading.
void FormatTimeStamp(const ClockReading& reading, char* text);
// The local date and time as FormatTimeStamp writes it.
void TimeStamp(char* text);
// The milliseconds within the second of the clock's third field (0..990:
// the random-number generator takes its hundredths from here and the
// seconds from the time).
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
// Drops a marked break (a Ctrl-C at an idle line-mode prompt only drops
// the line being typed).
void ClearUserBreak();

}  // namespace env
