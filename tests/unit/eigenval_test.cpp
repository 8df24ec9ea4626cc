// Eigenvalues and eigenvectors: the small cases with known answers, the
// errors, the user break, and scaled residuals on seeded random matrices.
#include "numeric/eigenval.h"

#include <algorithm>
#include <string>

#include "dense_test_util.h"
#include "console/textstyl.h"
#include "env/qvdos.h"
#include "platform/screen.h"

using namespace densetest;

namespace {

class EigenTest : public DenseTest {
 protected:
  // The bound of the scaled residual on random matrices. The iteration
  // rounds its Hessenberg matrix to stored reals after every operation, and
  // the LR steps are not unitary: the residual reaches a few dozen units on
  // some of them (the small structured cases stay below 4).
  static constexpr long double RandomBound = 64;
  // Eigenvalues of D by EIG with one output.
  static std::vector<C> Values(const Dense& D) {
    Matrix A = ToMatrix(D), E;
    numeric::Eigenvalues(E, A);
    std::vector<C> r;
    if (!control::ErrorFlag) {
      EXPECT_EQ(E.rows, D.rows);
      EXPECT_EQ(E.cols, 1);
      Dense e = FromMatrix(E);
      r = e.v;
    }
    values::DisposeMatrix(A);
    values::DisposeMatrix(E);
    return r;
  }
  struct System {
    Dense V, D;
  };
  static System Vectors(const Dense& D) {
    Matrix A = ToMatrix(D), V, Dm;
    numeric::EigenSystem(V, Dm, A);
    System s;
    if (!control::ErrorFlag) {
      s.V = FromMatrix(V);
      s.D = FromMatrix(Dm);
    }
    values::DisposeMatrix(A);
    values::DisposeMatrix(V);
    values::DisposeMatrix(Dm);
    return s;
  }
  // The largest column residual ||A v - lambda v|| / (||A|| ||v|| n eps);
  // also checks that D is diagonal and that no column of V vanishes.
  static long double Residual(const Dense& A, const System& s) {
    const int n = A.rows;
    long double worst = 0;
    long double normA = std::max(Norm(A), 1.0L);
    for (int j = 1; j <= n; ++j) {
      for (int i = 1; i <= n; ++i)
        if (i != j) {
          EXPECT_EQ(s.D(i, j), C(0)) << "D is not diagonal at " << i << "," << j;
        }
      long double r = 0, vn = 0;
      for (int i = 1; i <= n; ++i) {
        C t = 0;
        for (int k = 1; k <= n; ++k) t += A(i, k) * s.V(k, j);
        r += std::norm(t - s.D(j, j) * s.V(i, j));
        vn += std::norm(s.V(i, j));
      }
      EXPECT_GT(vn, 0) << "eigenvector " << j << " is zero";
      if (vn > 0) worst = std::max(worst, std::sqrt(r / vn) / (normA * n * Eps));
    }
    return worst;
  }
  static bool SameSet(std::vector<C> a, std::vector<C> b, long double tol) {
    if (a.size() != b.size()) return false;
    for (const C& x : a) {
      auto it = std::min_element(b.begin(), b.end(), [&](C p, C q) { return std::abs(p - x) < std::abs(q - x); });
      if (std::abs(*it - x) > tol) return false;
      b.erase(it);
    }
    return true;
  }
};

TEST_F(EigenTest, KnownEigenvalues) {
  const C i(0, 1);
  struct Case {
    const char* name;
    Dense A;
    std::vector<C> values;
  };
  const Case cases[] = {
      {"[2]", Real(1, 1, {2}), {2}},
      {"diag(1, 2)", Real(2, 2, {1, 0, 0, 2}), {1, 2}},
      {"[0 1; -2 -3]", Real(2, 2, {0, 1, -2, -3}), {-1, -2}},
      {"[0 1; -1 0]", Real(2, 2, {0, 1, -1, 0}), {i, -i}},
      {"[2 1; 1 2]", Real(2, 2, {2, 1, 1, 2}), {1, 3}},
      {"companion of (x-1)(x-2)(x-3)", Real(3, 3, {6, -11, 6, 1, 0, 0, 0, 1, 0}), {1, 2, 3}},
      {"rank one [1 1; 1 1]", Real(2, 2, {1, 1, 1, 1}), {0, 2}},
      {"[1+2i]", Scalar(C(1, 2)), {C(1, 2)}},
  };
  for (const Case& c : cases) {
    std::vector<C> got = Values(c.A);
    EXPECT_FALSE(control::ErrorFlag) << c.name;
    EXPECT_TRUE(SameSet(got, c.values, 1e-14L)) << c.name;
    System s = Vectors(c.A);
    EXPECT_LT(Residual(c.A, s), 4) << c.name;
  }
}

TEST_F(EigenTest, OrderFoundAndDiagonalMatrices) {
  // A diagonal matrix needs no step: the values stand where they are, and
  // the vectors are the identity.
  std::vector<C> got = Values(Real(2, 2, {1, 0, 0, 2}));
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0], C(1));
  EXPECT_EQ(got[1], C(2));
  System s = Vectors(Real(2, 2, {1, 0, 0, 2}));
  EXPECT_LT(Norm(Sub(s.V, Identity(2))), 1e-15L);
  EXPECT_LT(Norm(Sub(s.D, Real(2, 2, {1, 0, 0, 2}))), 1e-15L);
  System one = Vectors(Real(1, 1, {2}));
  EXPECT_EQ(one.V(1, 1), C(1));
  EXPECT_EQ(one.D(1, 1), C(2));
}

