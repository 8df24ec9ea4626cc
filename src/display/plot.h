// PLOT: a chart of a vector or matrix, drawn as plain text in the transcript.
//
// The chart is lines of printable ASCII written through the transcript's
// output operations (console/user.h), as the matrix display writes its
// rows, so that the screen, the diary, a saved transcript and line mode all
// get the same lines. It yields no value. The drawing is built in one fixed
// buffer of this module; no heap is taken.
//
// What is drawn:
//   - PlotRows rows of plot area at most PlotLineWidth characters wide: the
//     value labels at the left (top and bottom of the range, 0 where it lies
//     inside), an axis with a "+" at each labelled row, the plot cells, then
//     the bottom axis and the x range under it.
//   - One real series is drawn as a line: its points are joined column by
//     column, and each cell shows which of its halves the line crosses
//     ("'" upper, "." lower, ":" both), which doubles the vertical
//     resolution. A constant series is a row of "-". When the points stand
//     three or more columns apart each is marked "*".
//   - Points that are not joined (a complex argument: imaginary against real
//     parts; X values that are not sorted) are marked "*".
//   - Several series (the columns of a matrix) are each drawn in whole cells
//     with their own mark, and a legend names the mark of each column.
//   - Inside the range, the zero of either axis is drawn as an axis line.
//
// Every computation runs in the working format on differences of stored
// values, so no range of stored values (up to the largest double, or
// subnormal) overflows or divides by zero; non-finite elements are left out.
#pragma once
#include "values/matrices.h"

namespace display {

constexpr int PlotLineWidth = 78;  // widest line of the chart: the main window's text less the margin
constexpr int PlotRows = 20;       // rows of the plot area

// PLOT(Y): a real vector against its index 1..n; a real matrix with more
// than one row and column: each column against the row index; a complex Y
// (some imaginary part not zero): imaginary against real parts as points,
// each column its own series when Y is not a vector. An empty Y reports
// ExecutionError 13 and draws nothing. Y is only read.
void Plot(const values::Matrix& Y);

// PLOT(X, Y): Y's series against X (real parts of both). X is a vector with
// as many elements as each series of Y (a vector Y is one series, a matrix
// one per column), or a matrix of Y's size (column against column). An
// empty input reports ExecutionError 13, other shapes ExecutionError 11;
// nothing is drawn then. X and Y are only read.
void PlotPair(const values::Matrix& X, const values::Matrix& Y);

}  // namespace display
