// TOPANDBO: the fixed layout of the screen (key line on row 0, the 23-row
// main window, the status line on row 24), the welcome window, and the
// console's opening and closing.
//
// After any operation here that selects the key-line or status window, the
// main window is selected again.
#pragma once
#include <cstdio>

#include "platform/screen.h"

namespace console {

// ---- Opening and closing the console --------------------------------------
//
// OpenConsole sets up the screen (the given backend; in line mode, when
// none is given, a headless screen that is never shown), the styles, the
// line-mode input (`in`) and output (`out`), the diary state, the layout
// and the transcript (outside line mode with the text kept from the last
// session, when the program keeps it), then shows the welcome window. Without a backend and outside line mode it takes
// over the terminal (ncursesw); it returns false, doing nothing, when that
// fails (standard input or output not a terminal).
bool OpenConsole(bool lineMode, platform::ScreenBackend* backend = nullptr,
                 std::FILE* in = stdin, std::FILE* out = stdout);
// Line mode: hands the rest of the transcript to standard output (leaving
// out the prompt line left open when input ended). Then clears the
// windows, releases the transcript and the screen.
void CloseConsole();
// Whether a full-screen terminal backend is built in (it is).
bool TerminalAvailable();
// Whether anybody sees the screen (pauses meant for the eye are skipped
// otherwise).
bool ScreenShown();

// ---- Layout ---------------------------------------------------------------

// Opens the status-line and key-line windows, shrinks the full-screen
// window to the main window (rows 1..23) and sets the styles. OpenConsole
// shows the welcome window once the transcript is in place.
void InitScreen();
void ShowWelcome();
platform::Window MainWindow();

// Key line for mode 0..7: 1 listing, 2/3/4 statement entry, normal and
// error output, 5 editing, 6 saving, 7 searching; 0 and 8 up are empty.
void ShowKeyLine(int mode);
// Line right-justified in 4 columns at column 9, Col in 3 at column 19. A
// longer number widens to the right over the blanks after its field (Line
// up to column 14, Col up to column 24), never over "Col" or a message;
// one too long even for that shows as stars.
void ShowLineCol(int line, int col);
// Status line cleared, "  Line        Col       " at column 1, then text.
void ShowStatusMessage(const char* text);
// " Need " + what + " to complete statement (Esc to cancel)."
void ShowNeed(const char* what);
// " [F3] " + text.
void ShowRecallHint(const char* text);
// Clears the status-line, key-line and main windows in style 1, in that
// order, leaving the main window selected.
void ClearAllWindows();
void ClearForProgram();  // ClearAllWindows, cursor to (1, 1) of the main window
void ClearAndRepaint();  // ClearAllWindows, then the transcript is repainted

}  // namespace console
