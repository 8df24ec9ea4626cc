// LISTER: file listing and editing in the main window, on the transcript's
// editor.
//
// The lister loads the file into a buffer of exactly its size plus the two
// framing line feeds; the editor's buffer has at least 30000 bytes, the
// room it has for growth. Leaving either restores the saved transcript
// state and style and repaints the transcript.
//
// Saving: the text goes to a temporary file in the target's directory,
// which then takes the target's permission bits and is renamed over it. A
// failure at any step leaves the target as it was; the editor keeps its
// text, `modified` stays set and the status line names the reason.
#include "console/lister.h"

#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>

#include "console/dialog.h"
#include "console/helper.h"
#include "console/keyboard.h"
#include "console/textstyl.h"
#include "console/topandbo.h"
#include "console/user.h"
#include "control/errors.h"
#include "env/diaryhan.h"
#include "env/qvdos.h"
#include "env/textbuff.h"
#include "platform/files.h"
#include "platform/screen.h"
#include "platform/wholefile.h"

namespace console {

control::Str<control::SearchCap> SearchPattern;

namespace {

constexpr int EditRoom = 30000;     // the editor's minimum buffer size
constexpr int StatusNameCap = 71;   // "Listing " + name is cut here
// Moves that bring a found line to the top row: a match beyond the first
// window stands on the bottom row after the search, 22 rows down.
constexpr int TopScrollLimit = MainRows - 1;
constexpr int ListingStyle = 6;
constexpr int EditingStyle = 7;
constexpr int FindHighlight = 5;

enum KeyLineMode { klListing = 1, klEditing = 5, klSaving = 6, klSearching = 7 };

char FoldLetter(char c) { return control::FoldUpper(c); }

const EditorState& Ed() { return Editor(); }

// The line feed that ends the line holding p.
int LineEndAt(int p) {
  const char* t = Ed().text;
  while (t[p] != '\n') ++p;
  return p;
}

// "Listing " or "Editing " and the file's name, cut to fit the status line.
void ShowWindowName(const char* what) {
  char s[StatusNameCap + 1];
  control::StrAssign(s, StatusNameCap, what);
  control::StrAppend(s, StatusNameCap, RequestFile.c_str());
  ShowStatusMessage(s);
}

// The first position at or after `from` where the pattern matches, ignoring
// the case of letters; -1 when none ends before `end` (the end sentinel).
int Search(const char* text, int from, int end, const char* pattern) {
  int len = static_cast<int>(std::strlen(pattern));
  if (len == 0) return -1;
  char first = FoldLetter(pattern[0]);
  for (int p = from; p < end; ++p) {
    if (FoldLetter(text[p]) != first) continue;
    if (p + len > end) return -1;
    int i = 1;
    while (i < len && FoldLetter(text[p + i]) == FoldLetter(pattern[i])) ++i;
    if (i == len) return p;
  }
  return -1;
}

// The transcript's state and style while a file is shown.
struct Borrowed {
  EditorState transcript;
  int style = 0;
};

Borrowed InstallFile(const control::TextRange& range, int doing, int style, int keyLine,
                     const char* what) {
  Borrowed b{SaveEditorState(), CurrentStyle()};
  InstallText(range, doing);
  SetStyle(style);
  platform::ClearWindow();
  ShowWindowName(what);
  ShowKeyLine(keyLine);
  RequestRedraw();
  return b;
}

void RestoreTranscript(const Borrowed& b, control::TextRange& range) {
  env::FreeText(range);
  RestoreEditorState(b.transcript);
  SetStyle(b.style);
  platform::ClearWindow();
  RequestRedraw();
  UpdateScreen();
}

// A failed load: the load-error line in the transcript (too long and no
// memory are also shown in a message box, as the window does not open).
bool Loaded(int minSize, control::TextRange& range) {
  int result = 0;
  env::LoadText(RequestFile.c_str(), minSize, range, result);
  if (result == 0) return true;
  if (result == env::ltTooLong) ShowMessage("File too long");
  if (result == env::ltNoMemory) ShowMessage("Not enough Memory");
  control::LoadError(result, RequestFile.c_str());
  return false;
}

void KeyHelpAndBack(int helpMode, const char* what, int keyLine) {
  KeyHelp(helpMode);
  ShowWindowName(what);
  ShowKeyLine(keyLine);
  RequestRedraw();
}

// ---- Line mode --------------------------------------------------------------

// The file's text from the line of the first match of RequestFind (or from
// its start), each CR before a LF dropped, to the line-mode output.
void ListToLineModeOutput(const control::TextRange& range) {
  HandOutBeforeWait();
  int start = range.TxMin + 1;
  if (RequestFind.c_str()[0] != 0) {
    int p = Search(range.text, start, range.TxMax, RequestFind.c_str());
    if (p < 0) {
      std::string msg = std::string("\"") + RequestFind.c_str() + "\" not found.";
      ShowMessage(msg.c_str());
    } else {
      while (p > start && range.text[p - 1] != '\n') --p;
      start = p;
    }
  }
  // A terminal gets no byte that could be a control sequence.
  const bool terminal = env::LineModeOutputIsTerminal();
  std::string out;
  for (int i = start; i < range.TxMax; ++i) {
    const unsigned char c = static_cast<unsigned char>(range.text[i]);
    if (c == '\r' && range.text[i + 1] == '\n' && i + 1 < range.TxMax) continue;
    const bool shown = !terminal || (c >= 32 && c <= 126) || c == '\n' || c == '\t';
    out.push_back(shown ? static_cast<char>(c) : ' ');
  }
  if (!out.empty() && out.back() != '\n') out.push_back('\n');
  env::WriteLineModeSinkRaw(out.data(), out.size());
}

// The editor of line mode: $VISUAL, else $EDITOR; a value of blanks only
// counts as unset. "" when there is none.
std::string EditorCommand() {
  for (const char* variable : {"VISUAL", "EDITOR"}) {
    const char* value = std::getenv(variable);
    if (value != nullptr && value[std::strspn(value, " \t")] != 0) return value;
  }
  return "";
}

// The full path of a file (it exists: EDIT created it), so that no name
// can read as an option of the editor.
std::string FullPath(const char* name) {
  char resolved[PATH_MAX];
  if (::realpath(name, resolved) != nullptr) return resolved;
  if (name[0] == '/') return name;
  char cwd[PATH_MAX];
  if (::getcwd(cwd, sizeof cwd) == nullptr) return std::string("./") + name;
  return std::string(cwd) + "/" + name;
}

// EDIT in line mode: the user's own editor on a terminal, else a report.
// The editor's value is a command of the shell, as for other Unix tools
// ("emacs -nw", "code -w"); the file's full path is its argument, never
// part of the command text, so no character of the name is read by the
// shell.
void EditInLineMode() {
  const std::string editor = EditorCommand();
  StartNormalOutput();
  if (!InputIsTerminal() || editor.empty()) {
    WriteS(InputIsTerminal() ? "EDIT needs $VISUAL or $EDITOR in line mode."
                             : "Editing needs the full-screen console.");
    WriteL();
    return;
  }
  HandOutBeforeWait();
  int status = 0;
  const int started =
      env::RunChild({"/bin/sh", "-c", editor + " \"$@\"", "sh", FullPath(RequestFile.c_str())}, &status);
  if (started != 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    WriteS("The editor did not end normally.");
    WriteL();
  }
}

// ---- Keys -------------------------------------------------------------------

// One key of the lister; false when the user leaves.
bool ListingKey(int key) {
  switch (key) {
    case KeyF10: {
      char command[CommandCap + 1] = {};
      F10Menu(1, command);
      switch (command[0]) {
        case 'F': FindPattern(true); break;
        case 'R': FindPattern(false); break;
        case 'X': return false;
        case 'H': KeyHelpAndBack(1, "Listing ", klListing); break;
        default: break;
      }
      break;
    }
    case KeyF1: case KeyF2: KeyHelpAndBack(1, "Listing ", klListing); break;
    case KeyAltF: FindPattern(true); break;
    case KeyAltA: FindPattern(false); break;
    case KeyEsc: case 'q': case 'Q': case 'x': case 'X': case KeyAltQ: case KeyAltX: return false;
    case KeyCtrlEnd: go(Ed().btx); break;
    case KeyCtrlHome: go(Ed().atx + 1); break;
    case KeyPgDn: moveCursorDown(MainRows); break;
    case KeyPgUp: case KeyCtrlR: moveCursorUp(MainRows); break;
    case KeyDown: case KeyCtrlX: moveCursorDown(1); break;
    case KeyUp: case KeyCtrlE: moveCursorUp(1); break;
    case KeyRight: case KeyCtrlD: moveCursorRight(); break;
    case KeyLeft: case KeyCtrlS: moveCursorLeft(); break;
    case KeyCtrlLeft: case KeyCtrlA: moveWindowLeft(); break;
    case KeyCtrlRight: case KeyCtrlF: moveWindowRight(); break;
    case KeyCtrlPgDn: case KeyCtrlZ: moveWindowDown(); break;
    case KeyCtrlPgUp: case KeyCtrlW: moveWindowUp(); break;
    case KeyEnd: go(LineEndAt(Ed().cx)); break;
    case KeyHome: go(Ed().alx + 1); break;
    default: break;
  }
  return true;
}

// One key of the editor; false when the user asks to leave.
bool EditingKey(int key) {
  if (IsPrintableKey(key)) {
    insertChar(static_cast<char>(key));
    return true;
  }
  switch (key) {
    case KeyF10: {
      char command[CommandCap + 1] = {};
      F10Menu(3, command);
      switch (command[0]) {
        case 'H': KeyHelpAndBack(2, "Editing ", klEditing); break;
        case 'X': return false;
        case 'S': SaveEditedFile(); break;
        case 'R': FindPattern(false); break;
        case 'F': FindPattern(true); break;
        default: break;
      }
      break;
    }
    case KeyF1: case KeyF2: KeyHelpAndBack(2, "Editing ", klEditing); break;
    case KeyAltQ: case KeyAltX: return false;
    case KeyAltS: SaveEditedFile(); break;
    case KeyAltA: FindPattern(false); break;
    case KeyAltF: FindPattern(true); break;
    case KeyCtrlEnd: go(Ed().btx); break;
    case KeyCtrlHome: go(Ed().atx + 1); break;
    case KeyPgDn: case KeyCtrlC: moveCursorDown(MainRows); break;
    case KeyPgUp: case KeyCtrlR: moveCursorUp(MainRows); break;
    case KeyDown: case KeyCtrlX: moveCursorDown(1); break;
    case KeyUp: case KeyCtrlE: moveCursorUp(1); break;
    case KeyRight: case KeyCtrlD: moveCursorRight(); break;
    case KeyLeft: case KeyCtrlS: moveCursorLeft(); break;
    case KeyCtrlLeft: case KeyCtrlA: for (int i = 0; i < 5; ++i) moveCursorLeft(); break;
    case KeyCtrlRight: case KeyCtrlF: for (int i = 0; i < 5; ++i) moveCursorRight(); break;
    case KeyCtrlPgDn: case KeyCtrlZ: moveWindowDown(); break;
    case KeyCtrlPgUp: case KeyCtrlW: moveWindowUp(); break;
    case KeyEnd: edEndLine(); break;
    case KeyHome: go(Ed().alx + 1); break;
    case KeyCtrlY: deleteLine(); break;
    case KeyDel: deleteThis(); break;
    case KeyBackspace: deleteLast(); break;
    case KeyEnter: newLine(); break;
    default: break;  // Esc, Shift+Enter, Tab and the rest do nothing
  }
  return true;
}

}  // namespace

// ---- Requests -----------------------------------------------------------------

void RunFileRequests() {
  if (EditRequest) EditFile();
  if (ListRequest) ListFile();
  EditRequest = ListRequest = false;
}

// ---- The lister -----------------------------------------------------------------

void ListFile() {
  control::TextRange range;
  if (!Loaded(0, range)) return;
  if (LineMode()) {
    ListToLineModeOutput(range);
    env::FreeText(range);
    return;
  }
  Borrowed saved = InstallFile(range, Listing, ListingStyle, klListing, "Listing ");
  SearchPattern = RequestFind.c_str();
  if (SearchPattern.c_str()[0] != 0) {
    FindPattern(false);
    for (int i = 0; i < TopScrollLimit && Ed().vrow - Ed().r0 > 1; ++i) moveWindowDown();
  }
  RequestRedraw();
  for (;;) {
    UpdateScreen();
    if (!ListingKey(GetKey())) break;
  }
  RestoreTranscript(saved, range);
}

// ---- The editor -----------------------------------------------------------------

void EditFile() {
  if (LineMode()) {
    EditInLineMode();
    return;
  }
  control::TextRange range;
  if (!Loaded(EditRoom, range)) return;
  Borrowed saved = InstallFile(range, Editing, EditingStyle, klEditing, "Editing ");
  int pos = RequestPos;
  if (pos < Ed().atx + 1) pos = Ed().atx + 1;
  if (pos > Ed().btx) pos = Ed().btx;
  go(pos);
  SetModified(false);
  for (;;) {
    UpdateScreen();
    const int key = GetTextKey();
    // Without keys to come the editor is left; the question below then
    // answers no, as every question does at the end of input.
    if (!InputEnded() && EditingKey(key)) continue;
    // Leaving: after any change the user may save; a save that fails keeps
    // the editor open, so the text is not lost with the failure unseen.
    if (!Ed().modified || !AskYesNo("Save text") || SaveEditedFile()) break;
  }
  RestoreTranscript(saved, range);
}

// ---- Find -------------------------------------------------------------------------

void FindPattern(bool ask) {
  const bool listing = Ed().doing == Listing;
  ShowKeyLine(klSearching);
  if (ask) {
    char answer[control::SearchCap + 1];
    control::StrAssign(answer, control::SearchCap, SearchPattern.c_str());
    InputBoxOrEmpty("Find: ", answer, control::SearchCap);
    SearchPattern = answer;
  }
  const char* pattern = SearchPattern.c_str();
  if (pattern[0] != 0) {
    const EditorState& e = Ed();
    int p = Search(e.text, e.cx, e.btx, pattern);
    if (p >= 0) {
      int len = static_cast<int>(std::strlen(pattern));
      go(p + len);
      UpdateScreen();
      Highlight(p, p + len - 1, FindHighlight);
    } else {
      std::string msg = std::string("\"") + pattern + "\" not found.";
      ShowMessage(msg.c_str());
    }
  }
  ShowKeyLine(listing ? klListing : klEditing);
}

// ---- Saving -------------------------------------------------------------------------

bool SaveEditedFile() {
  ShowKeyLine(klSaving);
  // The file the name stands for: its letter case as it exists, and through
  // a symbolic link the file linked to (the link itself stays).
  char target[PATH_MAX + 1];
  control::StrAssign(target, PATH_MAX, RequestFile.c_str());
  platform::NormalizePath(target);
  platform::ResolveName(target, PATH_MAX);

  const EditorState& e = Ed();
  // Exactly the edited characters (an empty text still makes the file, empty).
  const int count = e.btx - 1 - e.atx;
  std::string keptAt;
  const int result =
      platform::WriteWholeFile(target, e.text + e.atx + 1, static_cast<std::size_t>(count > 0 ? count : 0), &keptAt);
  ShowKeyLine(klEditing);
  SetModified(result != 0);
  if (result != 0) {
    char reason[control::ArgCap + 1];
    control::DOSErrorText(result, reason);
    std::string why(reason);
    why.erase(0, why.find_first_not_of(' '));
    why.erase(why.find_last_not_of(' ') + 1);
    // A file written in place that failed may be changed: the message says
    // where the whole new text is (by its name alone when it is in the
    // file's own directory).
    char real[PATH_MAX + 1];
    if (!keptAt.empty() && ::realpath(target, real) != nullptr) {
      const char* slash = std::strrchr(real, '/');
      const std::string dir(real, slash != nullptr ? static_cast<std::size_t>(slash - real + 1) : 0);
      if (!dir.empty() && keptAt.compare(0, dir.size(), dir) == 0) keptAt.erase(0, dir.size());
    }
    std::string msg = "Not saved: " + why + (keptAt.empty() ? "; the file is unchanged." : "; the file may be cut.");
    ShowStatusMessage(msg.c_str());
    if (!keptAt.empty()) ShowMessage(("The new text is kept in " + keptAt).c_str());
    return false;
  }
  ShowWindowName("Editing ");
  return true;
}

}  // namespace console
