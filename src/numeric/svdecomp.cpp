// SVDECOMP: Householder QR and the Golub-Reinsch singular value decomposition
// of complex matrices of at most 10 rows and columns.
#include "numeric/svdecomp.h"

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "control/qverrors.h"
#include "env/qvdos.h"
#include "numeric/workroot.h"

namespace numeric {

using control::ErrorFlag;
using control::ExecutionError;
using control::Tiny;
using values::Complex;
using values::Matrix;

namespace {

constexpr int ErrIterates = 91;   // "30 iterates exceeded while computing singular values"
constexpr int ErrUserBreak = 92;  // "User break while computing singular values"
constexpr int ErrOverflow = 21;   // "Overflow in multiplication"

constexpr WComplex Zero{0, 0};

// A reflection is skipped when the part it would zero has a norm below Tiny,
// the smallest magnitude treated as non-zero. (A test of the sum of squares
// against Tiny itself would leave every element below about 3E-50 standing,
// and the bidiagonal form, read off the two diagonals, would then be wrong.)
constexpr WReal TinySquared = WReal(control::Tiny) * control::Tiny;

// The working zero is all zero bytes, so rows 1..n are cleared as bytes,
// which is far cheaper than storing 80-bit zeros one by one.
void SetIdentity(WWork& X, unsigned n) {
  static_assert(std::is_trivially_copyable_v<WComplex>);
  std::memset(&X.a[1][0], 0, sizeof(X.a[0]) * n);
  for (unsigned i = 1; i <= n; ++i) X.a[i][i].re = 1;
}

// z := z * u.
inline void Scale(WComplex& z, const WComplex& u) {
  const WComplex t = z;
  z = WComplex{t.re * u.re - t.im * u.im, t.re * u.im + t.im * u.re};
}

// The unit factor p / |p|; FALSE when |p| is below Tiny.
bool UnitPhase(const WComplex& p, WComplex& u, WReal& r) {
  r = WRootHypot(p.re, p.im);
  if (r < Tiny) return false;
  u = WComplex{p.re / r, p.im / r};
  return true;
}

// x as a Split; FALSE when the pair would not give x back: a magnitude
// outside 2^-960..2^1000 (lo would lose bits, or hi could not be formed).
// A zero keeps its sign in both halves, so that it joins to itself.
inline bool SplitExactly(WReal x, Split& out) {
  if (x == 0) {
    out.hi = double(x);
    out.lo = out.hi;
    return true;
  }
  const WReal a = WAbs(x);
  if (!(a >= 0x1p-960L && a <= 0x1p1000L)) return false;
  out.hi = double(x);
  out.lo = double(x - out.hi);
  return out.Join() == x;
}

// A matrix of working values held as Splits, for QR and the reduction of SVD
// to bidiagonal form: the reflections read and write every element of the
// matrix (and of QR's unitary factor) once each, and a Split is loaded and
// stored at a fraction of the cost of a working value. The results are the
// same bits as with a WWork as long as every value could be held (exact);
// otherwise the work is done again on WWorks.
struct SplitMatrix {
  struct Cell {
    Split re, im;
  };
  Cell a[values::WorkOrder + 1][values::WorkOrder + 1];
  bool exact = true;
};

void SetIdentity(SplitMatrix& X, unsigned n) {
  static_assert(std::is_trivially_copyable_v<SplitMatrix::Cell>);
  std::memset(&X.a[1][0], 0, sizeof(X.a[0]) * n);  // +0 in both halves
  for (unsigned i = 1; i <= n; ++i) X.a[i][i].re.hi = 1;
  X.exact = true;
}

// The elements of a matrix, of either kind, one at a time.
inline const WComplex& Get(const WWork& X, int i, int j) { return X.a[i][j]; }
inline void Put(WWork& X, int i, int j, const WComplex& z) { X.a[i][j] = z; }
inline WComplex Get(const SplitMatrix& X, int i, int j) {
  return WComplex{X.a[i][j].re.Join(), X.a[i][j].im.Join()};
}
inline void Put(SplitMatrix& X, int i, int j, const WComplex& z) {
  const bool re = Hold(X.a[i][j].re, z.re), im = Hold(X.a[i][j].im, z.im);
  if (!(re && im)) X.exact = false;
}

// The plane rotations of one sweep, recorded while the bidiagonal is
// chased and applied to the unitary factors afterwards: the chase does not
// read the factors, and applying the rotations row by row, each element
// passing through the whole sequence in the same order, gives the same
// results while every element is loaded and stored only once.
struct Rotations {
  WReal c[values::WorkOrder + 1], s[values::WorkOrder + 1];
  int first = 0, last = -1;  // rotation j acts on columns (j, j+1), or (pivot, j)
  // The coefficients as Splits, for the rows; valid when Prepare says so.
  // No coefficient exceeds 1 by more than a few units in the last place
  // (c = f / z and s = h / z with z = sqrt(f^2 + h^2)), far inside Hold's
  // range, so Hold's own test settles exactness.
  Split cs[values::WorkOrder + 1], ss[values::WorkOrder + 1];
  bool split = true;  // every pair set so far holds its coefficients
  // Rotation j, recorded by the chase: its pairs are made there, where the
  // chain of dependent operations leaves the arithmetic unit idle.
  void Set(int j, WReal cj, WReal sj) {
    c[j] = cj;
    s[j] = sj;
    const bool heldC = Hold(cs[j], cj), heldS = Hold(ss[j], sj);
    split = split && heldC && heldS;
  }
  bool Prepare() const { return split; }
};

// Rotations first..last on the column pairs (j, j+1), in order:
// (y, z) := (y*c + z*s, z*c - y*s); coef(j, c, s) gives rotation j.
template <class Coef>
inline void ApplyChainWith(WWork& X, unsigned rows, int first, int last, Coef coef) {
  for (unsigned r = 1; r <= rows; ++r) {
    auto& x = X.a[r];
    WComplex carry = x[first];
#pragma GCC unroll 1
    for (int j = first; j <= last; ++j) {
      const WComplex& z = x[j + 1];  // x[j + 1] is written after this step
      WReal c, s;
      coef(j, c, s);
      x[j] = WComplex{carry.re * c + z.re * s, carry.im * c + z.im * s};
      carry = WComplex{z.re * c - carry.re * s, z.im * c - carry.im * s};
    }
    x[last + 1] = carry;
  }
}

void ApplyChain(WWork& X, unsigned rows, const Rotations& q) {
  if (q.last < q.first) return;
  if (q.Prepare())
    ApplyChainWith(X, rows, q.first, q.last, [&q](int j, WReal& c, WReal& s) {
      c = q.cs[j].Join();
      s = q.ss[j].Join();
    });
  else
    ApplyChainWith(X, rows, q.first, q.last, [&q](int j, WReal& c, WReal& s) {
      c = q.c[j];
      s = q.s[j];
    });
}

// The value of s, read afresh from memory: the first and last coefficients
// of a pass are the same for every row, and held in registers from row to
// row they left too few for the inner loop, which then passed them through
// 80-bit spills on every row.
inline WReal JoinEachTime(const Split& s) {
  return WReal(*static_cast<const volatile double*>(&s.hi)) + *static_cast<const volatile double*>(&s.lo);
}

// One part (re or im) of the row x through two chains A and B over the same
// columns, B after A: B's rotation j needs element j+1 as A leaves it, so B
// runs one column behind A and each element is loaded and stored once for
// both. Every value is formed from the same operands by the same expression
// as in two passes of ApplyChainWith. REQUIRES: both prepared as Splits.
template <WReal WComplex::*part>
inline void ApplyPairPart(WComplex* x, const Rotations& A, const Rotations& B) {
  const int f = A.first, l = A.last;
  WReal carryA = x[f].*part, carryB;
  {
    const WReal z = x[f + 1].*part, c = JoinEachTime(A.cs[f]), s = JoinEachTime(A.ss[f]);
    carryB = carryA * c + z * s;  // element f after A: where B starts
    carryA = z * c - carryA * s;
  }
#pragma GCC unroll 1
  for (int p = f + 1; p <= l; ++p) {
    const WReal z = x[p + 1].*part, c = A.cs[p].Join(), s = A.ss[p].Join();
    const WReal y = carryA * c + z * s;  // element p after A
    carryA = z * c - carryA * s;
    const WReal cb = B.cs[p - 1].Join(), sb = B.ss[p - 1].Join();
    x[p - 1].*part = carryB * cb + y * sb;
    carryB = y * cb - carryB * sb;
  }
  const WReal cb = JoinEachTime(B.cs[l]), sb = JoinEachTime(B.ss[l]);
  x[l].*part = carryB * cb + carryA * sb;
  x[l + 1].*part = carryA * cb - carryB * sb;
}

// The chains of successive sweeps on one factor, applied two at a time
// where they cover the same columns (they do while the split point stays),
// else one by one; always in the order they were made. Flush before
// anything else touches the factor.
class ChainQueue {
 public:
  ChainQueue(WWork& x, unsigned rows) : x_(x), rows_(rows) {}
  ~ChainQueue() { Flush(); }
  void Push(const Rotations& q) {
    if (q.last < q.first) return;
    if (held_ && pending_.first == q.first && pending_.last == q.last && pending_.Prepare() && q.Prepare()) {
      for (unsigned r = 1; r <= rows_; ++r) {
        ApplyPairPart<&WComplex::re>(x_.a[r], pending_, q);
        ApplyPairPart<&WComplex::im>(x_.a[r], pending_, q);
      }
      held_ = false;
      return;
    }
    Flush();
    pending_ = q;
    held_ = true;
  }
  void Flush() {
    if (held_) ApplyChain(x_, rows_, pending_);
    held_ = false;
  }

