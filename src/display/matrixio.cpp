// MATRIXIO: matrix display, the display format and numeric input.
#include "display/matrixio.h"

#include <unistd.h>

#include <cstdint>

#include "console/keyboard.h"
#include "console/user.h"
#include "control/qverrors.h"
#include "display/convert.h"
#include "env/qvdos.h"
#include "numeric/mathlibr.h"

namespace display {

int DisplayWidth = 8;
int DisplayDigits = 3;
bool DisplayScientific = false;

namespace {

// 10^0 .. 10^14 for the field width: a field grows by one character for
// each integer digit of the largest element, up to 15 digits.
constexpr int WidthPowers = 15;
constexpr double PowerTable[WidthPowers] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7,
                                            1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14};

constexpr char Esc = 27;  // a reply that starts with it was cancelled

// The stored real just below 0.005: protects the decimals of a format code
// against the base-2 representation of decimal fractions (8.03 gives 3).
constexpr double DigitsGuard = 0.004999999999999999;

// Integer part of a non-negative value.
long double WholePart(long double a) {
  if (a >= 4.0E18L) return a;  // already an integer
  return static_cast<long double>(static_cast<std::int64_t>(a));
}

// One row line of at most RowCapacity characters; what does not fit is
// dropped and remembered.
struct RowLine {
  char text[RowCapacity + 1];
  int length = 0;
  bool cut = false;

  void Add(const char* s) {
    for (; *s != 0; ++s) {
      if (length < RowCapacity) {
        text[length++] = *s;
      } else {
        cut = true;
        return;
      }
    }
  }
  bool Full() const { return length >= RowCapacity; }
  const char* Finish() {
    text[length] = 0;
    return text;
  }
};

// The key that ends a PAUSE. In line mode PAUSE waits for an input line
// when standard input is a terminal (its first character is the key, an
// empty line is Enter) and goes on at once otherwise.
int ReadPauseKey() {
  if (!console::LineMode()) return console::GetKey();
  if (!console::InputIsTerminal()) return console::KeyEnter;
  return console::PopupKey();
}

}  // namespace

void InitMatrixIO() {
  DisplayWidth = 8;
  DisplayDigits = 3;
  DisplayScientific = false;
}

void SetFormat(const values::Matrix& M) {
  double c = values::IsEmpty(M) ? EmptyFormatCode : M.elems[0].re;
  long double a = c < 0 ? -static_cast<long double>(c) : static_cast<long double>(c);
  long double whole = WholePart(a);
  int width = a > MaxDisplayWidth ? MaxDisplayWidth : static_cast<int>(whole);
  long double fraction = (a + DigitsGuard - whole) * 100;  // 0 .. 100.5
  int digits = fraction >= MaxDisplayDigits ? MaxDisplayDigits : static_cast<int>(fraction);
  if (digits < 0) digits = 0;

  DisplayScientific = c < 0;
  int least = digits + (DisplayScientific ? 8 : 3);
  if (width < least) width = least;
  DisplayWidth = width;
  DisplayDigits = digits;

  console::StartNormalOutput();
  console::WriteS("Width = ");
  console::WriteN(static_cast<unsigned long>(DisplayWidth), 4);
  console::WriteS("  ");
  console::WriteS("Digits = ");
  console::WriteN(static_cast<unsigned long>(DisplayDigits), 4);
  console::WriteL();
}

void ShowMatrix(const values::Matrix& M) {
  const int rows = M.rows, cols = M.cols;
  if (rows == 0) return;
  const int count = rows * cols;

  // Complex layout when some imaginary part would show in the last decimal.
  long double visible = numeric::PowerOfTen(-DisplayDigits - 2);
  bool complexLayout = false;
  for (int k = 0; k < count && !complexLayout; ++k) {
    double im = M.elems[k].im;
    complexLayout = (im < 0 ? -static_cast<long double>(im) : static_cast<long double>(im)) >= visible;
  }

  // One field width for the whole matrix, so that all rows line up. The sum
  // is taken in the working precision, where it cannot overflow.
  int fw = DisplayWidth;
  if (!DisplayScientific) {
    int n = 1;
    for (int k = 0; k < count; ++k) {
      const values::Complex& z = M.elems[k];
      long double a = (z.re < 0 ? -static_cast<long double>(z.re) : static_cast<long double>(z.re)) +
                      (z.im < 0 ? -static_cast<long double>(z.im) : static_cast<long double>(z.im));
      while (n < WidthPowers && PowerTable[n - 1] <= a) ++n;
    }
    if (fw < DisplayDigits + n + 3) fw = DisplayDigits + n + 3;
    if (fw > MaxDisplayWidth) fw = MaxDisplayWidth;
  }
  auto number = [&](double x, char* s) {
    if (DisplayScientific) {
      RealToScientific(x, DisplayWidth, DisplayDigits, s, MaxNumberText);
    } else {
      RealToFixed(x, fw, DisplayDigits, s, MaxNumberText);
    }
  };

  bool anyCut = false;
  for (int i = 1; i <= rows; ++i) {
    console::StartMatrixRow(i == 1);
    RowLine line;
    line.Add("    ");
    for (int j = 1; j <= cols; ++j) {
      if (env::UserBreakRequested()) {
        control::ExecutionError(51);
        return;
      }
      if (line.Full()) {  // nothing more can show on this row
        line.cut = true;
        continue;
      }
      const values::Complex& z = values::Elem(M, i, j);
      char s[MaxNumberText + 1];
      if (!complexLayout) {
        line.Add(" ");
        number(z.re, s);
        line.Add(s);
      } else {
        line.Add("(");
        number(z.re, s);
        line.Add(s);
        bool down = z.im < 0;
        line.Add(down ? " -" : " +");
        number(down ? -z.im : z.im, s);
        line.Add(s);
        line.Add("*i) ");
      }
    }
    console::WriteS(line.Finish());
    if (line.cut) {
      console::WriteS(" . ... ");
      anyCut = true;
    }
    console::EndMatrixRow(i == rows);
    console::WriteL();
  }
  if (anyCut) {
    console::WriteL();
    console::WriteS("WARNING: Matrix to long. (Some entries were not printed.)");
    console::WriteL();
  }
}

void ShowText(const char* s) {
  char text[MaxShowText + 1];
  control::StrAssign(text, MaxShowText, s);
  console::StartNormalOutput();
  console::WriteS(text);
  console::WriteL();
}

void InputNumber(const char* prompt, values::Matrix& M) {
  M = values::EmptyMatrix;
  console::WriteS(prompt);
  for (;;) {
    char reply[MaxInputLine + 1] = {};
    console::ReadInputLine(reply, MaxInputLine);
    if (reply[0] == Esc) {
      control::ExecutionError(52);
      return;
    }
    double x;
    StringToReal(reply, x);
    if (ConvStatus == 0) {
      values::MakeScalar(M, x);
      return;
    }
    console::WriteS("Bad number. Try again (Esc to cancel): ");
  }
}

void PauseForKey() {
  console::StartNormalOutput();
  console::WriteS("  Press a key (Esc to cancel): ");
  int key = ReadPauseKey();
  console::WriteL();
  if (key == console::KeyEsc || key == console::KeyCtrlC) control::ExecutionError(53);
}

}  // namespace display
