// COLUMNOP: the column reductions MAX, MIN, SUM, ANY and ALL.
//
// Each column of a matrix reduces to one value; a matrix with exactly one
// row is taken as one column, so a row vector reduces to a single value.
// MAX and MIN compare real parts only, give a real result and keep the
// first of equal extremes; SUM adds the parts separately in row order; ANY
// and ALL count an element as non-zero when its modulus is non-zero. Keeps
// no state.
#pragma once
#include "values/matrices.h"

namespace numeric {

enum ColumnOp { ColMax, ColMin, ColSum, ColAny, ColAll };

// R := 1-by-cols with each column's value; with withIndex also I := the
// row (as a real) of each column's maximum or minimum (1 when no element
// beats the start value -Huge or Huge). M is only read; R and I start as
// EmptyMatrix and stay so after an error (those of NewMatrix).
void ColumnReduce(ColumnOp op, bool withIndex, values::Matrix& R, values::Matrix& I, values::Matrix M);

}  // namespace numeric
