// TEXTSTYL: styles, palettes, the style stack and the snow flag.
#include "console/textstyl.h"

#include "console/rw.h"
#include "platform/screen.h"

namespace console {

namespace {

// ORDER STYLE: one row per style, 0..11.
constexpr StyleColors DefaultColors[StyleCount] = {
    {14, 0}, {15, 0}, {12, 0}, {10, 4}, {11, 4}, {10, 5},
    {14, 1}, {15, 1}, {14, 6}, {12, 1}, {15, 2}, {0, 15}};
constexpr StyleColors Monochrome[StyleCount] = {
    {7, 0}, {15, 0}, {15, 0}, {0, 7}, {8, 7}, {15, 0},
    {15, 0}, {15, 0}, {15, 0}, {7, 0}, {7, 0}, {0, 15}};
// Styles 0 to 10 are identical here, so only style 11, reversed in all three palettes, still
// stands out.
constexpr StyleColors Bland[StyleCount] = {
    {15, 0}, {15, 0}, {15, 0}, {15, 0}, {15, 0}, {15, 0},
    {15, 0}, {15, 0}, {15, 0}, {15, 0}, {15, 0}, {0, 15}};

// SetStyle and StyleOf read this copy, so InitTextStyles must run before either gives real
// colours.
StyleColors table[StyleCount];
int current = 1;
int stack[StyleStackCap];
int depth = 0;
bool snow = false;

void Load(const StyleColors (&palette)[StyleCount]) {
  for (int i = 0; i < StyleCount; ++i) table[i] = palette[i];
}

void RangeError(const char* what) {
  ConsoleWriteString("range error: ");
  ConsoleWriteString(what);
  ConsoleWriteLn();
}

}  // namespace

void InitTextStyles() {
  Load(DefaultColors);
  current = 1;
  depth = 0;
  snow = false;
}

// `current` is one number for the whole console, not one per window, so code that switches windows
// must set the style again afterwards.
void SetStyle(int n) {
  if (n < 0 || n >= StyleCount) {
    RangeError("style number");
    return;
  }
  current = n;
  platform::SetColors(table[n].fore, table[n].back);
}

int CurrentStyle() { return current; }

StyleColors StyleOf(int n) {
  if (n < 0 || n >= StyleCount) return table[1];
  return table[n];
}

// The stack holds style numbers, not colours: if SetPalette runs between push and pop, the pop
// applies the new palette's colours, to whichever window is then in use.
void PushStyle() {
  if (depth >= StyleStackCap) {
    RangeError("style stack full");
    return;
  }
  stack[depth++] = current;
}

void PopStyle() {
  if (depth <= 0) {
    RangeError("style stack empty");
    return;
  }
  SetStyle(stack[--depth]);
}

int StyleDepth() { return depth; }

// Only the table changes. The window in use keeps its old colours until the next SetStyle, and
// windows opened with colours from StyleOf keep those too.
void SetPalette(char letter) {
  switch (letter) {
    case 'D': case 0: Load(DefaultColors); break;
    case 'M': Load(Monochrome); break;
    case 'B': Load(Bland); break;
    default: break;
  }
}

bool SnowCheck() { return snow; }

bool ToggleSnow() {
  snow = !snow;
  return snow;
}

}  // namespace console