TEST_F(EigenTest, VectorsAreNotNormalisedAndRealForRealSpectra) {
  // [2 1; 1 2]: A V = V D with real columns, not scaled to unit length.
  System s = Vectors(Real(2, 2, {2, 1, 1, 2}));
  bool someNotUnit = false;
  for (int j = 1; j <= 2; ++j) {
    long double len = std::sqrt(std::norm(s.V(1, j)) + std::norm(s.V(2, j)));
    someNotUnit = someNotUnit || std::abs(len - 1) > 1e-6L;
    for (int i = 1; i <= 2; ++i) EXPECT_EQ(s.V(i, j).imag(), 0) << i << "," << j;
  }
  EXPECT_TRUE(someNotUnit);
  // Symmetric matrices reach their real eigenvectors through complex shifts;
  // the clean-up turns each column back to (nearly) real.
  std::mt19937_64 g(7);
  for (int n = 2; n <= 10; ++n) {
    Dense A = Random(g, n, n, true);
    for (int i = 1; i <= n; ++i)
      for (int j = 1; j < i; ++j) A(i, j) = A(j, i);
    System s2 = Vectors(A);
    ASSERT_FALSE(control::ErrorFlag) << n;
    EXPECT_LT(Residual(A, s2), RandomBound) << n;
    for (int j = 1; j <= n; ++j) {
      long double im = 0, all = 0;
      for (int i = 1; i <= n; ++i) {
        im += s2.V(i, j).imag() * s2.V(i, j).imag();
        all += std::norm(s2.V(i, j));
      }
      EXPECT_LT(std::sqrt(im / all), 1e-9L) << "column " << j << " of order " << n << " is not real";
    }
  }
}

