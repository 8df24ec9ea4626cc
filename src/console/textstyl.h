// TEXTSTYL: the twelve colour styles of the console, the three palettes that
// fill them, the style save stack and the snow flag.
//
// Styles have fixed roles (0 statements, 1 normal output and cleared
// windows, 2 error output, 3 key labels and pop-up frames, 4 key and status
// lines, 5 highlight, 6 listing, 7 editing, 8 help text, 9 menu text,
// 10 dialog text, 11 dialog frames and the flash of an error mark).
#pragma once

namespace console {

constexpr int StyleCount = 12;
constexpr int StyleStackCap = 5;  // nesting depth of the pop-ups that save a style

struct StyleColors {
  int fore;
  int back;
};

// Default Colors, an empty style stack, the snow flag cleared.
void InitTextStyles();

// Sets the colours of the window in use to style n and records n as the
// current style. A style outside 0..11 is an internal failure and ignored.
void SetStyle(int n);
int CurrentStyle();
StyleColors StyleOf(int n);

// Saves the current style number; PopStyle applies the most recently saved
// one and removes it. A sixth push or a pop of an empty stack is an internal
// failure (reported on the plain console) and does nothing.
void PushStyle();
void PopStyle();
int StyleDepth();

// 'D' or character 0: Default Colors; 'M': Monochrome; 'B': Bland; any
// other letter leaves the table unchanged. Nothing is repainted.
void SetPalette(char letter);

// Whether screen writes wait for the display's retrace. The host has no
// retrace, so ToggleSnow only inverts the flag and returns the new value.
bool SnowCheck();
bool ToggleSnow();

}  // namespace console
