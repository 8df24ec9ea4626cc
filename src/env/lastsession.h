// LASTSESSION: the transcript kept from one session of the full-screen
// program to the next.
//
// When the full-screen program ends normally (QUIT, EXIT, the menu's Quit,
// the end of the terminal's input, a hang-up) the tail of its transcript,
// cut at the start of a line, is written to a file of the user's own; the
// next full-screen session places that text above its first prompt as text
// that was already there (read-only, counted as already handed to the
// diary, so that it is the first text discarded when room runs out), with
// a banner line between it and the new session. Line mode never loads nor
// saves it, and nothing happens unless the program asked for it
// (StartKeeping): the tests' and fuzzers' sessions never touch the file.
//
// The file holds the transcript's own bytes: the line kinds and markers
// 1..7, carriage return before line feed, line feed and 32..126; it starts
// with a line of kind 1, 2 or 3 and ends with a line feed. A file that
// breaks any of that, or is longer than KeptCap + KeptSlack, is not the
// program's and is never loaded.
#pragma once
#include <cstddef>
#include <string>

namespace env {

constexpr std::size_t KeptCap = 32 * 1024;  // the tail saved, at most
// A file a little longer than the cap still counts as the program's (its
// tail is what gets placed); one much longer was written by something else.
constexpr std::size_t KeptSlack = 512;

// Where the kept transcript lives: $XDG_STATE_HOME/qorveld/transcript when
// that variable holds an absolute path, else $HOME/.local/state/qorveld/
// transcript; "" when neither gives an absolute path (nothing is kept).
std::string KeptTranscriptPath();

enum class KeptCheck {
  Empty,    // nothing to load
  Good,     // the program's own
  Foreign,  // not a kept transcript: ignored, with a note
};
// Checks data[0 .. n-1] as the content of a kept transcript file (above).
KeptCheck CheckKeptText(const char* data, std::size_t n);

// The part of text[0 .. n-1] (whole lines of transcript content, the last
// ending with a line feed) to keep or to place: its last `cap` bytes at
// most, starting at a line whose first byte is a line kind 1, 2 or 3; bytes
// that a kept file may not hold become blanks. "" when no such line starts
// within the last `cap` bytes.
std::string KeptTail(const char* text, std::size_t n, std::size_t cap);

// ---- The full-screen program's side ------------------------------------

// Turns keeping on for this run (the full-screen program only) and, when
// `load` (not --fresh), reads and checks the file now.
void StartKeeping(bool load);
// Turns it off again and forgets what was read or taken (tests).
void StopKeeping();
// After the transcript is set up, before the welcome window: places the
// text read, with its banner line, above the first prompt; a file that
// was not the program's gets a note on the status line instead. Nothing
// unless keeping, and never in line mode.
void PlaceLastSession();
// Before the console closes: takes the tail of the transcript to keep.
// Nothing unless keeping, and never in line mode.
void TakeLastSession();
// After the console has given the terminal back: writes what was taken
// (creating the directories owner-only). False, with a line on standard
// error, when it could not be written; true also when there was nothing
// to write.
bool SaveLastSession();

// The banner line that separates the kept text from the new session.
extern const char* const KeptBannerText;

// Writes data[0 .. n-1] as the whole new content of `target`, owner-only
// (0600), through the program's one whole-file write (platform::
// WriteWholeFile: a temporary file made exclusively beside it and renamed
// over it), so that a failure or a kill leaves the old file or the new one,
// never a part, and two writers leave one whole file. A link or another
// kind of file at the name is replaced, never written through. 0 on
// success, else a host error number (ENOENT, EACCES, ENOSPC, ...).
int WriteKeptFile(const std::string& target, const char* data, std::size_t n);

}  // namespace env