// Random complex and real matrices of orders 1..10, and singular ones.
TEST_F(EigenTest, RandomMatricesSatisfyAVEqualsVD) {
  std::mt19937_64 g(20261222);
  long double worst = 0;
  for (bool real : {false, true})
    for (int n = 1; n <= 10; ++n)
      for (int trial = 0; trial < 6; ++trial) {
        Dense A = Random(g, n, n, real);
        if (trial == 5 && n > 1)  // singular: last row a combination of the others
          for (int j = 1; j <= n; ++j) A(n, j) = A(1, j) * 0.5L - A(n - 1, j);
        System s = Vectors(A);
        ASSERT_FALSE(control::ErrorFlag) << "order " << n << " trial " << trial;
        long double r = Residual(A, s);
        worst = std::max(worst, r);
        EXPECT_LT(r, RandomBound) << "order " << n << " trial " << trial << (real ? " real" : " complex");
        // The eigenvalues by themselves are those of D, and add up to the trace.
        std::vector<C> e = Values(A);
        C trace = 0, sum = 0;
        for (int i = 1; i <= n; ++i) {
          trace += A(i, i);
          sum += e[std::size_t(i - 1)];
          EXPECT_LT(std::abs(e[std::size_t(i - 1)] - s.D(i, i)), 1e-12L);
        }
        EXPECT_LT(std::abs(sum - trace), 1e3L * n * Eps * std::max(Norm(A), 1.0L));
      }
  RecordProperty("worst_scaled_residual", std::to_string(double(worst)));
}

TEST_F(EigenTest, SizeAndShapeErrors) {
  Matrix E, V, D;
  Matrix wide = ToMatrix(Dense(2, 3));
  Matrix big = ToMatrix(Dense(11, 11));
  Matrix empty = values::EmptyMatrix;
  EXPECT_EXECUTION_ERROR(88, numeric::Eigenvalues(E, wide), &E);
  EXPECT_EXECUTION_ERROR(89, numeric::EigenSystem(V, D, wide), &V, &D);
  EXPECT_EXECUTION_ERROR(12, numeric::Eigenvalues(E, big), &E);
  EXPECT_EXECUTION_ERROR(12, numeric::EigenSystem(V, D, big), &V, &D);
  EXPECT_EXECUTION_ERROR(13, numeric::Eigenvalues(E, empty), &E);
  values::DisposeMatrix(wide);
  values::DisposeMatrix(big);
}

// Matrices with repeated eigenvalues: the back-substitution divides by
// MachineEpsilon times the norm at each level where two eigenvalues are
// equal, so that the eigenvectors of the Jordan block and of the unit
// triangular matrix grow like 1E17 per level and leave the band from order
// 7 on. Those columns are solved with scaling; the eigenvalues and the other
// columns are unaffected.
TEST_F(EigenTest, RepeatedEigenvaluesSucceed) {
  struct Case {
    std::string name;
    Dense A;
    bool triangular;  // the eigenvalues are the diagonal, exactly
    bool nilpotent = false;
  };
  std::vector<Case> cases;
  for (int n = 2; n <= 10; ++n) {
    const std::string order = " of order " + std::to_string(n);
    Dense jordan(n, n), unit(n, n), nilpotent(n, n);
    for (int i = 1; i <= n; ++i)
      for (int j = i; j <= n; ++j) {
        jordan(i, j) = i == j ? 2 : j == i + 1 ? 1 : 0;
        unit(i, j) = i == j ? 1 : -0.5;
        nilpotent(i, j) = i == j ? 0 : 1;
      }
    // Nilpotent matrices that are not triangular: the shift below the
    // diagonal, and u v' with u = 1..n and v' u = 0.
    Dense lower(n, n), rankOne(n, n);
    for (int i = 2; i <= n; ++i) lower(i, i - 1) = 1;
    for (int i = 1; i <= n; ++i)
      for (int j = 1; j <= n; ++j) rankOne(i, j) = i * (j == 1 ? -(n * (n + 1) / 2 - 1) : 1);
    cases.push_back({"Jordan block" + order, jordan, true});
    cases.push_back({"unit triangle with -0.5" + order, unit, true});
    cases.push_back({"strict upper triangle of ones" + order, nilpotent, true});
    cases.push_back({"shift below the diagonal" + order, lower, false, true});
    cases.push_back({"rank-one nilpotent" + order, rankOne, false, true});
    cases.push_back({"zeros" + order, Dense(n, n), true});
  }
  cases.push_back({"sparse integer example", Real(5, 5, {0, 0, 0, 0, 0, 1, 1, 2, 0, 0, 2, 0, 0, 0, 0, 2, -1, 0, 0, 0, 0, 0, 0, -1, 2}), false});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int n = c.A.rows;
    std::vector<C> values = Values(c.A);
    ASSERT_FALSE(control::ErrorFlag);
    System s = Vectors(c.A);
    ASSERT_FALSE(control::ErrorFlag);
    for (int i = 1; i <= n; ++i) {
      EXPECT_EQ(values[std::size_t(i - 1)], s.D(i, i)) << i;
      if (c.triangular) {
        EXPECT_EQ(values[std::size_t(i - 1)], c.A(i, i)) << i;
      } else if (c.nilpotent) {  // a defective eigenvalue moves by about the root of the rounding
        EXPECT_LT(std::abs(values[std::size_t(i - 1)]), std::sqrt(Eps) * Norm(c.A)) << i;
      }
    }
    EXPECT_LT(Residual(c.A, s), 4);
  }
  // The example's eigenvalues are 0 (three times), 1 and 2.
  std::vector<C> example = Values(cases.back().A);
  EXPECT_TRUE(SameSet(example, {0, 0, 0, 1, 2}, 1e-5L));
}

