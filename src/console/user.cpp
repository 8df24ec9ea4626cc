// USER: the transcript buffer, its editor and statement entry.
//
// Text format: lines end with a line feed; lines the system writes end with
// carriage return and line feed. The byte after every line feed is the
// line's kind: 1 statement, 2 error output, 3 normal output, a blank for a
// continuation of the nearest earlier kind, 5 the first row of a displayed
// matrix. Inside lines, 7 ends a prompt, 4 ends the number of an error
// header and 6 ends a displayed matrix. Every byte outside 32..126 shows as
// a blank.
//
// Positions at or before the edit boundary edx are read-only: an insertion
// there first moves to edx + 1 (a new line to the end), a deletion there only
// moves the cursor to the end. The cursor may stand beyond the end of its
// line; typing there first pads the line with blanks.
//
// Room: before every insertion the diary gets the whole 512-byte blocks
// below edx; when the buffer is full in getting mode a third of it is
// discarded from the top, never text the diary has not had nor the line of
// the current prompt; when even that does not help, "Buffer full, can't add
// any more text." is shown and the insertion is skipped.
#include "console/user.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "console/dialog.h"
#include "console/helper.h"
#include "console/keyboard.h"
#include "console/rw.h"
#include "console/textstyl.h"
#include "console/topandbo.h"
#include "control/errors.h"
#include "display/convert.h"
#include "env/diaryhan.h"
#include "env/qvdos.h"
#include "platform/heap.h"
#include "platform/screen.h"

