// Matrix display, FORMAT and numeric input, observed in the transcript of a
// console on the headless screen.
#include "display/matrixio.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console_fixture.h"
#include "control/qverrors.h"
#include "env/qvdos.h"
#include "values/matrices.h"

namespace {

using values::Complex;
using values::Matrix;

// The fixture reads output through the console transcript: mark remembers how far earlier calls of
// NewLines have read, and owned keeps the matrices made by Make until teardown.
class Display : public ConsoleTest {
 protected:
  std::vector<Matrix> owned;
  std::size_t mark = 0;

  void SetUp() override {
    ConsoleTest::SetUp();
    // The flag is cleared first because matrices cannot be allocated while an error is pending.
    // Polling until no break is reported keeps one from an earlier test from stopping a display.
    control::ErrorFlag = false;
    while (env::UserBreakRequested()) {
    }
    // Width, digits and notation are global, so each test starts again from the initial format.
    display::InitMatrixIO();
  }
  void TearDown() override {
    for (Matrix& M : owned) values::DisposeMatrix(M);
    control::ErrorFlag = false;
    ConsoleTest::TearDown();
  }
  Matrix Make(int rows, int cols, std::vector<Complex> elems = {}) {
    Matrix M;
    values::NewMatrix(M, rows, cols);
    // Elements that are not given become 1, so Make(1, 70) is a row of seventy ones.
    for (int k = 0; k < rows * cols; ++k) M.elems[k] = k < int(elems.size()) ? elems[k] : Complex{1, 0};
    // The returned Matrix shares its block with the entry kept here, so a test must not dispose of
    // it.
    owned.push_back(M);
    return M;
  }
  void Format(double code) { display::SetFormat(Make(1, 1, {{code, 0}})); }
  // The transcript lines (split at CR LF) written since the last call.
  std::vector<std::string> NewLines() {
    std::string all = Content();
    std::string part = all.substr(mark);
    mark = all.size();
    std::vector<std::string> lines;
    // Complete lines are cut off one at a time. What follows the last CR LF is added even if
    // empty, so the result has at least one entry and its last one is the line still open.
    for (std::size_t at; (at = part.find("\r\n")) != std::string::npos; part.erase(0, at + 2))
      lines.push_back(part.substr(0, at));
    lines.push_back(part);
    return lines;
  }
  // What the result display of "A = " and M writes after the header line:
  // the rows (with the kind byte of the first), and the line left open.
  std::vector<std::string> Shown(const Matrix& M) {
    display::ShowText("A = ");
    NewLines();
    --mark;  // the kind byte of the open line, which the first row changes
    display::ShowMatrix(M);
    return NewLines();
  }
};

TEST_F(Display, FormatCodesChooseWidthDigitsAndNotation) {
  struct Case { double code; bool empty; int width; int digits; bool scientific; };
  // The whole part of the code is the width, the first two decimals are the digits and a minus
  // sign selects scientific notation. Widths too small for the digits are raised: 0.5 asks for
  // width 0 and gets 15 + 3 = 18, and -1 gets 0 + 8.
  const Case cases[] = {
      {8.03, false, 8, 3, false},     // SHORT
      {22.15, false, 22, 15, false},  // LONG
      {-13.05, false, 13, 5, true},   // SHORTE
      {-22.15, false, 23, 15, true},  // LONGE: raised to digits + 8
      {0, true, 7, 2, false},         // FORMAT []
      {30.1, false, 23, 10, false},   // width capped at 23
      {10.04, false, 10, 4, false},
      {0.5, false, 18, 15, false},    // fifty decimals asked, fifteen given
      {-1, false, 8, 0, true},
      {1.0E300, false, 23, 0, false},
  };
  for (const Case& c : cases) {
    if (c.empty) {
      display::SetFormat(values::EmptyMatrix);
    } else {
      Format(c.code);
    }
    EXPECT_EQ(display::DisplayWidth, c.width) << c.code;
    EXPECT_EQ(display::DisplayDigits, c.digits) << c.code;
    EXPECT_EQ(display::DisplayScientific, c.scientific) << c.code;
  }
  // This drops the reports of the loop above, so the comparison sees the output of a single
  // FORMAT. The first, empty entry is the rest of the line that was open before.
  NewLines();
  Format(8.03);
  EXPECT_EQ(NewLines(), (std::vector<std::string>{"", "\x03Width =    8  Digits =    3", " "}));
}

TEST_F(Display, RowsFieldsAndLayouts) {
  struct Case {
    const char* what;
    double format;
    int rows, cols;
    std::vector<Complex> elems;
    std::vector<std::string> lines;
  };
  // Byte 5 opens the first row and byte 6 closes the last one, where the bracket stands too. In
  // the usual 8.03 layout a real field takes a blank and 8 characters after 4 leading blanks. In
  // the case of 60+50i neither part reaches 100 but their sum 110 does, so both fields widen from
  // 8 to 10.
  const Case cases[] = {
      {"real 2-by-2", 8.03, 2, 2, {{1, 0}, {2, 0}, {3, 0}, {4, 0}},
       {"\x05[        1.000    2.000", "          3.000    4.000     ]\x06", " "}},
      {"complex scalar", 8.03, 1, 1, {{1, 2}},
       {"\x05[    (   1.000 +   2.000*i)      ]\x06", " "}},
      {"negative imaginary part", 8.03, 1, 2, {{-1, -0.5}, {0, 3}},
       {"\x05[    (  -1.000 -   0.500*i) (   0.000 +   3.000*i)      ]\x06", " "}},
      {"imaginary part below the last decimal", 8.03, 1, 1, {{1, 1e-6}},
       {"\x05[        1.000     ]\x06", " "}},
      {"imaginary part shown with more decimals", 22.15, 1, 1, {{1, 1e-6}},
       {"\x05[    (     1.000000000000000 +     0.000001000000000*i)      ]\x06", " "}},
      {"fields widen for the largest element", 8.03, 1, 2, {{123.4, 0}, {1, 0}},
       {"\x05[        123.400      1.000     ]\x06", " "}},
      {"|re| + |im| sets the width", 8.03, 1, 1, {{60, 50}},
       {"\x05[    (    60.000 +    50.000*i)      ]\x06", " "}},
      {"scientific", -13.05, 1, 1, {{12345.678, 0}},
       {"\x05[       1.23457E+04     ]\x06", " "}},
      {"beyond Huge: no padding, the others 21 wide", 8.03, 1, 2, {{2e99, 0}, {-1, 0}},
       {"\x05[     +INFINITY" + std::string(16, ' ') + "-1.000     ]\x06", " "}},
      {"rows without columns", 8.03, 2, 0, {}, {"\x05[    ", "           ]\x06", " "}},
      {"no rows", 8.03, 0, 3, {}, {" "}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from the initial settings, so its layout depends on its own format code
    // alone.
    display::InitMatrixIO();
    Format(c.format);
    EXPECT_EQ(Shown(Make(c.rows, c.cols, c.elems)), c.lines);
  }
}

TEST_F(Display, LongRowsAreCutWithAWarning) {
  // Seventy fields of 9 and the 4 leading blanks would need 634 characters.
  std::vector<std::string> lines = Shown(Make(1, 70));  // 9 characters per element
  ASSERT_EQ(lines.size(), 4u);
  std::string row = lines[0];
  const std::string tail = " . ...      ]\x06";
  ASSERT_GT(row.size(), tail.size());
  EXPECT_EQ(row.substr(row.size() - tail.size()), tail);
  // Sixty-six fields end at character 598, so a cut at 601 falls into the blanks in front of the
  // next number and splits no digits.
  EXPECT_EQ(row.size(), 2 + 601 + tail.size());  // kind byte, "[", the full line
  EXPECT_EQ(lines[1], " ");
  EXPECT_EQ(lines[2], " WARNING: Matrix to long. (Some entries were not printed.)");
  // A row that fits leaves just itself and the open line, without the warning.
  EXPECT_EQ(Shown(Make(1, 66)).size(), 2u);  // 4 + 66 x 9 = 598 characters fit
}

TEST_F(Display, UserBreakStopsTheDisplay) {
  display::ShowText("A = ");
  NewLines();
  // The request is set before the display begins, so ShowMatrix must notice it before it writes
  // the first element.
  env::MarkUserBreak();
  display::ShowMatrix(Make(3, 3));
  EXPECT_TRUE(control::ErrorFlag);
  std::string written;
  for (const std::string& l : NewLines()) written += l + "|";
  EXPECT_EQ(written.find("1.000"), std::string::npos) << written;
  EXPECT_NE(written.find("User break while printing matrix"), std::string::npos) << written;
}

TEST_F(Display, InputAsksAgainUntilANumberComes) {
  Matrix M = values::EmptyMatrix;
  // The keys are queued in advance because InputNumber does not return until it has a number or a
  // cancel. The refused "abc" uses up the first Enter, and the second prompt reads 2.5.
  Type("abc");
  Keys({console::KeyEnter});
  Type("2.5");
  Keys({console::KeyEnter});
  display::InputNumber("x? ", M);
  EXPECT_FALSE(control::ErrorFlag);
  ASSERT_EQ(M.rows, 1);
  ASSERT_EQ(M.cols, 1);
  EXPECT_EQ(M.elems[0].re, 2.5);  // exactly the number typed
  EXPECT_EQ(M.elems[0].im, 0.0);
  values::DisposeMatrix(M);
  std::vector<std::string> lines = NewLines();
  std::string all;
  // Joining the lines with a bar lets the searches below check where a line ends: "x? abc|"
  // matches only if nothing follows abc.
  for (const std::string& l : lines) all += l + "|";
  EXPECT_NE(all.find("x? abc|"), std::string::npos) << all;
  EXPECT_NE(all.find("Bad number. Try again (Esc to cancel): 2.5|"), std::string::npos) << all;
}

TEST_F(Display, InputCancelledWithEsc) {
  Matrix M = values::EmptyMatrix;
  Type("12");
  // Esc cancels even though a valid 12 has been typed. The result stays empty and owns nothing, so
  // there is nothing to dispose of.
  Keys({console::KeyEsc});
  display::InputNumber("x? ", M);
  EXPECT_TRUE(control::ErrorFlag);
  EXPECT_TRUE(values::IsEmpty(M));
  EXPECT_EQ(M.elems, nullptr);
  EXPECT_NE(Content().find("Bad number for INPUT"), std::string::npos);
}

TEST_F(Display, PauseEndsWithAKey) {
  struct Case { int key; bool error; };
  // Any ordinary key continues, while Esc and Ctrl-C end the pause with an error, which a calling
  // program can take as a request to stop.
  const Case cases[] = {{console::KeyEnter, false}, {'x', false}, {console::KeyEsc, true}, {console::KeyCtrlC, true}};
  for (const Case& c : cases) {
    control::ErrorFlag = false;
    // Output of the previous case is skipped here. The prompt is then the second entry, since the
    // first is the remainder of the line open before the pause.
    NewLines();
    Keys({c.key});
    display::PauseForKey();
    EXPECT_EQ(control::ErrorFlag, c.error) << c.key;
    std::vector<std::string> lines = NewLines();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[1], "\x03  Press a key (Esc to cancel): ") << c.key;
  }
}

}  // namespace