 private:
  WWork& x_;
  unsigned rows_;
  Rotations pending_;
  bool held_ = false;
};

// Rotations first..last on the column pairs (pivot, i), in order.
void ApplyFan(WWork& X, unsigned rows, int pivot, const Rotations& q) {
  if (q.last < q.first) return;
  for (unsigned r = 1; r <= rows; ++r) {
    auto& x = X.a[r];
    WComplex carry = x[pivot];
    for (int i = q.first; i <= q.last; ++i) {
      const WComplex z = x[i];
      const WReal c = q.c[i], s = q.s[i];
      x[i] = WComplex{z.re * c - carry.re * s, z.im * c - carry.im * s};
      carry = WComplex{carry.re * c + z.re * s, carry.im * c + z.im * s};
    }
    x[pivot] = carry;
  }
}

// WRoot without its range tests, for the sweeps, whose values are formed
// from the bidiagonal of stored reals by rotations: their squares stay far
// below WRoot's upper limit (2^16000), and each caller knows its argument
// is above the lower one (2^-16000). The tests cost the chase time.
inline WReal RootInRange(WReal x) {
  asm("fsqrt" : "+t"(x));
  return x;
}

// z := sqrt(f^2 + h^2) with c := f / z and s := h / z: the root of the
// working format and two divisions. A zero z (a sum below the root's range)
// keeps the previous c and s.
inline void Rotation(WReal f, WReal h, WReal& z, WReal& c, WReal& s) {
  const WReal t = f * f + h * h;
  if (!(t >= 0x1p-16000L)) {
    z = 0;
    return;
  }
  z = RootInRange(t);
  c = f / z;
  s = h / z;
}

void SwapColumns(WWork& X, unsigned rows, int p, int q) {
  for (unsigned r = 1; r <= rows; ++r) {
    WComplex t = X.a[r][p];
    X.a[r][p] = X.a[r][q];
    X.a[r][q] = t;
  }
}

// The reflection I - v v' / gamma for the real pivot alpha and the sum s of
// the squared moduli of the elements to be zeroed: v[0] = alpha - sigma',
// gamma = sigma^2 - alpha*sigma', with sigma' = -sign(alpha) sigma.
struct Reflector {
  WReal v0;
  WReal gamma;
  WReal pivot;  // sigma', the new pivot
};

Reflector MakeReflector(WReal alpha, WReal s) {
  WReal sigma = WRoot(alpha * alpha + s);
  WReal sigmaP = alpha >= 0 ? -sigma : sigma;
  return Reflector{alpha - sigmaP, sigma * sigma - alpha * sigmaP, sigmaP};
}

}  // namespace

namespace {

// X[i][j] := X[i][j] * u, on working values or on pairs.
template <class X>
inline void ScaleAt(X& M, int i, int j, const WComplex& u) {
  WComplex z = Get(M, i, j);
  Scale(z, u);
  Put(M, i, j, z);
}

// PhaseRow on the matrix A with the left factor U; columns of A before
// from are left alone (see Bidiagonalise).
template <class Work, class Factor>
void PhaseRowOn(SvdWork& w, int k, int j, Work& A, Factor& U, int from = 1) {
  WComplex u;
  WReal r;
  if (!UnitPhase(Get(A, k, j), u, r)) return;
  const WComplex cu{u.re, -u.im};
  for (int c = from; c <= int(w.n); ++c) ScaleAt(A, k, c, cu);
  Put(A, k, j, WComplex{r, 0});
  if (w.SVDWantVectors)
    for (unsigned i = 1; i <= w.m; ++i) ScaleAt(U, int(i), k, u);
}

}  // namespace

void PhaseRow(SvdWork& w, int k, int j) { PhaseRowOn(w, k, j, w.QRWork, w.QRUnitary); }

namespace {

// PhaseColumn on the matrix A with the right factor V; rows of A before
// from are left alone (see Bidiagonalise).
template <class Work, class Factor>
void PhaseColumnOn(SvdWork& w, int k, int j, Work& A, Factor& V, int from = 1) {
  WComplex u;
  WReal r;
  if (!UnitPhase(Get(A, k, j), u, r)) return;
  const WComplex cu{u.re, -u.im};
  for (int i = from; i <= int(w.m); ++i) ScaleAt(A, i, j, cu);
  Put(A, k, j, WComplex{r, 0});
  if (w.SVDWantVectors)
    for (unsigned i = 1; i <= w.n; ++i) ScaleAt(V, int(i), j, cu);
}

}  // namespace

void PhaseColumn(SvdWork& w, int k, int j) { PhaseColumnOn(w, k, j, w.QRWork, w.SVDRight); }

namespace {

// A vector of complex working values as Splits (see Split), for the
// reflections, which read their vector once for every column or row they
// act on.
struct SplitVector {
  Split re[values::WorkOrder + 1], im[values::WorkOrder + 1];
  // FALSE when an element cannot be held exactly (then it is not used).
  bool Set(int i, const WComplex& z) { return SplitExactly(z.re, re[i]) && SplitExactly(z.im, im[i]); }
  WComplex operator[](int i) const { return WComplex{re[i].Join(), im[i].Join()}; }
};

// v[i] := X[r][c]; FALSE when it cannot be held. An element of a
// SplitMatrix is a Split already: any exact pair joins to the same value.
inline bool SetFrom(SplitVector& v, int i, const WWork& X, int r, int c) { return v.Set(i, X.a[r][c]); }
inline bool SetFrom(SplitVector& v, int i, const SplitMatrix& X, int r, int c) {
  v.re[i] = X.a[r][c].re;
  v.im[i] = X.a[r][c].im;
  return true;
}

// The reflection of ReflectColumn on the m-by-n matrix A, with v(i) the
// element i of the vector below the pivot (the elements k+1..m of column j).
template <class Work, class Vector>
void ReflectColumnWith(Work& A, int m, int n, int k, int j, const Reflector& h, const Vector& v) {
  // H a = a - v (v' a) / gamma for the columns right of the pivot.
  for (int c = j + 1; c <= n; ++c) {
    const WComplex& p = Get(A, k, c);
    WReal gr = h.v0 * p.re, gi = h.v0 * p.im;
#pragma GCC unroll 1
    for (int i = k + 1; i <= m; ++i) {
      const WComplex &vi = v[i], &a = Get(A, i, c);
      gr += vi.re * a.re + vi.im * a.im;
      gi += vi.re * a.im - vi.im * a.re;
    }
    gr /= h.gamma;
    gi /= h.gamma;
    Put(A, k, c, WComplex{p.re - gr * h.v0, p.im - gi * h.v0});
#pragma GCC unroll 1
    for (int i = k + 1; i <= m; ++i) {
      const WComplex &vi = v[i], &a = Get(A, i, c);
      Put(A, i, c, WComplex{a.re - (gr * vi.re - gi * vi.im), a.im - (gr * vi.im + gi * vi.re)});
    }
  }
}

// U := U H, that is U - (U v) v' / gamma, for the reflection of ReflectColumn
// at row k.
template <class Factor, class Vector>
void ReflectFactorRows(Factor& U, int m, int k, const Reflector& h, const Vector& v) {
  for (int r = 1; r <= m; ++r) {
    const WComplex& p = Get(U, r, k);
    WReal gr = h.v0 * p.re, gi = h.v0 * p.im;
#pragma GCC unroll 1
    for (int i = k + 1; i <= m; ++i) {
      const WComplex &vi = v[i], &u = Get(U, r, i);
      gr += u.re * vi.re - u.im * vi.im;
      gi += u.re * vi.im + u.im * vi.re;
    }
    gr /= h.gamma;
    gi /= h.gamma;
    Put(U, r, k, WComplex{p.re - gr * h.v0, p.im - gi * h.v0});
#pragma GCC unroll 1
    for (int i = k + 1; i <= m; ++i) {
      const WComplex &vi = v[i], &u = Get(U, r, i);  // times conj(v)
      Put(U, r, i, WComplex{u.re - (gr * vi.re + gi * vi.im), u.im - (gi * vi.re - gr * vi.im)});
    }
  }
}

// The column j of X below row k, read in place.
template <class Work>
struct ColumnOf {
  const Work& X;
  int j;
  decltype(auto) operator[](int i) const { return Get(X, i, j); }
};

// ReflectColumn on the matrix A with the left factor U.
template <class Work, class Factor>
void ReflectColumnOn(SvdWork& w, int k, int j, Work& A, Factor& U) {
  const int m = int(w.m), n = int(w.n);
  WReal s = 0;
  for (int i = k + 1; i <= m; ++i) {
    const WComplex& a = Get(A, i, j);
    s += a.re * a.re + a.im * a.im;
  }
  if (s < TinySquared) return;
  const Reflector h = MakeReflector(Get(A, k, j).re, s);
  SplitVector v;
  bool split = true;
  for (int i = k + 1; i <= m && split; ++i) split = SetFrom(v, i, A, i, j);
  if (split) {
    ReflectColumnWith(A, m, n, k, j, h, v);
    if (w.SVDWantVectors) ReflectFactorRows(U, m, k, h, v);
  } else {
    const ColumnOf<Work> column{A, j};
    ReflectColumnWith(A, m, n, k, j, h, column);
    if (w.SVDWantVectors) ReflectFactorRows(U, m, k, h, column);
  }
  Put(A, k, j, WComplex{h.pivot, 0});
  for (int i = k + 1; i <= m; ++i) Put(A, i, j, Zero);
}

}  // namespace

void ReflectColumn(SvdWork& w, int k, int j) { ReflectColumnOn(w, k, j, w.QRWork, w.QRUnitary); }

namespace {

// X := X H for rows first..last, where H is the reflection of ReflectRow with
// v = (v0, conj(row[j+1..n])).
template <class Work, class Row>
void ApplyRowReflection(Work& X, int first, int last, const Row& row, int j, int n, const Reflector& h) {
  for (int r = first; r <= last; ++r) {
    const WComplex& p = Get(X, r, j);
    WReal gr = h.v0 * p.re, gi = h.v0 * p.im;
#pragma GCC unroll 1
    for (int c = j + 1; c <= n; ++c) {
      const WComplex &a = row[c], &x = Get(X, r, c);  // v_c = conj(a)
      gr += x.re * a.re + x.im * a.im;
      gi += x.im * a.re - x.re * a.im;
    }
    gr /= h.gamma;
    gi /= h.gamma;
    Put(X, r, j, WComplex{p.re - gr * h.v0, p.im - gi * h.v0});
#pragma GCC unroll 1
    for (int c = j + 1; c <= n; ++c) {
      const WComplex &a = row[c], &x = Get(X, r, c);  // conj(v_c) = a
      Put(X, r, c, WComplex{x.re - (gr * a.re - gi * a.im), x.im - (gr * a.im + gi * a.re)});
    }
  }
}

// ReflectRow on the matrix A with the right factor V.
template <class Work, class Factor>
void ReflectRowOn(SvdWork& w, int k, int j, Work& A, Factor& V) {
  const int m = int(w.m), n = int(w.n);
  WReal s = 0;
  for (int c = j + 1; c <= n; ++c) {
    const WComplex& a = Get(A, k, c);
    s += a.re * a.re + a.im * a.im;
  }
  if (s < TinySquared) return;
  const Reflector h = MakeReflector(Get(A, k, j).re, s);
  SplitVector v;
  bool split = true;
  for (int c = j + 1; c <= n && split; ++c) split = SetFrom(v, c, A, k, c);
  if (split) {
    ApplyRowReflection(A, k + 1, m, v, j, n, h);
    if (w.SVDWantVectors) ApplyRowReflection(V, 1, n, v, j, n, h);
  } else {
    WComplex row[values::WorkOrder + 1];
    for (int c = j + 1; c <= n; ++c) row[c] = Get(A, k, c);
    ApplyRowReflection(A, k + 1, m, row, j, n, h);
    if (w.SVDWantVectors) ApplyRowReflection(V, 1, n, row, j, n, h);
  }
  Put(A, k, j, WComplex{h.pivot, 0});
  for (int c = j + 1; c <= n; ++c) Put(A, k, c, Zero);
}

}  // namespace

void ReflectRow(SvdWork& w, int k, int j) { ReflectRowOn(w, k, j, w.QRWork, w.SVDRight); }

namespace {

// X := the leading m-by-n block of in (stored or working values).
template <class Work, class In>
void LoadInto(Work& X, const In& in, unsigned m, unsigned n) {
  for (unsigned i = 1; i <= m; ++i)
    for (unsigned j = 1; j <= n; ++j) Put(X, int(i), int(j), WComplex{in.a[i][j].re, in.a[i][j].im});
}

// Loads A into w.QRWork; FALSE after ExecutionError 12 or 13.
bool Load(SvdWork& w, const Matrix& A) {
  values::WorkArray in;
  values::ToWorkArray(A, in, w.m, w.n);
  if (ErrorFlag) return false;
  LoadInto(w.QRWork, in, w.m, w.n);
  return true;
}

// M := the leading rows-by-cols block of X, after a test that every element
// can be stored (only inputs near the largest stored real come close);
// ExecutionError 21 otherwise. Each element is read once: tested and rounded
// into a local block, which is copied when all passed.
template <class Factor>
void Store(Matrix& M, const Factor& X, unsigned rows, unsigned cols) {
  Complex out[values::WorkOrder * values::WorkOrder];
  for (unsigned i = 1; i <= rows; ++i)
    for (unsigned j = 1; j <= cols; ++j) {
      const WComplex& z = Get(X, int(i), int(j));
      if (WBeyondStorage(z)) {
        ExecutionError(ErrOverflow);
        return;
      }
      out[(i - 1) * cols + (j - 1)] = ToStored(z);
    }
  values::NewMatrix(M, rows, cols);
  if (ErrorFlag) return;
  std::memcpy(M.elems, out, sizeof(Complex) * rows * cols);
}

// The same for Splits, which need neither the test nor the rounding: a held
// value is below 10 * 2^900 (see WithinSplitRange; the factors are unitary),
// and its stored value is hi, which Hold formed by the same rounding of the
// same working value.
void Store(Matrix& M, const SplitMatrix& X, unsigned rows, unsigned cols) {
  values::NewMatrix(M, rows, cols);
  if (ErrorFlag) return;
  for (unsigned i = 1; i <= rows; ++i)
    for (unsigned j = 1; j <= cols; ++j) M.elems[(i - 1) * cols + (j - 1)] = Complex{X.a[i][j].re.hi, X.a[i][j].im.hi};
}

// The triangularisation of QR on the matrix A, with the left factor U.
template <class Work, class Factor>
void Triangularise(SvdWork& w, Work& A, Factor& U) {
  int k = 1;
  for (int j = 1; k <= int(w.m) && j <= int(w.n); ++j) {
    PhaseRowOn(w, k, j, A, U);
    ReflectColumnOn(w, k, j, A, U);
    if (WAbs(Get(A, k, j).re) >= Tiny) ++k;
  }
}

// TRUE when no part of the m-by-n block of in exceeds 2^900 in magnitude.
// The values QR then forms in its matrix stay far below the largest stored
// real, where Hold would overflow: the reflections and phases are unitary,
// so no element grows beyond the norm of its column, at most 10 * 2^900.
template <class In>
bool WithinSplitRange(const In& in, unsigned m, unsigned n) {
  for (unsigned i = 1; i <= m; ++i)
    for (unsigned j = 1; j <= n; ++j)
      if (!(WMag(in.a[i][j].re) <= 0x1p900 && WMag(in.a[i][j].im) <= 0x1p900)) return false;
  return true;
}

}  // namespace

void QRDecompose(Matrix& Q, Matrix& R, const Matrix& A) {
  Q = values::EmptyMatrix;
  R = values::EmptyMatrix;
  SvdWork w;
  values::WorkArray in;
  values::ToWorkArray(A, in, w.m, w.n);
  if (ErrorFlag) return;
  w.SVDWantVectors = true;
  bool done = false;
  if (WithinSplitRange(in, w.m, w.n)) {
    SplitMatrix a, q;
    a.exact = true;
    LoadInto(a, in, w.m, w.n);
    SetIdentity(q, w.m);
    Triangularise(w, a, q);
    if (a.exact && q.exact) {
      Store(Q, q, w.m, w.m);
      Store(R, a, w.m, w.n);
      done = true;
    }
  }
  if (!done) {  // the same steps on working values
    LoadInto(w.QRWork, in, w.m, w.n);
    SetIdentity(w.QRUnitary, w.m);
    Triangularise(w, w.QRWork, w.QRUnitary);
    Store(Q, w.QRUnitary, w.m, w.m);
    Store(R, w.QRWork, w.m, w.n);
  }
  if (ErrorFlag) {
    values::DisposeMatrix(Q);
    values::DisposeMatrix(R);
  }
}

void QROnly(Matrix& Q, const Matrix& A) {
  Matrix R;
  QRDecompose(Q, R, A);
  values::DisposeMatrix(R);
}

namespace {

// BidiagonalSweep with the accumulation of the factors fixed at compile
// time: without vectors the rotations are not recorded at all.
template <bool vectors>
void Sweeps(SvdWork& w, int k) {
  WReal* const W = w.SVDDiag;
  WReal* const E = w.SVDSuper;
  const WReal tol = w.SVDTol;
  // Negligibility is absolute (anorm * Tiny). A value whose remainders
  // stall above that bound after the full count of sweeps (the Hilbert
  // matrices of order 9 and 10 do) gets as many sweeps more in which a
  // remainder also counts as negligible below RelativeSplit of its
  // neighbours; only then is the count exceeded. Values that converge
  // under the absolute rule are untouched.
  // The chains of the left and right factors (used only with vectors).
  ChainQueue leftChains(w.QRUnitary, w.m), rightChains(w.SVDRight, w.n);
  bool relative = false;
  auto negligible = [&](int l) {
    const WReal e = WMag(E[l]);
    return e <= tol || (relative && e <= RelativeSplit * (WMag(W[l - 1]) + WMag(W[l])));
  };
  for (int its = 0;;) {
    if (env::UserBreakRequested()) {
      ExecutionError(ErrUserBreak);
      return;
    }
    ++its;

    // Split: e[l] negligible, or w[l-1] negligible (then cancel e[l]).
    int l = k;
    bool cancel = false;
    for (; l >= 1; --l) {
      if (l == 1 || negligible(l)) break;
      if (WMag(W[l - 1]) <= tol) {
        cancel = true;
        break;
      }
    }
    if (cancel) {
      Rotations fan;
      fan.first = l;
      WReal c = 0, s = 1;
      for (int i = l; i <= k; ++i) {
        const WReal f = s * E[i];
        E[i] = c * E[i];
        if (WMag(f) <= tol) break;
        // h := sqrt(f^2 + g^2), c := g / h, s := -f / h. |f| is above tol,
        // at least anorm * Tiny with anorm not below the smallest stored
        // real, so f^2 lies far inside the root's range and h is not 0.
        const WReal g = W[i];
        const WReal h = RootInRange(f * f + g * g);
        W[i] = h;
        c = g / h;
        s = -f / h;
        if constexpr (vectors) {
          fan.c[i] = c;
          fan.s[i] = s;
          fan.last = i;
        }
      }
      if constexpr (vectors) {
        leftChains.Flush();
        ApplyFan(w.QRUnitary, w.m, l - 1, fan);
      }
    }
    if (l == k) return;  // w[k] has converged

    // Shift from the trailing 2-by-2 block.
    WReal x = W[l], y = W[k - 1], g = E[k - 1], h = E[k], z = W[k];
    WReal f = ((y - z) * (y + z) + (g - h) * (g + h)) / (2 * h * y);
    g = RootInRange(f * f + 1);  // at least 1
    f = ((x - z) * (x + z) + h * (y / (f + (f >= 0 ? g : -g)) - h)) / x;

    // Chase the bulge down the block; a zero norm keeps the previous c and s.
    Rotations right, left;
    right.first = left.first = l;
    right.last = left.last = k - 1;
    WReal c = 1, s = 1;
    for (int j = l; j <= k - 1; ++j) {
      const int i = j + 1;
      g = E[i];
      y = W[i];
      h = s * g;
      g = c * g;
      Rotation(f, h, z, c, s);
      E[j] = z;
      f = x * c + g * s;
      g = g * c - x * s;
      h = y * s;
      y = y * c;
      if constexpr (vectors) right.Set(j, c, s);
      Rotation(f, h, z, c, s);
      W[j] = z;
      f = c * g + s * y;
      x = c * y - s * g;
      if constexpr (vectors) left.Set(j, c, s);
    }
    if constexpr (vectors) {
      rightChains.Push(right);
      leftChains.Push(left);
    }
    E[l] = 0;
    E[k] = f;
    W[k] = x;
    if (its == SvdMaxSweeps) {
      if (!relative) {
        relative = true;
        its = 0;
        continue;
      }
      ExecutionError(ErrIterates);
      return;
    }
  }
}

}  // namespace

void BidiagonalSweep(SvdWork& w, int k) {
  if (w.SVDWantVectors)
    Sweeps<true>(w, k);
  else
    Sweeps<false>(w, k);
}

namespace {

// Bidiagonalisation, the sweeps, the sign fix and the sort, on w.QRWork
// (m >= n).
// The reduction of the matrix A to the real upper bidiagonal form, with the
// factors U and V; the diagonals end in SVDDiag and SVDSuper. The phases
// leave out the part of their row or column that earlier reflections have
// zeroed (left of the diagonal, above the superdiagonal): nothing reads it
// again, only the two diagonals are taken from A.
template <class Work, class Left, class Right>
void Bidiagonalise(SvdWork& w, Work& A, Left& U, Right& V) {
  const int n = int(w.n);
  PhaseRowOn(w, 1, 1, A, U);
  ReflectColumnOn(w, 1, 1, A, U);
  for (int k = 2; k <= n; ++k) {
    PhaseColumnOn(w, k - 1, k, A, V, k - 1);
    ReflectRowOn(w, k - 1, k, A, V);
    PhaseRowOn(w, k, k, A, U, k);
    ReflectColumnOn(w, k, k, A, U);
  }
  w.SVDSuper[1] = 0;
  for (int i = 1; i <= n; ++i) w.SVDDiag[i] = Get(A, i, i).re;
  for (int i = 2; i <= n; ++i) w.SVDSuper[i] = Get(A, i - 1, i).re;
}

void Diagonalise(SvdWork& w) {
  const int n = int(w.n);
  // The reduction runs on the matrix as Splits (see SplitMatrix and
  // WithinSplitRange, whose bound holds for reflections from both sides as
  // well); when one of its values cannot be held, it is done again on the
  // working values. The factors, which the sweeps go on to work on, are
  // working values throughout (as Splits they gained nothing).
  bool held = false;
  if (WithinSplitRange(w.QRWork, w.m, w.n)) {
    SplitMatrix a;
    LoadInto(a, w.QRWork, w.m, w.n);
    Bidiagonalise(w, a, w.QRUnitary, w.SVDRight);
    held = a.exact;
  }
  if (!held) {
    if (w.SVDWantVectors) {
      SetIdentity(w.QRUnitary, w.m);
      SetIdentity(w.SVDRight, w.n);
    }
    Bidiagonalise(w, w.QRWork, w.QRUnitary, w.SVDRight);
  }
  WReal* const W = w.SVDDiag;
  WReal* const E = w.SVDSuper;
  WReal anorm = WAbs(W[1]);
  for (int i = 2; i <= n; ++i) {
    WReal t = WAbs(W[i]) + WAbs(E[i]);
    if (t > anorm) anorm = t;
  }
  w.SVDTol = anorm * Tiny;

  for (int k = n; k >= 1; --k) {
    BidiagonalSweep(w, k);
    if (ErrorFlag) return;
    if (W[k] < 0) {
      W[k] = -W[k];
      if (w.SVDWantVectors)
        for (unsigned r = 1; r <= w.n; ++r) {
          w.SVDRight.a[r][k].re = -w.SVDRight.a[r][k].re;
          w.SVDRight.a[r][k].im = -w.SVDRight.a[r][k].im;
        }
    }
  }

  for (int i = 1; i <= n - 1; ++i) {
    int p = i;
    for (int j = i + 1; j <= n; ++j)
      if (W[j] > W[p]) p = j;
    if (p == i) continue;
    const WReal t = W[i];
    W[i] = W[p];
    W[p] = t;
    if (w.SVDWantVectors) {
      SwapColumns(w.QRUnitary, w.m, i, p);
      SwapColumns(w.SVDRight, w.n, i, p);
    }
  }
}

// The shapes of SVD's S: the column of singular values; the bidiagonal
// remainder, m-by-n, with the singular values on the diagonal and what is
// left of the superdiagonal beside them; or its transpose, n-by-m.
enum class SingularShape { Column, Bidiagonal, Transposed };

// S := the singular values (and remainders) of w in the given shape, zeros
// elsewhere; as Store, ExecutionError 21 when a value cannot be stored.
void StoreSingular(Matrix& S, const SvdWork& w, SingularShape shape) {
  const unsigned n = w.n;
  const bool remainders = shape != SingularShape::Column;
  for (unsigned i = 1; i <= n; ++i)
    if (WBeyondStorage(WComplex{w.SVDDiag[i], remainders && i < n ? w.SVDSuper[i + 1] : 0})) {
      ExecutionError(ErrOverflow);
      return;
    }
  const unsigned rows = shape == SingularShape::Bidiagonal ? w.m : n;
  const unsigned cols = shape == SingularShape::Column ? 1 : shape == SingularShape::Bidiagonal ? n : w.m;
  values::NewMatrix(S, rows, cols);
  if (ErrorFlag) return;
  std::memset(static_cast<void*>(S.elems), 0, sizeof(Complex) * rows * cols);  // +0 in both parts
  for (unsigned i = 1; i <= n; ++i) {
    if (shape == SingularShape::Column) {
      values::Elem(S, int(i), 1).re = double(w.SVDDiag[i]);
      continue;
    }
    values::Elem(S, int(i), int(i)).re = double(w.SVDDiag[i]);
    if (i == n) continue;
    const bool below = shape == SingularShape::Transposed;
    values::Elem(S, int(below ? i + 1 : i), int(below ? i : i + 1)).re = double(w.SVDSuper[i + 1]);
  }
}

// Loads A for the decomposition, conjugate-transposed when it has fewer rows
// than columns, so that m >= n; TRUE when it was transposed.
bool LoadForSvd(SvdWork& w, const Matrix& A, bool vectors) {
  if (!Load(w, A)) return false;
  const bool transposed = w.m < w.n;
  if (transposed) {
    WWork T;
    for (unsigned i = 1; i <= w.m; ++i)
      for (unsigned j = 1; j <= w.n; ++j) T.a[j][i] = WComplex{w.QRWork.a[i][j].re, -w.QRWork.a[i][j].im};
    const unsigned t = w.m;
    w.m = w.n;
    w.n = t;
    for (unsigned i = 1; i <= w.m; ++i)
      for (unsigned j = 1; j <= w.n; ++j) w.QRWork.a[i][j] = T.a[i][j];
  }
  w.SVDWantVectors = vectors;
  if (vectors) {
    SetIdentity(w.QRUnitary, w.m);
    SetIdentity(w.SVDRight, w.n);
  }
  return transposed;
}

}  // namespace

void SingularValues(Matrix& S, const Matrix& A) {
  S = values::EmptyMatrix;
  SvdWork w;
  LoadForSvd(w, A, false);
  if (ErrorFlag) return;
  Diagonalise(w);
  if (ErrorFlag) return;
  StoreSingular(S, w, SingularShape::Column);
}

void SingularValueDecomposition(Matrix& U, Matrix& S, Matrix& V, const Matrix& A) {
  U = values::EmptyMatrix;
  S = values::EmptyMatrix;
  V = values::EmptyMatrix;
  SvdWork w;
  const bool transposed = LoadForSvd(w, A, true);
  if (ErrorFlag) return;
  Diagonalise(w);
  if (ErrorFlag) return;

  const unsigned m = w.m, n = w.n;  // m >= n
  if (transposed) {  // A' = U1 B V1', so A = V1 B' U1'
    Store(U, w.SVDRight, n, n);
    StoreSingular(S, w, SingularShape::Transposed);
    Store(V, w.QRUnitary, m, m);
  } else {
    Store(U, w.QRUnitary, m, m);
    StoreSingular(S, w, SingularShape::Bidiagonal);
    Store(V, w.SVDRight, n, n);
  }
  if (ErrorFlag) {
    values::DisposeMatrix(U);
    values::DisposeMatrix(S);
    values::DisposeMatrix(V);
  }
}

}  // namespace numeric