namespace console {

control::TextRange UserBuffer;
control::PathName RequestFile;
control::Str<control::SearchCap> RequestFind;
int RequestPos = 0;
bool ListRequest = false;
bool EditRequest = false;

namespace {

constexpr char LF = '\n';
constexpr char CR = '\r';
constexpr unsigned char KindStatement = 1;
constexpr unsigned char KindError = 2;
constexpr unsigned char KindNormal = 3;
constexpr unsigned char HeaderEnd = 4;
constexpr unsigned char MatrixFirst = 5;
constexpr unsigned char MatrixEnd = 6;
constexpr unsigned char PromptEnd = 7;
constexpr int DiaryBlock = 512;  // the diary is fed in blocks of this size
constexpr int HintCap = 61;      // a recall hint fits the status line
// The statement being entered stops growing at what one discard frees: a
// longer one could fill the transcript and leave no room for the report of
// its errors, the next prompt or any later output. Line mode cuts the input
// line there; at the console the keys beyond it are refused. Line breaks
// may pass the cap by a little, so that Enter can still end the statement.
constexpr int StatementCap = TranscriptSize / 3;
constexpr int LineBreakSlack = 512;
constexpr const char* StatementFullNote = " The statement is too long; Esc clears it";
constexpr const char* DiscardBanner = "**** PREVIOUS TEXT DISCARDED ****";
constexpr int DiscardBannerLength = 33;

EditorState E;
char* transcript = nullptr;
int invariantFailures = 0;

// Output written in a style other than its line's (DIR's directory names in
// the highlight style) keeps that style whenever its row is drawn: the rows
// take the colours of their line kinds, and these spans of the transcript
// are drawn over them. Output text never moves except when the top of the
// transcript is discarded, which moves the spans with it. In order of
// position, none overlapping.
struct StyledSpan {
  int from, to;  // transcript positions, inclusive
  int style;
};
std::vector<StyledSpan> styledSpans;

bool SpansApply() { return E.text == transcript && E.doing == Getting; }

void NoteStyledSpan(int from, int to, int style) {
  if (from > to) return;
  if (!styledSpans.empty() && styledSpans.back().to + 1 == from && styledSpans.back().style == style) {
    styledSpans.back().to = to;
    return;
  }
  styledSpans.push_back({from, to, style});
}

// The text before `first` is gone (discarded or overwritten) and what
// follows moved down by `shift` bytes.
void MoveStyledSpans(int first, int shift) {
  std::vector<StyledSpan> kept;
  for (StyledSpan sp : styledSpans) {
    if (sp.to < first) continue;
    sp.from = std::max(sp.from, first) - shift;
    sp.to -= shift;
    kept.push_back(sp);
  }
  styledSpans.swap(kept);
}

// ---- Small helpers --------------------------------------------------------

unsigned char At(int i) { return static_cast<unsigned char>(E.text[i]); }

char Shown(unsigned char c) { return (c >= 32 && c <= 126) ? static_cast<char>(c) : ' '; }

// The line feed ending the line that holds p (p itself when it is one).
int LineEnd(int p) {
  while (E.text[p] != LF) ++p;
  return p;
}

// The nearest line feed before p (atx at the latest).
int PrevLF(int p) {
  do --p;
  while (p > E.atx && E.text[p] != LF);
  return p;
}

bool Getting_() { return E.doing == Getting; }

// Internal failures go to Bomb; a Bomb raised while one is being reported
// (its report writes into the transcript) is not reported again.
void Internal(int position) {
  static bool busy = false;
  if (busy) return;
  busy = true;
  control::Bomb(position);
  busy = false;
}

// ---- State dump and invariants -------------------------------------------

void WriteSigned(long v) {
  if (v < 0) {
    ConsoleWrite('-');
    v = -v;
  }
  ConsoleWriteNumber(static_cast<unsigned long>(v), 0);
}

void StateDump() {
  ConsoleWriteLn();
  ConsoleWriteString("atx =");
  WriteSigned(E.atx);
  ConsoleWriteString("   arx=");
  WriteSigned(E.arx);
  ConsoleWriteString("  alx=");
  WriteSigned(E.alx);
  ConsoleWriteString("  cx=");
  WriteSigned(E.cx);
  ConsoleWriteString(" btx=");
  WriteSigned(E.btx);
  ConsoleWriteLn();
  ConsoleWriteString("vrow=");
  WriteSigned(E.vrow);
  ConsoleWriteString(" vcol=");
  WriteSigned(E.vcol);
  ConsoleWriteString("   c0=");
  WriteSigned(E.c0);
  ConsoleWriteString("  r0=");
  WriteSigned(E.r0);
  ConsoleWriteLn();
  ConsoleWriteLn();
  ConsoleWriteString("text^[cx]=");
  unsigned char c = (E.text != nullptr && E.cx >= 0 && E.cx < E.size) ? At(E.cx) : 0;
  ConsoleWriteNumber(c, 0);
  ConsoleWrite(' ');
  ConsoleWrite(Shown(c));
  ConsoleWriteLn();
  ConsoleWriteString("redraw=");
  ConsoleWriteString(E.redraw ? "true" : "false");
  ConsoleWriteLn();
  ConsoleWriteString("doing=");
  ConsoleWriteString(E.doing == Getting ? " getting " : E.doing == Listing ? " listing " : " editing ");
  ConsoleWriteLn();
  ConsoleWriteString(" dyx=");
  WriteSigned(E.dyx);
  ConsoleWriteString(" edx=");
  WriteSigned(E.edx);
  ConsoleWriteLn();
  ConsoleWriteString("  UserBuffer.TxMin=");
  WriteSigned(UserBuffer.TxMin);
  ConsoleWriteString("  UserBuffer.Tx=");
  WriteSigned(UserBuffer.Tx);
  ConsoleWriteString("  UserBuffer.TxMax=");
  WriteSigned(UserBuffer.TxMax);
  ConsoleWriteLn();
  ConsoleWriteString("Press a key: ");
  char k = ConsoleRead();
  ConsoleWrite(Shown(static_cast<unsigned char>(k)));
  ConsoleWriteLn();
  E.redraw = true;
}

bool IsLF(int i) { return i >= 0 && i < E.size && E.text[i] == LF; }

void Check(const char* operation) {
  bool bad[17] = {};
  bad[1] = !IsLF(E.atx);
  bad[2] = !IsLF(E.btx);
  bad[3] = !IsLF(E.arx);
  bad[4] = !IsLF(E.alx);
  bad[5] = !(E.atx <= E.arx);
  bad[6] = !(E.arx <= E.alx);
  bad[7] = !(E.alx < E.cx);
  bad[8] = !((E.vrow == 1 && E.atx == E.alx) || (E.vrow > 1 && E.atx < E.alx));
  bad[9] = !(E.c0 >= 0);
  bad[10] = !(E.c0 < E.vcol);
  bad[11] = !(E.vcol <= E.c0 + 79);
  bad[12] = !(E.r0 >= 0);
  bad[13] = !(E.r0 < E.vrow);
  bad[14] = !(E.vrow <= E.r0 + MainRows);
  if (E.doing == Getting) bad[15] = !(E.atx < E.edx && E.edx < E.btx);
  else if (E.doing == Listing) bad[15] = E.btx != E.edx;
  else bad[15] = E.atx != E.edx;
  bad[16] = !(E.atx <= E.dyx && E.dyx <= E.edx);
  bool any = false;
  for (int i = 1; i <= 16; ++i) any = any || bad[i];
  if (!any) return;
  ++invariantFailures;
  ConsoleWriteString("invariance fails at ");
  ConsoleWriteString(operation);
  ConsoleWriteString(". Bad relations are: ");
  for (int i = 1; i <= 16; ++i)
    if (bad[i]) ConsoleWriteNumber(static_cast<unsigned long>(i), 3);
  ConsoleWriteLn();
  StateDump();
}

// ---- Drawing --------------------------------------------------------------

// Nobody sees the screen in line mode, so the rows are not drawn there.
bool Drawing() { return !LineMode(); }

int KindStyle(unsigned char kind, int otherwise) {
  switch (kind) {
    case KindStatement: return 0;
    case KindError: return 2;
    case KindNormal: return 1;
    default: return otherwise;
  }
}

// The style of the line after the line feed lf: the nearest kind 1, 2 or 3
// at or before it.
int LineStyle(int lf) {
  if (!Getting_()) return E.doing == Listing ? 6 : 7;
  int x = lf;
  for (;;) {
    unsigned char k = At(x + 1);
    if (k == KindStatement || k == KindError || k == KindNormal) return KindStyle(k, 1);
    if (x <= E.atx) {
      Internal(45);
      return 2;
    }
    x = PrevLF(x);
  }
}

// Draws the line after the line feed lf on the window row; returns the line
// feed that ends it. The text takes 79 columns; column 80 is blanked, so
// that nothing another writer left there (a highlight cut too late, say)
// outlives a repaint.
int DrawRow(int row, int lf) {
  int q = lf + 1;
  for (int skip = E.c0; skip > 0 && E.text[q] != LF; --skip) ++q;
  char buf[RowWidth + 1];
  int n = 0;
  while (n < RowWidth && E.text[q] != LF) buf[n++] = Shown(At(q++));
  while (n < RowWidth + 1) buf[n++] = ' ';
  platform::WriteAt(1, row, buf, RowWidth + 1);
  const int end = LineEnd(q);
  if (SpansApply()) {
    // The character at position p stands in column p - lf - c0.
    const int first = lf + 1 + E.c0, last = std::min(end - 1, lf + E.c0 + RowWidth);
    auto sp = std::lower_bound(styledSpans.begin(), styledSpans.end(), first,
                               [](const StyledSpan& a, int p) { return a.to < p; });
    const int saved = CurrentStyle();
    for (; sp != styledSpans.end() && sp->from <= last; ++sp) {
      const int a = std::max(sp->from, first), b = std::min(sp->to, last);
      if (a > b) continue;
      SetStyle(sp->style);
      platform::WriteAt(a - lf - E.c0, row, buf + (a - first), b - a + 1);
    }
    SetStyle(saved);
  }
  return end;
}

void RepaintWindow() {
  E.redraw = false;
  if (!Drawing()) return;
  int saved = CurrentStyle();
  int p = E.arx;
  SetStyle(LineStyle(E.arx));
  static const char blanks[RowWidth + 2] =
      "                                                                                ";
  for (int row = 1; row <= MainRows; ++row) {
    if (p < E.btx) {
      p = DrawRow(row, p);
      if (Getting_() && p < E.btx) SetStyle(KindStyle(At(p + 1), CurrentStyle()));
    } else {
      platform::WriteAt(1, row, blanks, RowWidth + 1);
    }
  }
  SetStyle(saved);
}

void RepaintCursorLine() {
  if (!Drawing()) return;
  int saved = CurrentStyle();
  SetStyle(LineStyle(E.alx));
  DrawRow(E.vrow - E.r0, E.alx);
  SetStyle(saved);
}

void PutCursor() { platform::SetCursor(E.vcol - E.c0, E.vrow - E.r0); }

void BlankRestOfRow() {
  if (!Drawing()) return;
  PutCursor();
  platform::ClearToEndOfLine();
}

void HorizontalAdjust() {
  if (E.vcol > E.c0 + 78) {
    E.c0 = E.vcol - 78;
    E.redraw = true;
  }
  if (E.c0 >= E.vcol) {
    E.c0 = 0;
    // The window may have been scrolled right past the cursor (without
    // limit); back at the left edge, a cursor beyond column 79 still needs
    // the window scrolled to it.
    if (E.vcol > 78) E.c0 = E.vcol - 78;
    E.redraw = true;
  }
}

void CursorFromColumn() {
  int end = LineEnd(E.alx + 1);
  E.cx = E.alx + E.vcol < end ? E.alx + E.vcol : end;
}

// ---- Room and discarding --------------------------------------------------

// The diary side may add to the transcript while it takes a block (its
// dialogs after a failed write): the block counts as handed before the call,
// so that such text follows it and nothing is handed twice.
void HandBlocksToDiary() {
  while (E.dyx + DiaryBlock < E.edx) {
    const int first = E.dyx + 1;
    E.dyx += DiaryBlock;
    env::WriteDiary(E.text, first, DiaryBlock);
  }
}

bool IsKind(unsigned char c) { return c == KindStatement || c == KindError || c == KindNormal; }

// The kind of the line that holds p: the nearest kind byte 1, 2 or 3 at the
// start of a line at or before it (error output when there is none).
unsigned char KindOfLineAt(int p) {
  int lf = PrevLF(p);
  for (;;) {
    if (IsKind(At(lf + 1))) return At(lf + 1);
    if (lf <= E.atx) return KindError;
    lf = PrevLF(lf);
  }
}

void Shift(int& position, int k) {
  position -= k;
  if (position < E.atx) position = E.atx;
}

void discard(int n) {
  if (!Getting_()) {
    Internal(53);
    return;
  }
  if (E.atx + 2 * n >= E.arx) n = (E.arx - E.atx) / 2;
  if (n < 2) return;
  int k = n - 2;
  int s = E.edx;
  while (s > E.atx && E.text[s] != LF) --s;
  while (k > 1 && !(E.atx + 2 * k < E.dyx && E.atx + 2 * k < s)) k -= 2;
  if (k <= 1) return;
  // The first line that survives must carry a line kind, or no colour could
  // be found for it. The cut does not leave a line feed first, and a cut
  // inside a line gives the piece the kind of the line it came from.
  while (k > 1 && E.text[E.atx + k + 1] == LF) --k;
  if (k <= 1) return;
  unsigned char kind = At(E.atx + k + 1);
  if (!IsKind(kind)) kind = KindOfLineAt(E.atx + k + 1);
  for (int i = E.atx + 1; i <= E.atx + k; ++i) {
    if (E.text[i] == LF) {
      --E.r0;
      --E.vrow;
    }
  }
  std::memmove(E.text + E.atx + 1, E.text + E.atx + k + 1,
               static_cast<std::size_t>(E.btx - (E.atx + k + 1) + 1));
  E.arx -= k;
  E.alx -= k;
  E.cx -= k;
  E.btx -= k;
  E.dyx -= k;
  E.edx -= k;
  s -= k;
  E.text[E.atx + 1] = static_cast<char>(kind);
  MoveStyledSpans(E.atx + k + 2, k);
  // The statement handed out and the error mark move with the text.
  if (E.text == UserBuffer.text) {
    Shift(UserBuffer.TxMin, k);
    Shift(UserBuffer.TxMax, k);
    Shift(UserBuffer.Tx, k);
  }
  if (E.markFrom <= E.markTo) {
    E.markFrom -= k;
    E.markTo -= k;
    if (E.markFrom <= E.atx) {
      E.markFrom = E.btx;
      E.markTo = E.atx;
    }
  }
  Check("discard-1");
  if (E.atx + DiscardBannerLength + 5 >= E.arx) return;
  // The banner overwrites the start of the surviving text up to the next
  // line feed; it must not reach text the diary has not had, nor the line
  // of the current prompt.
  int end = LineEnd(E.atx + DiscardBannerLength + 2);
  if (end - 1 > E.dyx || end > s) return;
  int p = E.atx + 1;
  auto put = [&](char c) {
    if (E.text[p] == LF) {
      --E.r0;
      --E.vrow;
    }
    E.text[p++] = c;
  };
  put(static_cast<char>(KindError));
  for (int i = 0; i < DiscardBannerLength; ++i) put(DiscardBanner[i]);
  put(' ');
  while (E.text[p] != LF) put(' ');
  MoveStyledSpans(p, 0);
  Check("discard-2");
}

// Whether the statement being entered may grow by n bytes (always outside
// getting mode); a refusal says so in the status line.
bool StatementRoom(int n, int cap = StatementCap) {
  if (!Getting_() || E.btx - E.edx - 1 + n <= cap) return true;
  ShowStatusMessage(StatementFullNote);
  return false;
}

bool room(int n) {
  if (Getting_()) HandBlocksToDiary();
  if (E.size - (E.btx - E.atx) > n) return true;
  if (Getting_()) {
    discard(E.size / 3);
    E.redraw = true;
  }
  if (E.size > n && E.size - n > E.btx - E.atx) return true;
  ShowMessage("Buffer full, can't add any more text.");
  return false;
}

// Opens a gap of n bytes at p (the caller has asked room).
void OpenGap(int p, int n) {
  std::memmove(E.text + p + n, E.text + p, static_cast<std::size_t>(E.btx - p + 1));
  E.btx += n;
}

void deleteChars(int from, int to) {
  go(from);
  std::memmove(E.text + from, E.text + to + 1, static_cast<std::size_t>(E.btx - to));
  E.btx -= to - from + 1;
  Check("deleteChars");
}

// Before an insertion: moves out of the read-only text and pads the line
// with blanks up to a cursor that stands beyond its end. False when no
// insertion can happen here (listing).
bool prepare() {
  if (E.edx >= E.btx) return false;
  if (E.cx <= E.edx) go(E.edx + 1);
  E.modified = true;
  if (E.cx - E.alx < E.vcol) {
    UpdateScreen();
    int missing = E.vcol - (E.cx - E.alx);
    if (!StatementRoom(missing + 1)) return false;
    if (room(missing + 1)) {
      int p = E.cx;
      if (p - 1 > E.edx && E.text[p - 1] == CR) {
        --p;
        ++missing;
      }
      OpenGap(p, missing);
      std::memset(E.text + p, ' ', static_cast<std::size_t>(missing));
      go(p + missing);
    }
  }
  Check("prepare");
  return true;
}

// Inserts n bytes at the cursor, which follows them; repaints the line.
void InsertAtCursor(const char* s, int n) {
  int p = E.cx;
  OpenGap(p, n);
  std::memcpy(E.text + p, s, static_cast<std::size_t>(n));
  go(p + n);
}

// ---- Recall ---------------------------------------------------------------

bool IsMarker(unsigned char c) { return c == KindError || c == KindNormal || c == PromptEnd; }

// The nearest marker 2, 3 or 7 at or before the end of the cursor's line,
// or atx.
int NearestMarker() {
  int p = LineEnd(E.cx);
  while (p > E.atx && !IsMarker(At(p))) --p;
  return p;
}

// The marker 6 ending the matrix displayed after the output line of p: a
// marker 5 must lie within the next three line ends. -1 when there is none.
int DisplayedMatrixEnd(int p) {
  int ends = 0, i = p + 1;
  for (; i < E.btx && At(i) != MatrixFirst; ++i)
    if (E.text[i] == LF && ++ends >= 3) return -1;
  while (i < E.btx && At(i) != MatrixEnd) ++i;
  return i < E.btx ? i : -1;
}

// The matrix F3 would edit from the cursor's line, whose nearest marker is
// the output line p: only from that line or the matrix's own rows. Below
// its last row F3 does nothing, although the blank line there still
// belongs to the same output. -1 when there is none.
int MatrixToEdit(int p) {
  int q = DisplayedMatrixEnd(p);
  return (q >= 0 && E.alx < q) ? q : -1;
}

// Appends the characters of code 32 or more, translated, from p up to a
// stop byte (or the line end), keeping the hint within HintCap.
void AppendShown(std::string& hint, int p, unsigned char stop) {
  for (int i = p; i < E.btx && E.text[i] != LF && At(i) != stop; ++i) {
    if (hint.size() + 6 >= static_cast<std::size_t>(HintCap)) break;
    if (At(i) >= 32) hint.push_back(Shown(At(i)));
  }
}

void ShowHint() {
  // On the prompt line, also left of the statement, F3 recalls the last
  // statement; the hint says so rather than naming the statement typed.
  int p = NearestMarker();
  if (E.cx >= E.edx || p == E.edx) {
    ShowStatusMessage(" Enter a new statement/ [F3] to edit the last");
    return;
  }
  std::string hint;
  if (p <= E.atx) {
    hint = " does nothing ";
  } else if (At(p) == KindError) {
    hint = "explains error number ";
    AppendShown(hint, p + 1, HeaderEnd);
  } else if (At(p) == PromptEnd) {
    hint = "recalls statement ";
    AppendShown(hint, p + 1, LF);
  } else if (MatrixToEdit(p) >= 0) {
    hint = "edits matrix ";
    AppendShown(hint, p + 1, LF);
  } else {
    hint = " does nothing ";
  }
  ShowRecallHint(hint.c_str());
}

// F3. Returns true when an explain-error request was made (to be submitted).
bool Recall() {
  int p = NearestMarker();
  if (p == E.edx) {
    do --p;
    while (p > E.atx && At(p) != PromptEnd);
  }
  if (p <= E.atx) return false;
  unsigned char kind = At(p);
  int q = -1;
  if (kind == PromptEnd) {
    q = p + 1;
    while (q < E.btx && At(q) >= 8) ++q;
  } else if (kind == KindError) {
    for (int i = p + 1; i < E.btx && E.text[i] != LF; ++i) {
      if (At(i) == HeaderEnd) {
        q = i;
        break;
      }
    }
  } else {
    q = MatrixToEdit(p);
  }
  if (q < 0) return false;
  if (!(E.atx < p && q < E.btx && p + 2 < q && q - p < E.size &&
        E.size - (q - p) > E.btx - E.atx))
    return false;
  if (kind == PromptEnd)
    while (q - p > 3 && E.text[q - 2] == CR && E.text[q - 1] == LF) q -= 2;
  go(E.edx + 1);
  if (kind == KindError) {
    char path[control::PathCap + 1];
    control::StrAssign(path, control::PathCap, "QORVELD.ERR");
    if (!env::FindOnPath(path)) control::StrAssign(path, control::PathCap, "QORVELD.ERR");
    std::string command = std::string("TYPE ") + path + " ";
    command.append(E.text + p + 1, static_cast<std::size_t>(q - p - 1));
    // Submitted only when it took the statement's place: with no room the
    // statement typed so far must not run instead.
    return insertString(command.c_str());
  }
  int len = q - p - 1;
  std::memmove(E.text + E.edx + 1, E.text + p + 1, static_cast<std::size_t>(len));
  for (int i = E.edx + 1; i <= E.edx + len; ++i) {
    unsigned char c = At(i);
    if (!(c >= 32 && c <= 126) && c != CR && c != LF) E.text[i] = ' ';
  }
  E.btx = E.edx + (q - p);
  E.text[E.btx] = LF;
  go(E.btx);
  E.redraw = true;
  ShowStatusMessage(" Edit this statement, then [Enter] to execute");
  return false;
}

// ---- Statement entry ------------------------------------------------------

void Submit() {
  UpdateScreen();
  UserBuffer.TxMin = E.edx + 1;
  UserBuffer.TxMax = UserBuffer.Tx = E.btx - 1;
  Check("GetUserBuffer");
}

bool OnPromptLine() { return E.alx <= E.edx && E.edx < LineEnd(E.alx + 1); }

void EmptyStatement() {
  go(E.btx);
  if (E.btx > E.edx + 1) {
    deleteChars(E.edx + 1, E.btx - 1);
    E.redraw = true;
  }
}

// Acts on one key of statement entry; true when the statement is submitted.
bool StatementKey(int key) {
  char command[CommandCap + 1];
  if (IsPrintableKey(key)) {
    insertChar(static_cast<char>(key));
    return false;
  }
  switch (key) {
    // A statement that cannot take its line break is dropped, so that the
    // user always comes back to an empty prompt.
    case KeyEnter:
      if (!newLine()) EmptyStatement();
      return true;
    case KeyShiftEnter:
      go(E.btx);
      if (!newLine()) EmptyStatement();
      return true;
    case KeyEsc: EmptyStatement(); return true;
    case KeyBackspace: deleteLast(); break;
    case KeyDel: deleteThis(); break;
    case KeyCtrlY: deleteLine(); break;
    case KeyEnd: edEndLine(); break;
    case KeyHome: go(OnPromptLine() ? E.edx + 1 : E.alx + 1); break;
    case KeyLeft: case KeyCtrlS: moveCursorLeft(); break;
    case KeyRight: case KeyCtrlD: moveCursorRight(); break;
    case KeyUp: case KeyCtrlE: moveCursorUp(1); ShowHint(); break;
    case KeyDown: case KeyCtrlX: moveCursorDown(1); ShowHint(); break;
    case KeyPgUp: case KeyCtrlR: moveCursorUp(MainRows); ShowHint(); break;
    case KeyPgDn: case KeyCtrlC: moveCursorDown(MainRows); ShowHint(); break;
    case KeyCtrlHome: go(E.atx + 1); ShowHint(); break;
    case KeyCtrlEnd: go(E.btx); ShowHint(); break;
    case KeyCtrlPgUp: case KeyCtrlW: moveWindowUp(); break;
    case KeyCtrlPgDn: case KeyCtrlZ: moveWindowDown(); break;
    case KeyCtrlLeft: case KeyCtrlA: moveWindowLeft(); break;
    case KeyCtrlRight: case KeyCtrlF: moveWindowRight(); break;
    case KeyF1:
      HelpTopicMenu(command);
      if (command[0] != 0 && insertString(command)) return true;
      ShowKeyLine(2);
      E.redraw = true;
      break;
    case KeyF2: KeyHelp(0); break;
    case KeyF3: return Recall();
    case KeyF10:
      F10Menu(2, command);
      if (command[0] != 0 && insertString(command)) {
        if (!newLine()) EmptyStatement();
        return true;
      }
      break;
    default: break;
  }
  return false;
}

// Types one input line of line mode at the cursor: every byte outside
// 32..126 becomes a blank; typing stops at the first refused insertion and
// when the statement reaches StatementCap (the rest of the line is
// dropped, with a note on standard error).
void TypeLine(const std::string& line) {
  for (char c : line) {
    if (E.btx - E.edx > StatementCap) {
      std::fputs("qorveld: input line cut: the statement is too long for the transcript\n", stderr);
      break;
    }
    unsigned char u = static_cast<unsigned char>(c);
    if (!insertChar((u >= 32 && u <= 126) ? c : ' ')) break;
  }
}

}  // namespace

// ---- Set-up ---------------------------------------------------------------

const EditorState& Editor() { return E; }
EditorState SaveEditorState() { return E; }
void RestoreEditorState(const EditorState& state) { E = state; }
void SetModified(bool on) { E.modified = on; }
int InvariantFailures() { return invariantFailures; }

void InstallText(const control::TextRange& range, int doing) {
  E.text = range.text;
  E.size = range.size;
  E.doing = doing;
  E.atx = E.arx = E.alx = E.dyx = range.TxMin;
  E.btx = range.TxMax;
  E.cx = E.atx + 1;
  E.edx = doing == Getting ? E.atx + 1 : doing == Listing ? E.btx : E.atx;
  E.c0 = E.r0 = 0;
  E.vrow = E.vcol = 1;
  E.redraw = true;
  E.modified = false;
  E.markFrom = E.btx;
  E.markTo = E.atx;
  Check("User");
}

void InitUser() {
  CloseUser();
  transcript = static_cast<char*>(platform::HeapAlloc(TranscriptSize));
  if (transcript == nullptr) {
    ConsoleWriteString("Insufficient Memory");
    ConsoleWriteLn();
    std::exit(1);
  }
  transcript[0] = LF;
  transcript[1] = static_cast<char>(KindNormal);
  transcript[2] = LF;
  UserBuffer.text = transcript;
  UserBuffer.size = TranscriptSize;
  UserBuffer.TxMin = 0;
  UserBuffer.TxMax = 2;
  UserBuffer.Tx = 2;
  invariantFailures = 0;
  InstallText(UserBuffer, Getting);
  RequestFile = "";
  RequestFind = "";
  RequestPos = 0;
  ListRequest = EditRequest = false;
  UpdateScreen();
}

void CloseUser() {
  if (transcript != nullptr) platform::HeapFree(transcript, TranscriptSize);
  transcript = nullptr;
  styledSpans.clear();
  UserBuffer = control::TextRange{};
  E = EditorState{};
}

// ---- Text kept from an earlier session --------------------------------------

bool PlaceEarlierText(const char* text, int n) {
  const bool fresh = transcript != nullptr && E.text == transcript && Getting_() && E.btx == 2 &&
                     E.edx == 1 && E.dyx == 0;
  if (!fresh || n <= 0 || n > EarlierTextCap || text[n - 1] != LF ||
      !IsKind(static_cast<unsigned char>(text[0])))
    return false;
  // text[0] stays the start sentinel; the earlier lines take 1..n (their
  // last line feed at n) and the empty normal-output line of a fresh start
  // follows them, so that from here on the session runs as a fresh one.
  std::memcpy(transcript + 1, text, static_cast<std::size_t>(n));
  transcript[n + 1] = static_cast<char>(KindNormal);
  transcript[n + 2] = LF;
  UserBuffer.TxMin = 0;
  UserBuffer.TxMax = UserBuffer.Tx = n + 2;
  InstallText(UserBuffer, Getting);
  E.dyx = n;
  E.edx = n + 1;
  go(E.btx);
  E.redraw = true;
  UpdateScreen();
  Check("User");
  return true;
}

std::string TranscriptLines() {
  if (transcript == nullptr || E.text != transcript || !Getting_()) return "";
  const int lf = PrevLF(E.btx);
  int end = E.btx;  // the line feed that ends the last line kept
  if (lf + 1 == E.btx || OpenPromptLineEmpty()) end = lf;
  if (end <= E.atx) return "";
  return std::string(E.text + E.atx + 1, static_cast<std::size_t>(end - E.atx));
}

// ---- Drawing --------------------------------------------------------------

void UpdateScreen() {
  if (E.redraw) RepaintWindow();
  if (!Drawing()) return;
  PutCursor();
  ShowLineCol(E.vrow, E.vcol);
}

void Highlight(int from, int to, int style) {
  if (from > to) {
    Internal(46);
    return;
  }
  if (!Drawing() || from <= E.arx || to >= E.btx) return;
  int lf = PrevLF(from);
  if (LineEnd(from) < to) return;
  int row = 1;
  for (int p = E.arx; p < lf; p = LineEnd(p + 1)) ++row;
  if (row > MainRows) return;
  int col = from - lf - E.c0;  // screen column of `from`
  int first = from;
  if (col < 1) {
    first += 1 - col;
    col = 1;
  }
  char buf[80];
  int n = 0;
  // Cut at the transcript's right edge: column 80 is never written.
  for (int i = first; i <= to && col + n <= RowWidth; ++i) buf[n++] = Shown(At(i));
  if (n <= 0) return;
  int saved = CurrentStyle();
  SetStyle(style);
  platform::WriteAt(col, row, buf, n);
  SetStyle(saved);
}

// ---- Movement -------------------------------------------------------------

void go(int p) {
  if (!(E.atx < p && p <= E.btx)) {
    Internal(48);
    StateDump();
    return;
  }
  while (E.alx >= p) {
    E.alx = PrevLF(E.alx);
    --E.vrow;
    if (E.vrow == E.r0) {
      E.arx = E.alx;
      --E.r0;
      E.redraw = true;
    }
  }
  // No line feed lies between alx and the cursor, so the scan for later
  // line ends can start at the cursor.
  int from = (E.cx > E.alx && E.cx <= p) ? E.cx : E.alx + 1;
  for (int i = from; i < p; ++i) {
    if (E.text[i] != LF) continue;
    E.alx = i;
    ++E.vrow;
    while (E.vrow > E.r0 + MainRows) {
      E.arx = LineEnd(E.arx + 1);
      ++E.r0;
      E.redraw = true;
    }
  }
  E.cx = p;
  E.vcol = p - E.alx;
  HorizontalAdjust();
  Check("go");
}

void moveCursorUp(int n) {
  int counted = 0;
  bool scrolled = false;
  while (E.atx < E.alx && n > 0) {
    E.alx = PrevLF(E.alx);
    --E.vrow;
    --n;
    if (E.vrow == E.r0) {
      E.arx = E.alx;
      --E.r0;
      E.redraw = true;
      scrolled = true;
    } else {
      ++counted;
    }
  }
  CursorFromColumn();
  if (scrolled) {
    while (counted > 0 && E.r0 > 0 && E.atx < E.arx) {
      E.arx = PrevLF(E.arx);
      --E.r0;
      --counted;
    }
  }
  Check("moveCursorUp");
}

void moveCursorDown(int n) {
  int counted = 0;
  bool scrolled = false;
  while (LineEnd(E.alx + 1) < E.btx && n > 0) {
    E.alx = LineEnd(E.alx + 1);
    ++E.vrow;
    --n;
    if (E.vrow > E.r0 + MainRows) {
      E.arx = LineEnd(E.arx + 1);
      ++E.r0;
      E.redraw = true;
      scrolled = true;
    } else {
      ++counted;
    }
  }
  CursorFromColumn();
  if (scrolled) {
    while (counted > 0 && E.arx < E.alx) {
      E.arx = LineEnd(E.arx + 1);
      ++E.r0;
      --counted;
    }
  }
  Check("moveCursorDown");
}

void moveCursorLeft() {
  if (E.vcol > 1) --E.vcol;
  CursorFromColumn();
  HorizontalAdjust();
  Check("moveCursorLeft");
}

void moveCursorRight() {
  ++E.vcol;
  CursorFromColumn();
  HorizontalAdjust();
  Check("moveCursorRight");
}

void moveWindowUp() {
  if (E.vrow == 1 || E.r0 == 0) return;
  bool bottom = E.vrow - E.r0 == MainRows;
  E.arx = PrevLF(E.arx);
  --E.r0;
  if (bottom) {
    E.alx = PrevLF(E.alx);
    --E.vrow;
    CursorFromColumn();
  }
  E.redraw = true;
  Check("moveWindowUp");
}

void moveWindowDown() {
  bool top = E.vrow - E.r0 == 1;
  if (LineEnd(E.alx + 1) == E.btx && top) return;
  E.arx = LineEnd(E.arx + 1);
  ++E.r0;
  if (top) {
    E.alx = LineEnd(E.alx + 1);
    ++E.vrow;
    CursorFromColumn();
  }
  E.redraw = true;
  Check("moveWindowDown");
}

void moveWindowLeft() {
  if (E.vcol == 1 || E.c0 == 0) return;
  if (E.vcol - E.c0 == 79) --E.vcol;
  --E.c0;
  CursorFromColumn();
  E.redraw = true;
  Check("moveWindowLeft");
}

void moveWindowRight() {
  if (E.vcol - E.c0 == 1) ++E.vcol;
  ++E.c0;
  CursorFromColumn();
  E.redraw = true;
  Check("moveWindowRight");
}

// ---- Editing --------------------------------------------------------------

bool insertChar(char ch) {
  if (!prepare()) return false;
  if (E.cx > E.edx && !StatementRoom(1)) return false;
  if (!room(2)) return false;
  if (E.cx - 1 > E.edx && E.text[E.cx - 1] == CR) {
    go(E.cx - 1);
    char two[2] = {' ', ch};
    InsertAtCursor(two, 2);
  } else {
    InsertAtCursor(&ch, 1);
  }
  RepaintCursorLine();
  Check("insertChar");
  return true;
}

bool newLine() {
  if (E.edx >= E.btx) return false;
  E.modified = true;
  if (E.cx <= E.edx) go(E.btx);
  bool added = StatementRoom(3, StatementCap + LineBreakSlack) && room(3);
  if (added) {
    if (E.cx - 1 > E.edx && E.text[E.cx - 1] == CR) {
      go(E.cx - 1);
      InsertAtCursor(" \r\n", 3);
    } else {
      InsertAtCursor("\r\n", 2);
    }
    E.redraw = true;
  }
  Check("newLine");
  return added;
}

bool insertString(const char* s) {
  int len = static_cast<int>(std::strlen(s));
  if (E.edx >= E.btx) return false;
  bool fits = room(len + 1);
  if (fits) {
    go(E.edx + 1);
    std::memcpy(E.text + E.edx + 1, s, static_cast<std::size_t>(len));
    E.btx = E.edx + len + 1;
    E.text[E.btx] = LF;
    go(E.btx);
    RepaintCursorLine();
    newLine();
  }
  Check("insertString");
  return fits;
}

void deleteThis() {
  if (E.cx == E.btx) return;
  if (E.cx <= E.edx) {
    go(E.btx);
    return;
  }
  if (!prepare()) return;
  if (E.cx == E.btx) return;
  int c = E.cx;
  if (E.text[c] == CR && E.text[c + 1] == LF && c + 1 != E.btx) {
    deleteChars(c, c + 1);
    E.redraw = true;
  } else if (E.text[c] == LF && E.text[c - 1] == CR && c - 1 > E.atx && c - 1 > E.edx) {
    deleteChars(c - 1, c);
    E.redraw = true;
  } else {
    bool joins = E.text[c] == LF;
    deleteChars(c, c);
    if (joins) E.redraw = true;
    else RepaintCursorLine();
  }
  Check("deleteThis");
}

void deleteLast() {
  if (E.cx == E.edx + 1) return;
  if (E.cx <= E.edx) {
    go(E.btx);
    return;
  }
  bool atLineStart = E.cx == E.alx + 1;
  go(E.cx - 1);
  if (E.text[E.cx] == CR) {
    Check("deleteLast");
    return;
  }
  deleteThis();
  if (atLineStart) {
    int run = 0;
    while (E.cx - run - 1 > E.alx && E.cx - run - 1 > E.edx && E.text[E.cx - run - 1] == ' ') ++run;
    if (run > 0) deleteChars(E.cx - run, E.cx - 1);
    E.redraw = true;
  }
  Check("deleteLast");
}

void deleteLine() {
  if (E.edx >= E.btx) return;
  if (E.cx <= E.edx && !OnPromptLine()) {
    go(E.btx);
    return;
  }
  E.modified = true;
  int start = E.alx + 1;
  if (start <= E.edx) start = E.edx + 1;
  int end = LineEnd(start);
  if (end == E.btx) end = E.btx - 1;
  if (end >= start) deleteChars(start, end);
  E.redraw = true;
  Check("deleteLine");
}

// On a line ended by CR LF the cursor stands on the CR, just after the last
// character (on the LF it would stand one column beyond it, where
// Backspace deletes nothing and typing adds a blank first).
void edEndLine() {
  int end = LineEnd(E.cx);
  if (end - 1 > E.alx && E.text[end - 1] == CR) --end;
  go(end);
  if (E.cx > E.edx + 1) {
    int q = E.cx;
    int r = q;
    while (r - 1 > E.alx + 1 && r - 1 > E.edx + 1 && E.text[r - 1] == ' ') --r;
    if (r < q) {
      deleteChars(r, q - 1);
      RepaintCursorLine();
    }
  }
  Check("edEndLine");
}

// ---- Output operations ----------------------------------------------------

void WriteS(const char* s) {
  int n = static_cast<int>(std::strlen(s));
  if (room(n)) {
    const int from = E.btx;
    std::memcpy(E.text + E.btx, s, static_cast<std::size_t>(n));
    E.btx += n;
    E.text[E.btx] = LF;
    if (Drawing() && SpansApply() && CurrentStyle() != LineStyle(PrevLF(from)))
      NoteStyledSpan(from, E.btx - 1, CurrentStyle());
    RepaintCursorLine();
  }
  E.edx = E.btx - 1;
  go(E.btx);
  if (Drawing()) PutCursor();
  Check("WriteS");
}

void WriteL() {
  if (room(4)) {
    E.text[E.btx] = CR;
    E.text[E.btx + 1] = LF;
    E.text[E.btx + 2] = ' ';
    E.btx += 3;
    E.text[E.btx] = LF;
  }
  go(E.btx);
  // The new line shows from its start. The horizontal adjustment alone
  // would keep the view scrolled by one column after a line of 78
  // characters (the cursor at its end in column 79 scrolls by one, and the
  // new line's column 2 does not lie left of that).
  if (Getting_() && E.c0 > 0) {
    E.c0 = 0;
    E.redraw = true;
  }
  E.edx = E.btx - 1;
  UpdateScreen();
  Check("WriteL");
}

void WriteN(unsigned long n, int width) {
  char s[24];
  if (n <= std::numeric_limits<unsigned>::max()) {
    display::CardToString(static_cast<unsigned>(n), s, 20, width);
  } else {
    // Beyond the conversion's range (memory figures of a large heap): the
    // same right-justified decimal text, made here.
    char digits[24];
    int len = 0;
    for (; n != 0; n /= 10) digits[len++] = static_cast<char>('0' + n % 10);
    int pad = width > 20 ? 20 - len : width - len;
    int k = 0;
    for (; k < pad; ++k) s[k] = ' ';
    while (len > 0) s[k++] = digits[--len];
    s[k] = 0;
  }
  WriteS(s);
}

// Ends the last line and opens a new one of the given kind (WriteL, the rest
// of the screen row blanked, the kind byte set). The kind byte is set only
// when the new line could be added.
void OpenLine(unsigned char kind) {
  int before = E.btx;
  WriteL();
  BlankRestOfRow();
  if (E.btx > before && kind != ' ') E.text[E.btx - 1] = static_cast<char>(kind);
}

void StartUserInput(bool fresh) {
  if (!fresh) {
    WriteL();
    WriteS("@>");
    const char marker[2] = {static_cast<char>(PromptEnd), 0};
    WriteS(marker);
    Check("StartUserInput");
    return;
  }
  go(E.btx);
  ShowHint();
  ShowKeyLine(2);
  SetStyle(0);
  OpenLine(KindStatement);
  WriteS("#>");
  const char marker[2] = {static_cast<char>(PromptEnd), 0};
  WriteS(marker);
  go(E.btx);
  E.edx = E.btx - 1;
  UpdateScreen();
  Check("StartUserInput");
}

void StartNormalOutput() {
  E.markFrom = E.btx;
  E.markTo = E.atx;
  ShowKeyLine(3);
  ShowStatusMessage("Press a key to abort");
  SetStyle(1);
  go(E.btx);
  OpenLine(KindNormal);
  E.edx = E.btx - 1;
  go(E.btx);
  UpdateScreen();
  Check("StartNormalOutput");
}

void StartErrorOutput() {
  ShowStatusMessage(" Press F3 to edit last statement");
  ShowKeyLine(4);
  SetStyle(2);
  go(E.btx);
  OpenLine(KindError);
  go(E.btx);
  E.edx = E.btx - 1;
  UpdateScreen();
  Check("StartErrorOutput");
}

void StartErrorHeader(const char* open, long number, const char* close) {
  StartErrorOutput();
  WriteS(open);
  WriteN(number < 0 ? 0ul : static_cast<unsigned long>(number), 0);
  WriteS(close);
  const char marker[2] = {static_cast<char>(HeaderEnd), 0};
  WriteS(marker);
  WriteS(": ");
}

void StartMatrixRow(bool first) {
  if (first) {
    int lf = PrevLF(E.btx);
    if (lf + 1 < E.btx) E.text[lf + 1] = static_cast<char>(MatrixFirst);
    WriteS("[");
  } else {
    WriteS(" ");
  }
}

void EndMatrixRow(bool last) {
  if (!last) return;
  WriteS("     ]");
  const char marker[2] = {static_cast<char>(MatrixEnd), 0};
  WriteS(marker);
}

void MarkErrorSpan(int from, int to) {
  Highlight(from, to, 11);
  if (ScreenShown()) env::Pause(300);
  E.markFrom = from;
  E.markTo = to;
  E.markStyle = 5;
}

void ClearScreen() {
  for (int i = 0; i < MainRows; ++i) moveWindowDown();
  E.redraw = true;
  UpdateScreen();
}

void RequestRedraw() { E.redraw = true; }

void FlushDiary() {
  if (!Getting_()) {
    Internal(55);
    return;
  }
  // Until nothing is left: text that the diary side adds while it takes
  // the rest (see HandBlocksToDiary) is handed too.
  while (E.dyx < E.btx - 1) {
    const int first = E.dyx + 1, count = E.btx - 1 - E.dyx;
    E.dyx = E.edx = E.btx - 1;
    env::WriteDiary(E.text, first, count);
  }
  E.edx = E.btx - 1;
  Check("FlushDiary");
}

void SaveTranscript(const char* name) {
  FlushDiary();
  env::SaveTranscriptFile(name, E.text, E.atx + 1, E.btx - 2 - E.atx);
}

// ---- Line mode ------------------------------------------------------------

void HandOutBeforeWait() {
  if (!Getting_() || E.text == nullptr) return;
  // Up to the edit boundary only: the text after it is a statement still
  // being completed, which stays editable.
  if (E.edx > E.dyx) {
    const int first = E.dyx + 1, count = E.edx - E.dyx;
    E.dyx = E.edx;
    env::WriteDiary(E.text, first, count);
  }
}

namespace {

// Set while GetUserBuffer or ReadInputLine lets the user type.
bool entryOpen = false;

struct EntryScope {
  EntryScope() { entryOpen = true; }
  ~EntryScope() { entryOpen = false; }
};

}  // namespace

bool EntryOpen() { return entryOpen; }

bool OpenPromptLineEmpty() {
  if (E.text == nullptr) return false;
  int lf = PrevLF(E.btx);
  return E.btx - lf == 5 && At(lf + 1) == KindStatement && E.text[lf + 2] == '#' &&
         E.text[lf + 3] == '>' && At(lf + 4) == PromptEnd;
}

// ---- Input operations -----------------------------------------------------

void GetUserBuffer(const char* need) {
  EntryScope entry;
  if (need != nullptr && need[0] != 0) ShowNeed(need);
  if (LineMode()) {
    std::string line;
    if (ReadInputTextLine(line)) {
      TypeLine(line);
      StatementKey(KeyEnter);
    }
    Submit();
    return;
  }
  for (;;) {
    UpdateScreen();
    if (E.markFrom <= E.markTo) Highlight(E.markFrom, E.markTo, E.markStyle);
    if (StatementKey(GetTextKey())) break;
  }
  Submit();
}

void ReadInputLine(char* s, int cap) {
  EntryScope entry;
  go(E.btx);
  E.edx = E.btx - 1;
  bool escaped = false;
  if (LineMode()) {
    std::string line;
    if (ReadInputTextLine(line, InputLineKind::Reply)) TypeLine(line);
    else escaped = true;
  } else {
    for (bool done = false; !done;) {
      UpdateScreen();
      int key = GetTextKey();
      switch (key) {
        case KeyEsc: escaped = true; done = true; break;
        case KeyEnter: done = true; break;
        case KeyDel: deleteThis(); break;
        case KeyBackspace:
          if (E.cx > E.edx + 1) deleteLast();
          break;
        case KeyCtrlY: EmptyStatement(); break;
        case KeyRight: case KeyCtrlD:
          if (E.cx == E.btx) insertChar(' ');
          else moveCursorRight();
          break;
        case KeyLeft: case KeyCtrlS:
          if (E.cx > E.edx + 1) moveCursorLeft();
          break;
        case KeyEnd: go(E.btx); break;
        case KeyHome: go(E.edx + 1); break;
        default:
          if (IsPrintableKey(key)) insertChar(static_cast<char>(key));
          break;
      }
    }
  }
  go(E.btx);
  int n = E.btx - 1 - E.edx;
  if (n > cap) n = cap;
  if (n < 0) n = 0;
  if (cap > 0) std::memcpy(s, E.text + E.edx + 1, static_cast<std::size_t>(n));
  s[n] = 0;
  WriteL();
  UpdateScreen();
  if (escaped && cap > 0) {
    s[0] = 27;
    if (n == 0) s[1] = 0;
  }
}

}  // namespace console
