// USER: the transcript buffer and statement entry.
//
// One 30000-byte text holds every statement typed, every echoed script line
// and all output, shown in the 23-row main window. Every other part of the
// system writes to the screen through the output operations below; the
// diary receives the transcript's text from here in 512-byte blocks and at
// FlushDiary.
//
// The same editor (cursor, scrolling, editing, drawing) serves the file
// lister and editor, which save the transcript's state, install a loaded
// text in listing or editing mode and restore the state afterwards.
#pragma once
#include <string>

#include "control/globals.h"
#include "control/qvstring.h"

namespace console {

constexpr int TranscriptSize = 30000;

// The transcript as a TextRange: after GetUserBuffer, TxMin is the first
// character of the submitted statement, TxMax = Tx its last (a line feed).
extern control::TextRange UserBuffer;

// Allocates and installs the transcript (halts with "Insufficient Memory"
// when the heap cannot supply it).
void InitUser();
// Releases the transcript (at the end of the program, and between tests).
void CloseUser();

// The pending list or edit request, left by TYPE, EDIT, HELP, the recall key
// on an error line and the "Edit" answer after a syntax error; the main loop
// clears both flags before every top-level statement and runs the editor or
// the lister after it.
extern control::PathName RequestFile;
extern control::Str<control::SearchCap> RequestFind;
extern int RequestPos;
extern bool ListRequest;
extern bool EditRequest;

// ---- Output operations ----------------------------------------------------
void WriteS(const char* s);             // append to the last line, no translation
void WriteL();                          // end the line: CR, LF, blank kind byte
void WriteN(unsigned long n, int width);  // decimal, right-aligned in width
void StartUserInput(bool fresh);        // open a prompt line ("#>" or "@>")
void StartNormalOutput();
void StartErrorOutput();
void StartErrorHeader(const char* open, long number, const char* close);
void StartMatrixRow(bool first);
void EndMatrixRow(bool last);
void MarkErrorSpan(int from, int to);
void ClearScreen();
void RequestRedraw();
void FlushDiary();
void SaveTranscript(const char* name);

// ---- Input operations -----------------------------------------------------
// Lets the user type or complete a statement; returns when it is submitted.
// `need` is "" for a fresh statement or the text the statement still lacks.
void GetUserBuffer(const char* need);
// Reads one line typed after a prompt the caller wrote; the result starts
// with Esc (27) when the user pressed Esc. `cap` is the capacity of s
// (characters, without the NUL).
void ReadInputLine(char* s, int cap);

// ---- Text kept from an earlier session --------------------------------------

// The most PlaceEarlierText takes: two thirds of the transcript, so that
// the new session starts with the room that one discard would make.
constexpr int EarlierTextCap = TranscriptSize - TranscriptSize / 3 - 3;
// Right after InitUser: puts text[0 .. n-1] (whole lines, the first of kind
// 1, 2 or 3, the last ending with a line feed; at most EarlierTextCap bytes)
// above the first line as text that was already there: read-only, counted
// as handed to the diary (so it never reaches one and is the first text
// discarded), with the window at the end. False, nothing changed, when the
// transcript is no longer as InitUser left it or the text is not such.
bool PlaceEarlierText(const char* text, int n);
// The transcript's lines to keep: from its first line through its last,
// each ending with a line feed; a last line that is empty or an open
// prompt with nothing typed is left out. "" outside statement entry.
std::string TranscriptLines();

// ---- Line mode ------------------------------------------------------------
// Before the program waits for an input line: hands the transcript text up
// to the edit boundary to the diary side (the line-mode output).
void HandOutBeforeWait();
// Whether the last line of the transcript is a prompt with nothing typed
// after it (the line that line mode leaves out when input ends).
bool OpenPromptLineEmpty();
// Whether a statement or an input line is being typed (in line mode: read)
// at the end of the transcript: output added now would land in it.
bool EntryOpen();

// ---- The editor state -----------------------------------------------------

constexpr int Getting = 0;  // statement entry in the transcript
constexpr int Listing = 1;  // a file shown read-only
constexpr int Editing = 2;  // a file being edited

constexpr int MainRows = 23;  // rows of the main window
constexpr int RowWidth = 79;  // columns of text a row shows (column 80 is only blanked)

// One instance; field names as in the state dump. Positions index `text`.
// Invariants (checked after every operation that changes the state):
//  1-4  text[atx], text[btx], text[arx], text[alx] are line feeds
//  5-7  atx <= arx <= alx < cx
//  8    (vrow = 1 and atx = alx) or (vrow > 1 and atx < alx)
//  9-11 0 <= c0 < vcol <= c0 + 79
//  12-14 0 <= r0 < vrow <= r0 + 23
//  15   getting: atx < edx < btx; listing: edx = btx; editing: edx = atx
//  16   atx <= dyx <= edx
struct EditorState {
  char* text = nullptr;
  int size = 0;
  int atx = 0;   // line feed before the first line (start sentinel)
  int btx = 0;   // line feed after the last line (end sentinel)
  int arx = 0;   // line feed before the line on the window's top row
  int alx = 0;   // line feed before the cursor's line
  int cx = 0;    // the cursor; min(alx + vcol, end of its line)
  int edx = 0;   // edit boundary: text up to and including edx is read-only
  int dyx = 0;   // last character already handed to the diary
  int c0 = 0;    // columns scrolled off to the left
  int r0 = 0;    // lines scrolled off above the window
  int vrow = 1;  // the cursor's line number
  int vcol = 1;  // the cursor's column; may lie beyond the end of its line
  bool redraw = true;
  int doing = Getting;
  bool modified = false;
  int markFrom = 0, markTo = -1, markStyle = 5;  // error mark; empty when from > to
};

const EditorState& Editor();
EditorState SaveEditorState();
void RestoreEditorState(const EditorState& state);
// Sets or clears `modified` (the editor clears it after a successful save).
void SetModified(bool on);
// Installs a text: atx = arx = alx = dyx = TxMin, btx = TxMax, cursor at
// the first character; edx = atx + 1 (getting), btx (listing), atx (editing).
void InstallText(const control::TextRange& range, int doing);
// Repaints the window if needed, puts the screen cursor, shows Line and Col.
void UpdateScreen();
// Raw characters of from..to (on one visible row) in the given style.
void Highlight(int from, int to, int style);
// How many invariant checks have failed since InitUser.
int InvariantFailures();

// Movement and editing (see the header comment of user.cpp for the rules).
void go(int p);
void moveCursorUp(int n);
void moveCursorDown(int n);
void moveCursorLeft();
void moveCursorRight();
void moveWindowUp();
void moveWindowDown();
void moveWindowLeft();
void moveWindowRight();
bool insertChar(char ch);  // false when there was no room
bool newLine();  // false when the line break could not be added
bool insertString(const char* s);  // false when there was no room
void deleteThis();
void deleteLast();
void deleteLine();
void edEndLine();

}  // namespace console