// The zero matrix has the unit vectors as eigenvectors; a column that stays
// inside the band keeps the plain back-substitution, bit for bit.
TEST_F(EigenTest, ZeroMatrixAndPlainColumns) {
  for (int n = 2; n <= 10; n += 8) {
    System s = Vectors(Dense(n, n));
    ASSERT_FALSE(control::ErrorFlag);
    EXPECT_EQ(Norm(Sub(s.V, Identity(n))), 0);
    EXPECT_EQ(Norm(s.D), 0);
  }
  // The Jordan block of order 7: the first component of column e is
  // (1 / (eps * norm))^(e - 1), formed one division at a time and stored,
  // with the norm 7 * 2 + 6 * 1; column 7 would reach 1E105 and is scaled,
  // so that its first component carries the vector.
  Dense J(7, 7);
  for (int i = 1; i <= 7; ++i) {
    J(i, i) = 2;
    if (i < 7) J(i, i + 1) = 1;
  }
  System s = Vectors(J);
  ASSERT_FALSE(control::ErrorFlag);
  const long double small = 20 * (long double)numeric::MachineEpsilon;
  double plain = 1;
  for (int e = 2; e <= 6; ++e) {
    plain = double((long double)plain / small);
    EXPECT_EQ(s.V(1, e), C(plain)) << "column " << e;
    EXPECT_EQ(s.V(e, e), C(1)) << "column " << e;
  }
  EXPECT_GE(std::abs(s.V(1, 7)), 1);
  EXPECT_LT(std::abs(s.V(2, 7)), 1e-17L);
  for (int i = 3; i <= 7; ++i) EXPECT_LT(std::abs(s.V(i, 7)), 1e-34L) << i;
}

// The Hessenberg matrix is held in stored reals: this sparse integer
// matrix converges at once so, and runs into the iteration limit when it is
// held in the working format.
TEST_F(EigenTest, StoredHessenbergConvergesWhereTheWorkingFormatStalls) {
  Matrix A = ToMatrix(Real(5, 5, {0, 0, 0, 0, 0, 1, 1, 2, 0, 0, 2, 0, 0, 0, 0, 2, -1, 0, 0, 0, 0, 0, 0, -1, 2}));
  Matrix E, unused;
  numeric::EigenCompute(false, E, unused, A, numeric::EigenStorage::Stored);
  EXPECT_FALSE(control::ErrorFlag);
  EXPECT_EQ(E.rows, 5);
  values::DisposeMatrix(E);
  EXPECT_EXECUTION_ERROR(86, numeric::EigenCompute(false, E, unused, A, numeric::EigenStorage::Working), &E);
  values::DisposeMatrix(A);
}

