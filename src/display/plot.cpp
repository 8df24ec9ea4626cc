// PLOT: the chart, drawn in a fixed buffer and written line by line.
#include "display/plot.h"

#include <cmath>
#include <cstring>

#include "console/user.h"
#include "control/qverrors.h"
#include "display/convert.h"
#include "numeric/mathlibr.h"

namespace display {

using values::Complex;
using values::Matrix;

namespace {

constexpr int MaxLabel = 24;                 // a label: sign, 15 digits, point, exponent
constexpr int MaxCells = PlotLineWidth - 3;  // plot columns beside a one-character label
constexpr int Levels = 2 * PlotRows;         // half-cell levels of the plot area
constexpr int FirstDigits = 4;               // significant digits of a label ...
constexpr int MostDigits = 15;               // ... more only to tell the two ends apart
constexpr int PointSpacing = 3;              // columns between points at which each is marked
constexpr char PointMark = '*';
constexpr char SeriesMarks[] = "*ox#@%=&";   // one per column of a matrix, repeating ("+" marks the axes)
constexpr int MarkCount = sizeof SeriesMarks - 1;

// The drawing; row 0 is the top row of the plot area.
char Cells[PlotRows][MaxCells];
// The half-cell levels the line of the series being drawn touches in each
// column (none when LowLevel > HighLevel).
int LowLevel[MaxCells], HighLevel[MaxCells];

// What is plotted and where its numbers are.
struct Chart {
  const Matrix* X = nullptr;  // nullptr: x is the index, or the real part of Y's elements
  const Matrix* Y = nullptr;
  bool complexY = false;      // y the imaginary, x the real part of Y's elements
  bool xMatrix = false;       // X has Y's shape: X's column s is series s's x
  int count = 1;              // series: 1 for a vector, else Y's columns
  int n = 0;                  // points of each series
};

// Element k of series s of M: a vector is one series, the columns of a
// matrix (stored row by row) are the others.
const Complex& Element(const Matrix& M, bool byColumn, int s, int k) {
  return byColumn ? M.elems[k * M.cols + s] : M.elems[k];
}

long double XAt(const Chart& c, int s, int k) {
  if (c.complexY) return Element(*c.Y, c.count > 1, s, k).re;
  if (c.X == nullptr) return k + 1;
  return Element(*c.X, c.xMatrix, s, k).re;
}

long double YAt(const Chart& c, int s, int k) {
  const Complex& z = Element(*c.Y, c.count > 1, s, k);
  return c.complexY ? z.im : z.re;
}

// A stored number can only be non-finite by a fault elsewhere; such points
// are left out rather than drawn at random.
bool Usable(long double x, long double y) { return std::isfinite(x) && std::isfinite(y); }

// The range of one axis and the mapping of values to positions on it.
struct Axis {
  long double lo = 0, hi = 0;
  bool seen = false;

