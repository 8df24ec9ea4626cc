// MATOPS: dispatch of the operators and built-in functions by call kind.
//
// The codes below are the operation numbers within each call kind, as the
// built-in table lists them (ORDER BUILTIN: keep in step with that table;
// the unit tests walk the table through these entries).
#include "exec/matops.h"

#include "control/errors.h"
#include "control/qverrors.h"
#include "display/matrixio.h"
#include "display/plot.h"
#include "numeric/columnop.h"
#include "numeric/eigenval.h"
#include "numeric/ludecomp.h"
#include "numeric/mathlibc.h"
#include "numeric/mathlibr.h"
#include "numeric/matrixmu.h"
#include "numeric/svdecomp.h"
#include "values/build.h"
#include "values/structur.h"

namespace exec {

using values::Complex;

namespace {

// Kind 0: elementwise functions of one input.
enum UnaryCode {
  // The numbers run from 0 to 17 without a gap. uNEG and uUMNS are different operations: the first
  // is logical not, the second is arithmetic minus.
  uABS = 0, uACOS = 1, uASIN = 2, uATAN = 3, uCONJ = 4, uCOS = 5, uEXP = 6, uFIX = 7, uIMAG = 8,
  uLOG = 9, uREAL = 10, uROUND = 11, uSIGN = 12, uSIN = 13, uSQRT = 14, uTAN = 15, uNEG = 16,
  uUMNS = 17
};
// Ties this list to the upper bound that the header publishes, so a code appended here without
// raising LastUnaryCode stops the build.
static_assert(uUMNS == LastUnaryCode);
// Kind 2: constants.
enum ConstantCode { cPI = 0, cSHORT = 1, cSHORTE = 2, cLONG = 3, cLONGE = 4 };
// Kind 3: one input, one output.
enum Fn1To1Code {
  // Numbers 7, 12, 13 and 14 have no entry in this kind; Fn1To1 sends them to its default case.
  f11ANY = 0, f11ALL = 1, f11DET = 2, f11DIAG = 3, f11EIG = 4, f11EXPM = 5, f11EYE = 6, f11INV = 8,
  f11LU1 = 9, f11MAX = 10, f11MIN = 11, f11QR1 = 15, f11SIZE = 16, f11SUM = 17, f11SVD1 = 18,
  f11TRPO = 19, f11CNPO = 20
};
// Kind 4: one input, two outputs.
enum Fn1To2Code { f12LU = 0, f12QR = 1, f12EIG2 = 2, f12MAX2 = 3, f12MIN2 = 4, f12SIZ2 = 5 };
// Kind 5: one input, three outputs.
enum Fn1To3Code { f13SVD = 0 };
// Kind 6: two inputs, one output.
enum Fn2To1Code {
  f21ONES = 0, f21RAND = 1, f21ZEROS = 2, f21MMUL = 3, f21MLDV = 4, f21MRDV = 5, f21MPOW = 6,
  f21EPOW = 7, f21COLC = 8, f21ROWC = 9, f21RAN2 = 10, f21COMM = 11
};
// The header publishes the product's code under its own name for callers, and this keeps the two
// definitions from drifting apart.
static_assert(f21MMUL == MatMulCode);
// Kind 9: three inputs, one output.
enum Fn3To1Code { f31RAN3 = 0 };
// Kind 10: no input, no output.
enum Fn0To0Code { f00PAUSE = 0 };
// Kinds 11 and 12: one or two inputs, no output.
enum Fn1To0Code { f10PLOT = 0 };
enum Fn2To0Code { f20PLT2 = 0 };

// The format words as numbers: width, then two decimals of digits; a
// negative number selects scientific notation. SHORTE is the stored value
// of -13.05.
constexpr double ShortFormat = 8.03;
constexpr double ShortEFormat = -13.049999999999999;
constexpr double LongFormat = 22.15;
constexpr double LongEFormat = -22.15;

constexpr int BombUnknownCode = 24;

// Replaces z[k] by f(z[k]) in storage order, stopping after the first
// element whose function reported an error.
inline void ApplyElementwise(void (*f)(Complex&, Complex), Complex* z, int n) {
  // The second parameter of f is taken by value, so the operand is copied before f writes through
  // the reference to the same element. The flag is tested before each call: if element 1 of 3
  // fails, element 0 is already replaced and element 2 is untouched. With an error already pending
  // on entry nothing changes.
  for (int k = 0; k < n && !control::ErrorFlag; ++k) f(z[k], z[k]);
}

inline double Truth(bool b) { return b ? 1.0 : 0.0; }

// A column reduction with one output; the index output is not asked for.
void Reduce(numeric::ColumnOp op, const Matrix& A, Matrix& R) {
  // ColumnReduce takes an index matrix even when its flag is false, so an empty one is passed and
  // then disposed of whatever the outcome.
  Matrix index = values::EmptyMatrix;
  numeric::ColumnReduce(op, false, R, index, A);
  values::DisposeMatrix(index);
}

}  // namespace

void ApplyUnary(int code, Matrix& M) {
  const int n = values::Count(M);
  Complex* z = M.elems;
  switch (code) {
    case uCONJ:
      // A zero imaginary part becomes minus zero here. ScalarProduct compares with ==, so it still
      // treats such a value as real.
      for (int k = 0; k < n; ++k) z[k].im = -z[k].im;
      return;
    case uIMAG:
      for (int k = 0; k < n; ++k) z[k] = Complex{z[k].im, 0.0};
      return;
    case uREAL:
      for (int k = 0; k < n; ++k) z[k].im = 0.0;
      return;
    case uNEG:
      // Logical not looks at the real part alone: 0 + 5i gives 1 and 2 + 0i gives 0.
      for (int k = 0; k < n; ++k) z[k] = Complex{Truth(z[k].re == 0.0), 0.0};
      return;
    case uUMNS:
      for (int k = 0; k < n; ++k) z[k] = Complex{-z[k].re, -z[k].im};
      return;
    case uABS:
      for (int k = 0; k < n; ++k) z[k] = Complex{numeric::CAbs(z[k]), 0.0};
      return;
    case uSIGN:
      // The sign is taken from the real part and the imaginary part is dropped.
      for (int k = 0; k < n; ++k) z[k] = Complex{numeric::RealSign(z[k].re), 0.0};
      return;
    // From here on the functions may report an error, so they go through ApplyElementwise, which
    // stops at the first failure; the loops above run over all elements without testing the flag.
    case uACOS: ApplyElementwise(numeric::CArcCos, z, n); return;
    case uASIN: ApplyElementwise(numeric::CArcSin, z, n); return;
    case uATAN: ApplyElementwise(numeric::CArcTan, z, n); return;
    case uCOS: ApplyElementwise(numeric::CCos, z, n); return;
    case uEXP: ApplyElementwise(numeric::CExp, z, n); return;
    case uFIX: ApplyElementwise(numeric::CFix, z, n); return;
    case uLOG: ApplyElementwise(numeric::CLog, z, n); return;
    case uROUND: ApplyElementwise(numeric::CRound, z, n); return;
    case uSIN: ApplyElementwise(numeric::CSin, z, n); return;
    case uSQRT: ApplyElementwise(numeric::CSqrt, z, n); return;
    case uTAN: ApplyElementwise(numeric::CTan, z, n); return;
    default:
      control::Bomb(BombUnknownCode);
      return;
  }
}

void ApplyBinary(int code, Matrix& A, const Matrix& B) {
  // The range test comes before the size test, so an unknown code is a Bomb even when the sizes
  // differ. It also guarantees that the default case below receives only codes SimpleBinary knows.
  if (code < bADD || code > bOR) {
    control::Bomb(BombUnknownCode);
    return;
  }
  // SameSize reports the mismatch; equal sizes are the common case.
  if ((A.rows != B.rows || A.cols != B.cols) && !values::SameSize(A, B)) return;
  // The sizes agree from here on, so one count and one index serve both operands.
  const int n = values::Count(A);
  Complex* a = A.elems;
  const Complex* b = B.elems;
  switch (code) {
    case bEMUL:
      for (int k = 0; k < n && !control::ErrorFlag; ++k) numeric::CMul(a[k], a[k], b[k]);
      return;
    case bELDV:
      // Left division swaps the operands of the bERDV case: with a = 2 and b = 6 it forms 6 / 2 =
      // 3, where right division forms 2 / 6. The result still goes into a.
      for (int k = 0; k < n && !control::ErrorFlag; ++k) numeric::CDiv(a[k], b[k], a[k]);
      return;
    case bERDV:
      for (int k = 0; k < n && !control::ErrorFlag; ++k) numeric::CDiv(a[k], a[k], b[k]);
      return;
    case bATAN2:
      // Only real parts enter, the element of A as first argument, and the result is real.
      for (int k = 0; k < n; ++k) a[k] = Complex{numeric::RealArcTan2(a[k].re, b[k].re), 0.0};
      return;
    default:
      // Reached by bADD, bSUB and the codes from bEQU to bOR. SimpleBinary returns true for each
      // of them and cannot fail, so its result is ignored and the error flag is not tested.
      for (int k = 0; k < n; ++k) SimpleBinary(code, a[k], b[k]);
      return;
  }
}

void BuiltinConstant(int code, Matrix& R) {
  // Whatever R held is overwritten, not released, so the caller must not pass a matrix that still
  // owns a block.
  R = values::EmptyMatrix;
  switch (code) {
    case cPI: values::MakeScalar(R, numeric::Pi); return;
    // The format words are ordinary 1-by-1 values, the form in which SETFORMAT takes its setting
    // from the top of the stack.
    case cSHORT: values::MakeScalar(R, ShortFormat); return;
    case cSHORTE: values::MakeScalar(R, ShortEFormat); return;
    case cLONG: values::MakeScalar(R, LongFormat); return;
    case cLONGE: values::MakeScalar(R, LongEFormat); return;
    default: control::Bomb(BombUnknownCode); return;
  }
}

void Fn1To1(int code, const Matrix& A, Matrix& R) {
  // R is cleared before A is read, so R must not be the same object as A. The clearing also leaves
  // R releasable when the code is unknown.
  R = values::EmptyMatrix;
  switch (code) {
    case f11DIAG: values::Diagonal(A, R); return;
    case f11EYE: values::BuildIdentity(A, R); return;
    case f11SIZE: values::SizeRow(A, R); return;
    case f11TRPO: values::Transpose(A, false, R); return;
    case f11CNPO: values::Transpose(A, true, R); return;
    // These five share ColumnReduce and differ only in the operation passed. The two-output forms
    // of max and min are in Fn1To2.
    case f11ANY: Reduce(numeric::ColAny, A, R); return;
    case f11ALL: Reduce(numeric::ColAll, A, R); return;
    case f11MAX: Reduce(numeric::ColMax, A, R); return;
    case f11MIN: Reduce(numeric::ColMin, A, R); return;
    case f11SUM: Reduce(numeric::ColSum, A, R); return;
    // The numeric routines take their output first, whereas the values routines above take it
    // last.
    case f11DET: numeric::Determinant(R, A); return;
    case f11INV: numeric::Inverse(R, A); return;
    case f11LU1: numeric::LUUpper(R, A); return;
    case f11EIG: numeric::Eigenvalues(R, A); return;
    case f11EXPM: numeric::MatExp(R, A); return;
    case f11QR1: numeric::QROnly(R, A); return;
    case f11SVD1: numeric::SingularValues(R, A); return;
    default: control::Bomb(BombUnknownCode); return;
  }
}

void Fn1To2(int code, const Matrix& A, Matrix& R1, Matrix& R2) {
  R1 = values::EmptyMatrix;
  R2 = values::EmptyMatrix;
  switch (code) {
    case f12SIZ2: values::SizePair(A, R1, R2); return;
    case f12LU: numeric::LUDecompose(R1, R2, A); return;
    case f12QR: numeric::QRDecompose(R1, R2, A); return;
    case f12EIG2: numeric::EigenSystem(R1, R2, A); return;
    // The true flag asks for the index output as well, which Reduce declines; it arrives in R2.
    case f12MAX2: numeric::ColumnReduce(numeric::ColMax, true, R1, R2, A); return;
    case f12MIN2: numeric::ColumnReduce(numeric::ColMin, true, R1, R2, A); return;
    default: control::Bomb(BombUnknownCode); return;
  }
}

void Fn1To3(int code, const Matrix& A, Matrix& R1, Matrix& R2, Matrix& R3) {
  // All three outputs are set before the dispatch, so the caller can release each of them even if
  // the decomposition stops early.
  R1 = values::EmptyMatrix;
  R2 = values::EmptyMatrix;
  R3 = values::EmptyMatrix;
  switch (code) {
    case f13SVD: numeric::SingularValueDecomposition(R1, R2, R3, A); return;
    default: control::Bomb(BombUnknownCode); return;
  }
}

void Fn2To1(int code, const Matrix& A, const Matrix& B, Matrix& R) {
  R = values::EmptyMatrix;
  switch (code) {
    // Ones and zeros differ only in the fill value; A and B are passed on unchanged.
    case f21ONES: values::BuildFilled(A, B, 1.0, R); return;
    case f21ZEROS: values::BuildFilled(A, B, 0.0, R); return;
    case f21RAND: values::BuildRandom(A, B, R); return;
    case f21COLC: values::CatenateHorizontal(A, B, R); return;
    case f21ROWC: values::CatenateVertical(A, B, R); return;
    case f21RAN2: values::BuildRange(A, B, R); return;
    case f21MMUL:
      if (A.rows == 1 && A.cols == 1 && B.rows == 1 && B.cols == 1) {
        // The product of two scalars, as MatMul forms it (the left factor
        // first), without its general dispatch.
        NewScalar(R);
        // NewScalar gives no block while an error is pending or when memory runs out, and R.elems
        // must not be written then.
        if (control::ErrorFlag) return;
        // R has its own block, so the inputs stay intact. For 3 times 4 the real part is 3*4 - 0*0
        // = 12 and the imaginary part 3*0 + 4*0 = 0.
        ScalarProduct(R.elems[0], A.elems[0], B.elems[0]);
        // A failed product must not leave a half-made value: Release returns the block and sets R
        // back to EmptyMatrix.
        if (control::ErrorFlag) Release(R);
        return;
      }
      numeric::MatMul(R, A, B);
      return;
    case f21MLDV: numeric::ScalarLeftDivide(R, A, B); return;
    case f21MRDV: numeric::ScalarRightDivide(R, A, B); return;
    case f21MPOW: numeric::MatPower(R, A, B); return;
    case f21EPOW: numeric::ElemPower(R, A, B); return;
    case f21COMM: numeric::Commutator(R, A, B); return;
    default: control::Bomb(BombUnknownCode); return;
  }
}

void Fn3To1(int code, const Matrix& A, const Matrix& B, const Matrix& C, Matrix& R) {
  R = values::EmptyMatrix;
  switch (code) {
    case f31RAN3: values::BuildSteppedRange(A, B, C, R); return;
    default: control::Bomb(BombUnknownCode); return;
  }
}

void Fn0To0(int code) {
  switch (code) {
    case f00PAUSE:
      display::PauseForKey();
      return;
    default: control::Bomb(BombUnknownCode); return;
  }
}

// The outputs are set although nothing is computed, because the caller releases them afterwards
// and would otherwise free whatever pointers they held.
void Fn2To2(int, const Matrix&, const Matrix&, Matrix& R1, Matrix& R2) {
  R1 = values::EmptyMatrix;
  R2 = values::EmptyMatrix;
}
void Fn2To3(int, const Matrix&, const Matrix&, Matrix& R1, Matrix& R2, Matrix& R3) {
  R1 = values::EmptyMatrix;
  R2 = values::EmptyMatrix;
  R3 = values::EmptyMatrix;
}
// With no output there is nothing to hand over; A stays with the caller, also after an unknown
// code.
void Fn1To0(int code, const Matrix& A) {
  switch (code) {
    case f10PLOT: display::Plot(A); return;
    default: control::Bomb(BombUnknownCode); return;
  }
}
void Fn2To0(int code, const Matrix& A, const Matrix& B) {
  switch (code) {
    case f20PLT2: display::PlotPair(A, B); return;
    default: control::Bomb(BombUnknownCode); return;
  }
}
// The body can be empty because this kind has no outputs to set and its inputs remain the caller's
// to release.
void Fn3To0(int, const Matrix&, const Matrix&, const Matrix&) {}

}  // namespace exec
