// TOPANDBO: key line, status line, main window, welcome; console set-up.
#include "console/topandbo.h"

#include <cstring>
#include <memory>

#include "console/keyboard.h"
#include "console/textstyl.h"
#include "console/user.h"
#include "display/convert.h"
#include "env/diaryhan.h"
#include "env/lastsession.h"
#include "env/qvdos.h"
#include "platform/terminal.h"

namespace console {

namespace {

// Sets up and tears down the console, lays out its three windows and writes the two one-row lines
// around the transcript. OpenConsole chooses a backend, then builds styles, input mode, layout and
// transcript in that order, and CloseConsole undoes it. The window handles are shared state: the
// line writers return at once while their handle is null, and otherwise save the current style,
// select their line, write, and go back to the main window with that style. Transcript drawing
// relies on this, because it writes to whichever window is selected.
constexpr int KeyLineStyle = 4;
constexpr int LabelStyle = 3;

platform::Window keyLine = nullptr;
platform::Window mainWindow = nullptr;
platform::Window statusLine = nullptr;
// Owned here because the screen layer gets only a raw pointer; it must outlive CloseScreen.
std::unique_ptr<platform::HeadlessBackend> ownBackend;
platform::TerminalBackend terminal;
bool open = false;

// Key-line texts; parts that begin with "[" are key labels.
const char* const ListingKeys[] = {"  ", "[F1]", " Help with keys  ", "[Alt-X]", " Exit   ",
                                   "[Alt-F]", " Find  ", "[Alt-A]", " find Again ", nullptr};
const char* const EntryKeys[] = {"  ", "[F1]", " Help Menu  ", "[F2]", " Help with keys  ",
                                 "[F10]", " Main Menu    ", "[F3]", " Recall  ", nullptr};
const char* const EditingKeys[] = {"[F2]", " Help  with editor   ", "[Alt-S]", " Save  ",
                                   "[Alt-X]", " Exit  ", "[F10]", " Edit Menu ", nullptr};
const char* const SavingKeys[] = {"                      SAVING", nullptr};
const char* const SearchingKeys[] = {"                      SEARCHING", nullptr};

// Leaves the status line selected and the style changed, so a caller saves CurrentStyle() before
// and ends with BackToMain.
void InStatusLine(const char* labels) {
  platform::UseWindow(statusLine);
  SetStyle(KeyLineStyle);
  platform::ClearWindow();
  platform::SetCursor(1, 1);
  platform::WriteString(labels);
}

// The window is selected first because SetStyle colours the window in use.
void BackToMain(int style) {
  platform::UseWindow(mainWindow);
  SetStyle(style);
}

}  // namespace

bool TerminalAvailable() { return true; }

bool ScreenShown() {
  platform::ScreenBackend* b = platform::Backend();
  return b != nullptr && b->Visible();
}

bool OpenConsole(bool lineMode, platform::ScreenBackend* backend, std::FILE* in, std::FILE* out) {
  // A second opening closes the first console before trying the terminal, so a failure then leaves
  // none open.
  if (open) CloseConsole();
  bool monochrome = false;
  if (backend == nullptr && !lineMode) {
    if (!terminal.Open()) return false;
    backend = &terminal;
    monochrome = !terminal.HasColours();
  }
  if (backend == nullptr) {
    ownBackend = std::make_unique<platform::HeadlessBackend>();
    backend = ownBackend.get();
  }
  platform::OpenScreen(backend);
  InitTextStyles();
  // Must follow InitTextStyles, which loads the default colours, and precede InitScreen, which
  // copies style colours into the new windows.
  if (monochrome) SetPalette('M');
  SetLineMode(lineMode, in);
  env::InitDiary();
  if (lineMode) env::OpenLineModeSink(out);
  // The layout comes before InitUser, which already draws the transcript and the line and column
  // numbers.
  InitScreen();
  InitUser();
  // Needs the untouched transcript InitUser has just made: PlaceEarlierText refuses any other.
  if (!lineMode) env::PlaceLastSession();  // only when the program keeps it
  // The welcome window shows over the transcript (the text kept from the
  // last session, if any).
  ShowWelcome();
  open = true;
  return true;
}

void CloseConsole() {
  if (!open) return;
  if (LineMode()) {
    // Asked while the transcript still exists; CloseUser below frees it.
    bool drop = InputEnded() && OpenPromptLineEmpty();
    FlushDiary();
    env::CloseLineModeSink(drop);
  }
  ClearAllWindows();
  CloseUser();
  if (platform::Backend() != nullptr) platform::Backend()->Present();
  platform::CloseScreen();
  ownBackend.reset();
  terminal.Close();
  keyLine = mainWindow = statusLine = nullptr;
  // Reset only now, since the steps above still depend on LineMode().
  SetLineMode(false, nullptr);
  open = false;
}

// Expects the full-screen window to be current on entry. Rows count from 0 here: 24 is the status
// line, 0 the key line, and 1 to 23 remain for the main window.
void InitScreen() {
  mainWindow = platform::CurrentWindow();
  platform::WindowDef line;
  line.frameOn = false;
  line.cursorOn = false;
  line.x1 = 0;
  line.x2 = 79;
  line.y1 = line.y2 = 24;
  StyleColors s = StyleOf(KeyLineStyle);
  line.fore = s.fore;
  line.back = s.back;
  statusLine = platform::OpenWindow(line);
  line.y1 = line.y2 = 0;
  keyLine = platform::OpenWindow(line);
  platform::ChangeWindow(mainWindow, 0, 1, 79, 23);
  BackToMain(1);
  platform::ClearWindow();
  ShowStatusMessage("");
}

void ShowWelcome() {
  if (!ScreenShown()) return;
  platform::WindowDef d;
  d.x1 = 20;
  d.y1 = 8;
  d.x2 = 60;
  d.y2 = 14;
  StyleColors text = StyleOf(10), frame = StyleOf(4);
  d.fore = text.fore;
  d.back = text.back;
  d.frameFore = frame.fore;
  d.frameBack = frame.back;
  d.frameOn = true;
  d.cursorOn = false;
  platform::Window w = platform::OpenWindow(d);
  const char* title = "WELCOME TO QORVELD";
  platform::WriteAt(10, 2, title, static_cast<int>(std::strlen(title)));
  const char* notice = "A matrix calculator.  F1 for help";
  platform::WriteAt(4, 4, notice, static_cast<int>(std::strlen(notice)));
  // Shown explicitly before the wait, so the box is on the screen during the pause.
  platform::Backend()->Present();
  env::Pause(3000);  // a key ends it early and is consumed
  platform::CloseWindow(w);
}

platform::Window MainWindow() { return mainWindow; }

void ShowKeyLine(int mode) {
  if (keyLine == nullptr) return;
  int saved = CurrentStyle();
  const char* const* parts = nullptr;
  switch (mode) {
    case 1: parts = ListingKeys; break;
    case 2: case 3: case 4: parts = EntryKeys; break;
    case 5: parts = EditingKeys; break;
    case 6: parts = SavingKeys; break;
    case 7: parts = SearchingKeys; break;
    default: break;
  }
  // Modes above 7 find no parts but still clear the line in style 11, while mode 0 clears it in
  // style 4.
  int lineStyle = mode >= 6 ? 11 : KeyLineStyle;
  platform::UseWindow(keyLine);
  SetStyle(lineStyle);
  platform::SetCursor(1, 1);
  platform::ClearWindow();
  for (; parts != nullptr && *parts != nullptr; ++parts) {
    SetStyle((*parts)[0] == '[' ? LabelStyle : lineStyle);
    platform::WriteString(*parts);
  }
  BackToMain(saved);
}

namespace {

// One number of the status line: right-justified in `width` columns at
// column `at`. A longer number widens to the right into the blanks that
// "  Line        Col       " leaves after the field (through column
// `last`), which are blanked each time, so that no digit of a longer
// number outlives it; one that does not fit even then shows as stars, and
// the words of the line and a message after it stay in place.
void StatusNumber(int n, int at, int width, int last) {
  const int room = last - at + 1;
  char s[24];
  display::CardToString(static_cast<unsigned>(n < 0 ? 0 : n), s, 20, width);
  int len = static_cast<int>(std::strlen(s));
  if (len > room) {
    std::memset(s, '*', static_cast<std::size_t>(room));
    len = room;
  }
  while (len < room) s[len++] = ' ';
  platform::WriteAt(at, 1, s, room);
}

}  // namespace

// Rewrites only the two number fields, so a message from column 25 on survives cursor movement.
void ShowLineCol(int line, int col) {
  if (statusLine == nullptr) return;
  int saved = CurrentStyle();
  platform::UseWindow(statusLine);
  SetStyle(KeyLineStyle);
  StatusNumber(line, 9, 4, 14);   // "Col" begins at column 15
  StatusNumber(col, 19, 3, 24);   // a message begins at column 25
  BackToMain(saved);
}

// The fixed text fills columns 1 to 24, so the message starts at 25. Both numbers stay blank until
// the next ShowLineCol.
void ShowStatusMessage(const char* text) {
  if (statusLine == nullptr) return;
  int saved = CurrentStyle();
  InStatusLine("  Line        Col       ");
  platform::WriteString(text);
  BackToMain(saved);
}

void ShowNeed(const char* what) {
  if (statusLine == nullptr) return;
  int saved = CurrentStyle();
  InStatusLine("  Line        Col       ");
  platform::WriteString(" Need ");
  SetStyle(LabelStyle);
  platform::WriteString(what);
  SetStyle(KeyLineStyle);
  platform::WriteString(" to complete statement (Esc to cancel).");
  BackToMain(saved);
}

void ShowRecallHint(const char* text) {
  if (statusLine == nullptr) return;
  int saved = CurrentStyle();
  InStatusLine("  Line        Col       ");
  SetStyle(LabelStyle);
  platform::WriteString(" [F3] ");
  SetStyle(KeyLineStyle);
  platform::WriteString(text);
  BackToMain(saved);
}

void ClearAllWindows() {
  if (mainWindow == nullptr) return;
  // The main window comes last so that it stays selected. Style 1 remains current; the earlier
  // style is not restored.
  for (platform::Window w : {statusLine, keyLine, mainWindow}) {
    platform::UseWindow(w);
    SetStyle(1);
    platform::ClearWindow();
  }
}

void ClearForProgram() {
  ClearAllWindows();
  platform::SetCursor(1, 1);
}

void ClearAndRepaint() {
  ClearAllWindows();
  // Only sets the redraw flag; the rows return at the next UpdateScreen.
  RequestRedraw();
}

}  // namespace console
