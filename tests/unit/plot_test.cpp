// PLOT in whole sessions: the chart reaches the screen, the diary of a
// full-screen session and a saved transcript as the same lines that line
// mode writes (the golden case's output), and any data, up to the edges of
// the stored format, gives a well-formed chart without a floating-point
// trap or heap.
#include <cfloat>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "display/plot.h"
#include "session_fixture.h"
#include "values/matrices.h"

namespace {

using values::Complex;
using values::Matrix;

std::vector<std::string> SplitLines(const std::string& s) {
  std::vector<std::string> lines;
  std::istringstream in(s);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The text as line mode and the diary write it: the line-kind bytes and
// marks of the transcript as blanks.
std::string AsWritten(std::string s) {
  for (char& ch : s)
    if (ch != '\n' && (ch < 32 || ch > 126)) ch = ' ';
  return s;
}

// The chart's lines as line mode writes them for the golden case: from the
// first row of the plot area to the legend.
std::string GoldenChart() {
  std::ifstream f(std::string(QV_TEST_DATA) + "/golden/plot_legend.out", std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  const std::string s = ss.str();
  const std::size_t from = s.find("       1 +");
  const std::size_t to = s.find("column 3\n");
  EXPECT_NE(from, std::string::npos);
  EXPECT_NE(to, std::string::npos);
  if (from == std::string::npos || to == std::string::npos) return "?";
  return s.substr(from, to + 9 - from);
}

class PlotSession : public session_test::ScreenSession {};

TEST_F(PlotSession, ScreenDiaryAndSavedTranscriptGetLineModesLines) {
  const std::string chart = GoldenChart();
  Run("diary d.txt");
  Run("t = (0:49)'/49*2*pi;");
  Run("plot([sin(t), cos(t), t/7-0.5*ones(50,1)])");
  EXPECT_FALSE(control::ErrorFlag);
  Run("diary off");
  Run("saveas s.txt");
  const std::size_t shot = screen.shots.size();
  Run("x = 1");

  EXPECT_NE(AsWritten(Transcript()).find(chart), std::string::npos) << Transcript();
  EXPECT_NE(session_test::CrLfLines("d.txt").find(chart), std::string::npos) << session_test::CrLfLines("d.txt");
  EXPECT_NE(session_test::CrLfLines("s.txt").find(chart), std::string::npos);
  // The screen shows the end of the chart as those lines, each whole.
  Run("plot([sin(t), cos(t), t/7-0.5*ones(50,1)])");
  Run("y = 2");
  const std::vector<std::string> lines = SplitLines(chart);
  for (std::size_t i = lines.size() - 8; i < lines.size(); ++i)
    EXPECT_TRUE(Shown(lines[i] + std::string(79 - lines[i].size(), ' '), shot)) << lines[i];
}

// Data of every kind the stored format can hold: every chart has its 20
// rows, the axis and the x range, lines of at most 78 printable
// characters, and costs no heap; the test build traps any overflow,
// division by zero or invalid operation on the way.
TEST_F(PlotSession, AnyDataGivesAWellFormedChart) {
  const double sub = DBL_MIN / 1024;  // subnormal
  struct Case {
    const char* what;
    int rows, cols;
    std::vector<Complex> elems;
    const Matrix* x;  // nullptr: PLOT(Y)
  };
  Matrix X3 = values::EmptyMatrix;
  values::NewMatrix(X3, 1, 3);
  X3.elems[0] = {-DBL_MAX, 0};
  X3.elems[1] = {DBL_MAX, 0};
  X3.elems[2] = {0, 0};
  const std::vector<Case> cases = {
      {"largest range", 1, 3, {{DBL_MAX, 0}, {-DBL_MAX, 0}, {0, 0}}, nullptr},
      {"subnormal range", 1, 3, {{sub, 0}, {2 * sub, 0}, {-sub, 0}}, nullptr},
      {"next doubles", 1, 2, {{1.0, 0}, {std::nextafter(1.0, 2.0), 0}}, nullptr},
      {"minus zero", 1, 2, {{-0.0, 0}, {0.0, 0}}, nullptr},
      {"complex extremes", 3, 1, {{DBL_MAX, -DBL_MAX}, {-DBL_MAX, DBL_MAX}, {sub, sub}}, nullptr},
      {"one column, many rows", 4, 1, {{1, 0}, {4, 0}, {2, 0}, {3, 0}}, nullptr},
      {"twelve series (marks repeat)", 2, 12, std::vector<Complex>(24, Complex{1, 0}), nullptr},
      {"x at the extremes", 1, 3, {{1, 0}, {2, 0}, {3, 0}}, &X3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Matrix Y = values::EmptyMatrix;
    values::NewMatrix(Y, static_cast<unsigned>(c.rows), static_cast<unsigned>(c.cols));
    for (std::size_t k = 0; k < c.elems.size(); ++k) Y.elems[k] = c.elems[k];
    const std::size_t heap = platform::HeapAllocated();
    const std::size_t from = Transcript().size();
    if (c.x != nullptr) display::PlotPair(*c.x, Y);
    else display::Plot(Y);
    EXPECT_FALSE(control::ErrorFlag);
    EXPECT_EQ(platform::HeapAllocated(), heap);
    const std::vector<std::string> lines = SplitLines(Transcript().substr(from));
    ASSERT_GE(lines.size(), 23u);
    int rowLines = 0;
    for (const std::string& line : lines) {
      EXPECT_LE(line.size(), 79u) << line;  // the kind byte and 78 characters
      for (std::size_t i = 1; i < line.size(); ++i) EXPECT_TRUE(line[i] >= 32 && line[i] <= 126) << line;
      if (line.find(" |") != std::string::npos || line.find(" +") != std::string::npos) ++rowLines;
    }
    EXPECT_GE(rowLines, display::PlotRows + 1);
    values::DisposeMatrix(Y);
    control::ErrorFlag = false;
  }
  values::DisposeMatrix(X3);
}

}  // namespace