TEST_F(EigenTest, UserBreakEndsTheIteration) {
  std::mt19937_64 g(5);
  Matrix A = ToMatrix(Random(g, 6, 6, false));
  Matrix E, V, D;
  env::MarkUserBreak();
  EXPECT_EXECUTION_ERROR(87, numeric::Eigenvalues(E, A), &E);
  env::MarkUserBreak();
  EXPECT_EXECUTION_ERROR(87, numeric::EigenSystem(V, D, A), &V, &D);
  // Without a break the same matrix succeeds.
  numeric::Eigenvalues(E, A);
  EXPECT_FALSE(control::ErrorFlag);
  values::DisposeMatrix(E);
  values::DisposeMatrix(A);
}

}  // namespace

namespace {

// The errors the iteration itself can reach, on matrices that reach them.
TEST_F(EigenTest, IterationLimitAndRangeGuards) {
  // A cyclic permutation of order 7: every eigenvalue has modulus 1 and the
  // LR steps with their exceptional shifts do not split it within 30.
  Dense cycle(7, 7);
  for (int i = 1; i <= 7; ++i) cycle(i, i % 7 + 1) = 1;
  std::mt19937_64 g(41);
  Dense large = Random(g, 4, 4, false), small = Random(g, 4, 4, false);
  for (C& z : large.v) z *= 1e60L;  // the shift's product passes Huge
  for (C& z : small.v) z *= 1e-99L;  // the multipliers' divisors fall below Tiny
  struct Case {
    const char* name;
    const Dense& A;
    int code;
  };
  for (const Case& c : {Case{"cycle of 7", cycle, 86}, Case{"scale 1e60", large, 21}, Case{"scale 1e-99", small, 22}}) {
    Matrix A = ToMatrix(c.A), E, V, D;
    EXPECT_EXECUTION_ERROR(c.code, numeric::Eigenvalues(E, A), &E);
    EXPECT_EXECUTION_ERROR(c.code, numeric::EigenSystem(V, D, A), &V, &D);
    values::DisposeMatrix(A);
  }
  // A cycle of 6 still converges, to the sixth roots of unity.
  Dense cycle6(6, 6);
  for (int i = 1; i <= 6; ++i) cycle6(i, i % 6 + 1) = 1;
  std::vector<C> roots;
  for (int k = 0; k < 6; ++k) roots.push_back(std::polar(1.0L, k * 3.14159265358979323846L / 3));
  EXPECT_TRUE(SameSet(Values(cycle6), roots, 1e-14L));
}

}  // namespace

namespace {

// Elements near the largest stored real: the reduction forms a difference
// beyond storage, which is the overflow error, with one output and with two.
TEST_F(EigenTest, ReductionBeyondStorageIsOverflow) {
  Dense D(4, 4);
  const long double rows[4][4] = {{1, 2, 3, 1.5e308L}, {4, 5, 6, -1.5e308L}, {7, 8, 9, 1e308L}, {1, 3, 5, 7}};
  for (int i = 1; i <= 4; ++i)
    for (int j = 1; j <= 4; ++j) D(i, j) = rows[i - 1][j - 1];
  Matrix A = ToMatrix(D), E, V, Dm;
  EXPECT_EXECUTION_ERROR(21, numeric::Eigenvalues(E, A), &E);
  EXPECT_EXECUTION_ERROR(21, numeric::EigenSystem(V, Dm, A), &V, &Dm);
  values::DisposeMatrix(A);
}

// A key pressed during the iteration leads to the question "Abort"; 'Y'
// ends the computation with the break error, 'N' lets it go on.
TEST_F(EigenTest, KeyAnsweredYesBreaksTheIteration) {
  std::mt19937_64 g(13);
  Matrix A = ToMatrix(Random(g, 8, 8, false)), E, V, D;
  screen.QueueKey(' ');
  screen.QueueKey('Y');
  EXPECT_EXECUTION_ERROR(87, numeric::EigenSystem(V, D, A), &V, &D);
  screen.QueueKey(' ');
  screen.QueueKey('N');
  numeric::Eigenvalues(E, A);
  EXPECT_FALSE(control::ErrorFlag) << "a break answered no must not stop the iteration";
  EXPECT_EQ(E.rows, 8);
  EXPECT_EQ(screen.starved, 0);
  values::DisposeMatrix(E);
  values::DisposeMatrix(A);
}

}  // namespace
