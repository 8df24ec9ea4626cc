// KEYBOARD: key codes, the key reader, the single-line field editor, and
// the line-mode input source.
//
// A key code is a character's code (1..255), or 256 plus the PC scan code
// for a key without a character; Enter with Shift is 269. The terminal
// backend decodes the host's key sequences into these codes.
//
// Line mode (standard input not a terminal, or --plain): no key is read
// from a keyboard. The statement entry and the input line of the
// transcript take whole lines of standard input (ReadInputTextLine); every
// other reader of a key (pop-ups, GetKey) takes the first character of the
// next input line when standard input is a terminal (an empty line is
// Enter), and Esc at once otherwise; an input box takes the whole line
// (PopupLine). The end of standard input is recorded
// once and for all (InputEnded).
//
// At the console the end of the terminal's input (it has gone without a
// hang-up signal) is recorded the same way: from then on every key read is
// Esc, which cancels every pop-up and submits an empty statement, the
// lister and editor are left, no key is ever waiting, and the main loop
// ends the program after the statement as QUIT does.
#pragma once
#include <cstdio>
#include <string>

namespace console {

// ---- Key codes ------------------------------------------------------------
constexpr int KeyCtrlA = 1, KeyCtrlC = 3, KeyCtrlD = 4, KeyCtrlE = 5, KeyCtrlF = 6;
constexpr int KeyBackspace = 8, KeyEnter = 13;
constexpr int KeyCtrlR = 18, KeyCtrlS = 19, KeyCtrlW = 23, KeyCtrlX = 24;
constexpr int KeyCtrlY = 25, KeyCtrlZ = 26, KeyEsc = 27;
constexpr int KeyShiftEnter = 269;
constexpr int KeyAltQ = 272, KeyAltA = 286, KeyAltS = 287, KeyAltF = 289, KeyAltX = 301;
constexpr int KeyF1 = 315, KeyF2 = 316, KeyF3 = 317, KeyF4 = 318, KeyF5 = 319;
constexpr int KeyF6 = 320, KeyF7 = 321, KeyF8 = 322, KeyF9 = 323, KeyF10 = 324;
constexpr int KeyHome = 327, KeyUp = 328, KeyPgUp = 329, KeyLeft = 331, KeyRight = 333;
constexpr int KeyEnd = 335, KeyDown = 336, KeyPgDn = 337, KeyIns = 338, KeyDel = 339;
constexpr int KeyCtrlLeft = 371, KeyCtrlRight = 372, KeyCtrlEnd = 373;
constexpr int KeyCtrlPgDn = 374, KeyCtrlHome = 375, KeyCtrlPgUp = 388;

inline bool IsPrintableKey(int k) { return k >= 32 && k <= 126; }

// Waits for one key and returns its code; `ch` (when given) receives the
// character, 0 for a key without one.
int GetKey(char* ch = nullptr);
// GetKey for a reader of typed text (statement entry, the input line, the
// editor): text pasted into the terminal is typed text and comes first;
// every other reader leaves it waiting (see platform::ReadTextKey).
int GetTextKey(char* ch = nullptr);
// Whether a key is waiting (never in line mode: input lines are statements,
// not keys that interrupt work).
bool KeyPressed();

// The field editor of the dialogs, at the cursor of the window in use.
// `s` holds the default text and has room for cap characters plus the NUL.
// The first key, when printable, replaces the default. A default longer
// than cap is shown cut to cap characters and kept whole unless the first
// key edits it, which starts an empty field instead. Returns the code of
// the key that ended the edit (Enter, Esc, any key it does not handle), or
// of the key that filled the string to its capacity.
int EditLine(char* s, int cap);

// ---- Line mode ------------------------------------------------------------

// Switches line mode on with `in` as the input (standard input normally).
void SetLineMode(bool on, std::FILE* in = stdin);
bool LineMode();
// True once standard input is exhausted (at the console: once the terminal
// has no more keys to give).
bool InputEnded();
// Whether line mode reads its lines from a terminal.
bool InputIsTerminal();
// What a line is read for: a statement (or a line continuing one), the
// reply to INPUT, or the answer to a pop-up.
enum class InputLineKind { Statement, Reply, Popup };
// The next line of input without its line feed (and without a carriage
// return just before it). Hands the transcript text to the line-mode
// output first, since the program is about to wait; at a terminal a
// statement or a reply gets the open line of the transcript as its prompt.
// False at the end of input (which InputEnded then reports), and when
// SIGINT ended the wait: piped input then ends; at a terminal a reply or a
// pop-up gets Esc (the break stays marked), while a statement's line is
// dropped and read anew.
bool ReadInputTextLine(std::string& line, InputLineKind kind = InputLineKind::Statement);
// The key a pop-up takes in line mode (see above).
int PopupKey();
// The answer line an input box takes in line mode: the next input line on a
// terminal; false (the answer is Esc) otherwise and at the end of input.
bool PopupLine(std::string& line);

}  // namespace console