  void Take(long double v) {
    if (!seen) {
      lo = hi = v;
      seen = true;
    } else if (v < lo) {
      lo = v;
    } else if (v > hi) {
      hi = v;
    }
  }
  bool Flat() const { return !(lo < hi); }
  bool ZeroInside() const { return lo < 0 && 0 < hi; }
  // Position 0..steps-1 of v, rounded; the middle one on a flat range. The
  // difference of two doubles and its quotient cannot overflow in the
  // working format, and hi - lo is not zero.
  int At(long double v, int steps) const {
    if (Flat()) return (steps - 1) / 2;
    const long double t = (v - lo) / (hi - lo) * (steps - 1);
    const int p = static_cast<int>(t + 0.5L);
    return p < 0 ? 0 : p >= steps ? steps - 1 : p;
  }
};

// Row of the drawing (0 at the top) that holds a half-cell level.
int RowOf(int level) { return PlotRows - 1 - level / 2; }

// ---- Labels ---------------------------------------------------------------

// s := x with at most `digits` significant digits and no trailing zeros:
// fixed notation from 0.001 up to 10^digits, d.ddE+ee outside.
void ShortNumber(double x, int digits, char* s) {
  if (x == 0) {
    control::StrAssign(s, MaxLabel, "0");
    return;
  }
  const long double a = std::fabs(static_cast<long double>(x));
  if (a >= numeric::PowerOfTen(-3) && a < numeric::PowerOfTen(digits)) {
    int e = 0;  // the decade: 10^e <= a < 10^(e + 1)
    if (a >= 1) {
      while (a >= numeric::PowerOfTen(e + 1)) ++e;
    } else {
      e = -1;
      while (a < numeric::PowerOfTen(e)) --e;
    }
    int decimals = digits - 1 - e;
    if (decimals > MostDigits) decimals = MostDigits;
    FormatReal(x, 0, decimals, s, MaxLabel);
  } else {
    FormatReal(x, 0, -(digits - 1), s, MaxLabel);
  }
  // Trailing zeros of the mantissa go, and its point with them.
  char* exponent = std::strchr(s, 'E');
  char* end = exponent != nullptr ? exponent : s + std::strlen(s);
  if (std::memchr(s, '.', static_cast<std::size_t>(end - s)) == nullptr) return;
  char* cut = end;
  while (cut[-1] == '0') --cut;
  if (cut[-1] == '.') --cut;
  std::memmove(cut, end, std::strlen(end) + 1);
}

// The labels of the two ends of a range: the fewest digits, from
// FirstDigits, that tell them apart.
void EndLabels(const Axis& a, char* low, char* high) {
  for (int d = FirstDigits;; ++d) {
    ShortNumber(static_cast<double>(a.lo), d, low);
    ShortNumber(static_cast<double>(a.hi), d, high);
    if (d >= MostDigits || std::strcmp(low, high) != 0) return;
  }
}

// Copies s into line at column `at` (clipped to the width w).
void Place(char* line, int w, int at, const char* s) {
  for (int i = 0; s[i] != 0 && at + i < w; ++i)
    if (at + i >= 0) line[at + i] = s[i];
}

// Writes line[0..len) without its trailing blanks as the next line of the
// output that Draw opened.
void WriteLine(char* line, int len) {
  while (len > 0 && line[len - 1] == ' ') --len;
  line[len] = 0;
  console::WriteS(line);
  console::WriteL();
}

// ---- Drawing --------------------------------------------------------------

void Touch(int column, int a, int b) {
  if (a > b) {
    const int t = a;
    a = b;
    b = t;
  }
  if (a < LowLevel[column]) LowLevel[column] = a;
  if (b > HighLevel[column]) HighLevel[column] = b;
}

// The line from (c1, l1) to (c2, l2), one level per column as the straight
// line gives it; where it climbs more than one level from a column to the
// next, the levels between go half to either column (the middle one to the
// higher column, so that a curve and its mirror image look alike), and the
// line stays unbroken and one level thin.
void Join(int c1, int l1, int c2, int l2) {
  if (c1 == c2) {
    Touch(c1, l1, l2);
    return;
  }
  const int step = c2 > c1 ? 1 : -1;
  const int span = c2 > c1 ? c2 - c1 : c1 - c2;
  const long double rise = static_cast<long double>(l2 - l1) / span;
  int column = c1, level = l1;
  Touch(column, level, level);
  for (int i = 1; i <= span; ++i) {
    const int next = i == span ? l2 : static_cast<int>(l1 + rise * i + 0.5L);
    const int up = next >= level ? 1 : -1;
    const int between = (next - level) * up - 1;  // levels strictly between the two
    const int first = between > 0 ? (up > 0 ? between / 2 : (between + 1) / 2) : 0;
    if (first > 0) Touch(column, level, level + up * first);
    Touch(column + step, next - up * (between > first ? between - first : 0), next);
    column += step;
    level = next;
  }
}

// TRUE when series s is to be joined: the index, or X values in order
// (either way); other X values and the complex plane are points.
bool Joined(const Chart& c, int s) {
  if (c.complexY) return false;
  if (c.X == nullptr) return true;
  int direction = 0;
  bool have = false;
  long double last = 0;
  for (int k = 0; k < c.n; ++k) {
    const long double x = XAt(c, s, k);
    if (!Usable(x, YAt(c, s, k))) continue;
    if (have && x != last) {
      const int d = x > last ? 1 : -1;
      if (direction != 0 && d != direction) return false;
      direction = d;
    }
    last = x;
    have = true;
  }
  return true;
}

// Draws series s with `mark`; mark 0 draws the line in half cells.
void DrawSeries(const Chart& c, int s, const Axis& xa, const Axis& ya, int w, char mark) {
  if (!Joined(c, s)) {
    for (int k = 0; k < c.n; ++k) {
      const long double x = XAt(c, s, k), y = YAt(c, s, k);
      if (Usable(x, y)) Cells[RowOf(ya.At(y, Levels))][xa.At(x, w)] = mark != 0 ? mark : PointMark;
    }
    return;
  }
  for (int i = 0; i < w; ++i) {
    LowLevel[i] = Levels;
    HighLevel[i] = -1;
  }
  int lastColumn = -1, lastLevel = 0;
  for (int k = 0; k < c.n; ++k) {
    const long double x = XAt(c, s, k), y = YAt(c, s, k);
    if (!Usable(x, y)) continue;
    const int column = xa.At(x, w), level = ya.At(y, Levels);
    if (lastColumn < 0) Touch(column, level, level);
    else Join(lastColumn, lastLevel, column, level);
    lastColumn = column;
    lastLevel = level;
  }
  for (int i = 0; i < w; ++i) {
    const int a = LowLevel[i], b = HighLevel[i];
    if (a > b) continue;
    if (mark != 0) {
      for (int r = RowOf(b); r <= RowOf(a); ++r) Cells[r][i] = mark;
      continue;
    }
    for (int level = a - a % 2; level <= b; level += 2) {
      const bool lower = level >= a, upper = level + 1 <= b;
      Cells[RowOf(level)][i] = ya.Flat() ? '-' : lower && upper ? ':' : lower ? '.' : '\'';
    }
  }
  // A single line with points far apart marks them.
  if (mark == 0 && (c.n - 1) * PointSpacing <= w - 1)
    for (int k = 0; k < c.n; ++k) {
      const long double x = XAt(c, s, k), y = YAt(c, s, k);
      if (Usable(x, y)) Cells[RowOf(ya.At(y, Levels))][xa.At(x, w)] = PointMark;
    }
}

// The legend: the mark of each column, as many entries to a line as fit.
void WriteLegend(int indent, int count) {
  char line[PlotLineWidth + 1];
  int len = 0;
  auto flush = [&] {
    if (len > indent) WriteLine(line, len);
    len = 0;
  };
  auto add = [&](const char* entry) {
    const int n = static_cast<int>(std::strlen(entry));
    if (len > indent && len + 3 + n > PlotLineWidth) flush();
    if (len == 0) {
      std::memset(line, ' ', static_cast<std::size_t>(indent));
      len = indent;
    } else {
      std::memcpy(line + len, "   ", 3);
      len += 3;
    }
    std::memcpy(line + len, entry, static_cast<std::size_t>(n));
    len += n;
  };
  const int shown = count < MarkCount ? count : MarkCount;
  for (int s = 0; s < shown; ++s) {
    char entry[24], number[8];
    CardToString(static_cast<unsigned>(s + 1), number, 7, 0);
    entry[0] = SeriesMarks[s];
    entry[1] = 0;
    control::StrAppend(entry, 23, " column ");
    control::StrAppend(entry, 23, number);
    add(entry);
  }
  if (count > MarkCount) {
    char entry[40], number[8];
    CardToString(static_cast<unsigned>(MarkCount + 1), number, 7, 0);
    control::StrAssign(entry, 39, "(marks repeat from column ");
    control::StrAppend(entry, 39, number);
    control::StrAppend(entry, 39, ")");
    add(entry);
  }
  flush();
}

void Draw(const Chart& c) {
  Axis xa, ya;
  for (int s = 0; s < c.count; ++s)
    for (int k = 0; k < c.n; ++k) {
      const long double x = XAt(c, s, k), y = YAt(c, s, k);
      if (!Usable(x, y)) continue;
      xa.Take(x);
      ya.Take(y);
    }

  // Value labels by row: the two ends, or the one value of a flat range,
  // and 0 where it lies inside.
  char low[MaxLabel + 1] = "", high[MaxLabel + 1] = "";
  const char* rowLabel[PlotRows] = {};
  if (ya.seen) {
    EndLabels(ya, low, high);
    if (ya.Flat()) {
      rowLabel[RowOf(ya.At(ya.lo, Levels))] = low;
    } else {
      rowLabel[0] = high;
      rowLabel[PlotRows - 1] = low;
      const int zero = ya.ZeroInside() ? RowOf(ya.At(0, Levels)) : 0;
      if (zero > 0 && zero < PlotRows - 1) rowLabel[zero] = "0";
    }
  }
  int labelWidth = 1;
  for (const char* label : rowLabel)
    if (label != nullptr && static_cast<int>(std::strlen(label)) > labelWidth)
      labelWidth = static_cast<int>(std::strlen(label));
  const int w = PlotLineWidth - labelWidth - 2;
  const int indent = labelWidth + 2;

  for (int r = 0; r < PlotRows; ++r) std::memset(Cells[r], ' ', static_cast<std::size_t>(w));
  const int zeroRow = ya.ZeroInside() ? RowOf(ya.At(0, Levels)) : -1;
  const int zeroColumn = xa.ZeroInside() ? xa.At(0, w) : -1;
  if (zeroRow >= 0) std::memset(Cells[zeroRow], '-', static_cast<std::size_t>(w));
  if (zeroColumn >= 0)
    for (int r = 0; r < PlotRows; ++r) Cells[r][zeroColumn] = r == zeroRow ? '+' : '|';
  for (int s = 0; s < c.count; ++s)
    DrawSeries(c, s, xa, ya, w, c.count > 1 ? SeriesMarks[s % MarkCount] : 0);

  console::StartNormalOutput();
  char line[PlotLineWidth + 1];
  for (int r = 0; r < PlotRows; ++r) {
    std::memset(line, ' ', sizeof line);
    if (rowLabel[r] != nullptr) {
      const int n = static_cast<int>(std::strlen(rowLabel[r]));
      std::memcpy(line + labelWidth - n, rowLabel[r], static_cast<std::size_t>(n));
    }
    line[labelWidth + 1] = rowLabel[r] != nullptr ? '+' : '|';
    std::memcpy(line + indent, Cells[r], static_cast<std::size_t>(w));
    WriteLine(line, PlotLineWidth);
  }

  // The bottom axis with a tick under each x label, and the x range.
  char* cells = line + indent;
  std::memset(line, ' ', sizeof line);
  line[labelWidth + 1] = '+';
  std::memset(cells, '-', static_cast<std::size_t>(w));
  char left[MaxLabel + 1] = "", right[MaxLabel + 1] = "";
  if (xa.seen) EndLabels(xa, left, right);
  const int middle = xa.At(xa.lo, w);
  if (xa.Flat()) cells[middle] = '+';
  else cells[w - 1] = '+';
  if (zeroColumn >= 0) cells[zeroColumn] = '+';
  WriteLine(line, PlotLineWidth);

  std::memset(line, ' ', sizeof line);
  if (xa.Flat()) {
    Place(cells, w, middle - static_cast<int>(std::strlen(left)) / 2, left);
  } else {
    const int leftEnd = static_cast<int>(std::strlen(left));
    int rightAt = w - static_cast<int>(std::strlen(right));
    if (rightAt <= leftEnd) rightAt = leftEnd + 1;
    Place(cells, w, 0, left);
    Place(cells, w, rightAt, right);
    if (zeroColumn > leftEnd && zeroColumn + 1 < rightAt) cells[zeroColumn] = '0';
  }
  WriteLine(line, PlotLineWidth);

  if (c.count > 1) WriteLegend(indent, c.count);
  if (c.complexY) {
    std::memset(line, ' ', sizeof line);
    Place(line, PlotLineWidth, indent, "(imaginary part against real part)");
    WriteLine(line, PlotLineWidth);
  }
}

bool IsVector(const Matrix& M) { return M.rows == 1 || M.cols == 1; }
int Elements(const Matrix& M) { return M.rows * M.cols; }

}  // namespace

void Plot(const Matrix& Y) {
  if (Elements(Y) == 0) {
    control::ExecutionError(13);
    return;
  }
  Chart c;
  c.Y = &Y;
  for (int k = 0; k < Elements(Y) && !c.complexY; ++k) c.complexY = Y.elems[k].im != 0;
  c.count = IsVector(Y) ? 1 : Y.cols;
  c.n = IsVector(Y) ? Elements(Y) : Y.rows;
  Draw(c);
}

void PlotPair(const Matrix& X, const Matrix& Y) {
  if (Elements(X) == 0 || Elements(Y) == 0) {
    control::ExecutionError(13);
    return;
  }
  Chart c;
  c.X = &X;
  c.Y = &Y;
  c.count = IsVector(Y) ? 1 : Y.cols;
  c.n = IsVector(Y) ? Elements(Y) : Y.rows;
  if (IsVector(X) && Elements(X) == c.n) {
    c.xMatrix = false;
  } else if (!IsVector(Y) && X.rows == Y.rows && X.cols == Y.cols) {
    c.xMatrix = true;
  } else {
    control::ExecutionError(11);
    return;
  }
  Draw(c);
}

}  // namespace display
