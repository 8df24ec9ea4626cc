// SVDECOMP: QR decomposition and singular value decomposition of a complex
// matrix of at most 10 rows and 10 columns, for the built-ins QR and SVD.
//
// Both rest on unitary Householder reflections, each preceded by a phase
// normalisation that makes its pivot real. QR triangularises column by
// column into row-echelon form. SVD reduces the matrix to a real upper
// bidiagonal form with reflections from both sides, then diagonalises it by
// the implicitly shifted QR iteration of Golub and Reinsch, at most 30 sweeps
// per singular value, polling env::UserBreakRequested before every sweep.
// Negligibility in the sweeps is absolute (anorm * Tiny), so each singular
// value is iterated until its remainder falls below that bound; a matrix
// whose small singular values converge slowly (the Hilbert matrix of order 9)
// runs out of sweeps and reports ExecutionError 91.
//
// All working storage lives in one SvdWork record that belongs to one call,
// in the working format of numeric/workarith.h (QR, and the reduction of SVD
// to bidiagonal form, run on copies held as Splits, pairs of stored reals
// that hold the same working values, when every value they form can be
// held so); results are rounded to stored reals only when the outputs are
// made.
// Every output is set to EmptyMatrix first and stays empty after an error;
// the temporaries of QROnly and SingularValues are released. Inputs are only
// read.
#pragma once
#include <cstdint>
#include <cstring>

#include "numeric/workarith.h"
#include "values/matrices.h"

namespace numeric {

constexpr int SvdMaxSweeps = 30;  // sweeps per singular value
// After SvdMaxSweeps a remainder below this fraction of its neighbours also
// counts as negligible, for as many sweeps more (2^-64: below the working
// precision, so it changes no digit of the result).
constexpr long double RelativeSplit = 0x1p-64L;

// The Splits of the routines (exposed for the checks of their exactness).
// A working value held as two stored reals, hi = x rounded to a stored real
// and lo = x - hi, whose sum in the working format is x again, bit for bit.
// Loading the pair and adding it costs far less than loading an 80-bit
// value, which pays where a value is read many times (the coefficients of
// the rotations and the vectors of the reflections).
struct Split {
  double hi, lo;
  WReal Join() const { return WReal(hi) + lo; }
};

// s := x, for the matrices held as Splits; FALSE when the pair could not
// give x back (the pair is then zero, harmless to work with).
// hi is stored first and its exponent decides: for a normal hi of at least
// 2^-960, hi is x cut to 53 bits and x - hi the rest of its 64, exact in the
// working format and again as a stored real (its lowest bit, at least
// 2^-1023, is above the smallest stored real), so hi + lo is x. A zero keeps
// its sign in both halves. Refused: a value below 2^-960, which the
// routines' matrices hardly ever hold, and one that is not finite. REQUIRES
// |x| far below the largest stored real, where forming hi would overflow
// (the callers bound their values). Both halves go straight from the
// working register to their place, which the compiler would otherwise pass
// through a temporary.
inline bool Hold(Split& s, WReal x) {
  asm("fstl %0" : "=m"(s.hi) : "t"(x));
  std::uint64_t bits;
  std::memcpy(&bits, &s.hi, 8);
  const unsigned exponent = unsigned(bits >> 52) & 0x7ff;
  if (exponent - 63u <= 2046u - 63u) {  // 2^-960 <= |hi|, finite
    const WReal lo = x - *static_cast<volatile double*>(&s.hi);  // hi as stored
    asm("fstpl %0" : "=m"(s.lo) : "t"(lo) : "st");
    return true;
  }
  if (x == 0) {  // hi is then a zero of the same sign
    s.lo = s.hi;
    return true;
  }
  s.hi = s.lo = 0;
  return false;
}

// The state of one decomposition, in the working format.
struct SvdWork {
  WWork QRWork;     // the matrix being reduced: R, or the bidiagonal form
  WWork QRUnitary;  // left unitary factor, m-by-m
  WWork SVDRight;   // right unitary factor, n-by-n
  // Diagonal w and superdiagonal e of the bidiagonal form: w ends as the
  // singular values, e as remainders below SVDTol.
  WReal SVDDiag[values::WorkOrder + 1];
  WReal SVDSuper[values::WorkOrder + 1];
  WReal SVDTol;  // anorm * Tiny, anorm = max |w_i| + |e_i|
  bool SVDWantVectors;  // accumulate QRUnitary and SVDRight
  unsigned m, n;        // rows and columns of QRWork
};

// [Q R] = QR(A): A = Q*R, Q unitary m-by-m, R m-by-n in row-echelon form
// (a column with nothing left at or below the current row keeps the row).
// ExecutionError 12 beyond 10 rows or columns, 13 for an empty matrix.
void QRDecompose(values::Matrix& Q, values::Matrix& R, const values::Matrix& A);
// QR(A) with one output: Q alone.
void QROnly(values::Matrix& Q, const values::Matrix& A);

// SVD(A) with one output: the min(m, n) singular values as a column, largest
// first. ExecutionError 12, 13; 91 after 30 sweeps for one singular value;
// 92 on a confirmed user break.
void SingularValues(values::Matrix& S, const values::Matrix& A);
// [U S V] = SVD(A): A = U*S*V' (V' the conjugate transpose), U m-by-m,
// S m-by-n with the singular values descending on its diagonal (and the
// negligible remainders of the iteration on its superdiagonal; for a matrix
// with fewer rows than columns, on its subdiagonal), V n-by-n. Errors as
// SingularValues.
void SingularValueDecomposition(values::Matrix& U, values::Matrix& S, values::Matrix& V,
                                const values::Matrix& A);

// The steps, on w (positions 1-based in QRWork).
// Make QRWork[k][j] real by a unit phase on row k (and column k of
// QRUnitary); nothing when its modulus is below Tiny.
void PhaseRow(SvdWork& w, int k, int j);
// Make QRWork[k][j] real by a unit phase on column j (and of SVDRight).
void PhaseColumn(SvdWork& w, int k, int j);
// Householder reflection from the left zeroing QRWork[k+1..m][j] below the
// real pivot at (k, j), applied to columns j..n and accumulated into
// QRUnitary. The pivot becomes -sign(pivot) * the norm of the column part.
// Nothing happens when the part below the pivot has a norm under Tiny.
void ReflectColumn(SvdWork& w, int k, int j);
// The same from the right, zeroing QRWork[k][j+1..n], applied to rows k..m
// and accumulated into SVDRight.
void ReflectRow(SvdWork& w, int k, int j);
// Diagonalises the bidiagonal block ending at k until SVDSuper[k] is
// negligible; reports 91 and 92.
void BidiagonalSweep(SvdWork& w, int k);

}  // namespace numeric
