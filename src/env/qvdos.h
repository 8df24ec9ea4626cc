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
#include <string_view>
#include <vector>

#include "control/qvstring.h"

namespace env {

extern int DosResult;                       // result of the last service, 0 = success
// Directories separated by ";", held whole: no entry is ever cut.
extern std::string SearchPath;
// The working directory at start, whole at any depth: CHDIR alone and
// QUIT go back to it.
extern std::string StartDirectory;
// The installed data folder (share/qorveld of the configured prefix),
// looked in for the shipped files after the start-up directory; whole
// under a prefix of any length.
extern std::string InstallDataDirectory;
// COMSPEC, else $SHELL, else /bin/sh; a path of any length the host takes
// (one too long stays too long and fails to start: it is never cut).
extern control::PathName CommandProcessor;

// Takes the command processor from the environment, records the start-up
// directory and takes the search path from the first command-line argument
// with every blank removed ("" if none).
void InitDosServices(const char* searchPathArg);

// `text` with every blank removed, whole.
std::string WithoutBlanks(std::string_view text);

// The full path of `name` (blanks removed, "\" read as "/", a drive prefix
// dropped): an absolute name as it stands, else the current directory, "/"
// and the name; an empty name gives the current directory with a final
// "/". No other normalisation ("." and ".." stay). `path` has room for
// control::PathCap characters. FALSE (path empty) when the result is too
// long for the host: a cut path would name another file.
bool ExpandPath(const char* name, char* path);

// The next directory of SearchPath from `pos` (advanced past it), with a
// final "/"; "" when the path is exhausted. Empty elements are skipped.
void NextPathElement(std::string& element, int& pos);

// Looks for an existing file: as given, then in each directory of the search
// path, then in the start-up directory (and, for the shipped data files, the
// installed data folder and the source tree's data/). Each try applies the
// host's case-insensitive fallback. On success `name` (capacity
// control::PathCap) becomes the path where it was found. A candidate too
// long for the host is not tried: it is never cut to another name.
bool FindOnPath(char* name);
// The same for a name held whole (a name too long for the host is not
// found and stays as it is).
bool FindOnPath(std::string& name);

// The current directory (the host's full path, whole at any depth; "/" at
// the root).
void GetCurrentDir(std::string& dir);
// Changes the current directory (blanks removed, "\" read as "/", a drive
// prefix dropped; nothing left: only success). DosResult 0, or 3 for a
// missing directory, 5 access denied.
void ChangeDir(const char* dir);

// Characters of one listed name: the host's longest file name and the
// final "/" of a directory, so that no listed name is cut.
constexpr int DirEntryCap = 256;
using DirEntry = char[DirEntryCap + 1];

// Lists the files and directories matching `pattern` (in/out, whole): an
// empty pattern or a directory becomes a pattern for all its entries ("/*"
// appended), and the pattern is returned completed. Only * and ? are
// wildcards, matching ignoring letter case; every other character ("[" and
// "]" among them) matches itself. A full path too long for the host is
// "path not found" (3). Hidden entries (names beginning with ".") are
// left out. Names are sorted, directories marked by a final "/", bytes
// outside 32..126 shown as "?". The first `capacity` matches are stored,
// every match counted. DosResult 0 (also when nothing matched), else 3 for
// a missing directory, 5 access denied.
void ListDirectory(std::string& pattern, DirEntry* entries, int capacity, int& count);

// Whether `name` matches the listing pattern `pattern`: "*" any run of
// characters, "?" any one, every other character itself ignoring the case
// of letters.
bool MatchesPattern(const char* pattern, const char* name);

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
