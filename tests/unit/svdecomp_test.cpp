// QR and singular value decomposition: the small cases with known answers,
// the output shapes, the errors, the user break, and scaled residuals on
// seeded random matrices.
#include "numeric/svdecomp.h"

#include <algorithm>

#include "dense_test_util.h"
#include "console/textstyl.h"
#include "env/qvdos.h"
#include "platform/screen.h"

using namespace densetest;

namespace {

// Runs the decompositions through a round trip: a Dense test matrix is converted to a Matrix,
// decomposed, converted back and multiplied out again. The helpers release every Matrix
// themselves, whether or not the call failed. After an error they return empty results, so a test
// has to check ErrorFlag before it indexes into them. Accuracy is judged by residuals scaled with
// size and machine precision, which lets one limit serve all shapes and magnitudes.
class SvdTest : public DenseTest {
 protected:
  struct QR {
    Dense Q, R;
  };
  static QR Factor(const Dense& D) {
    Matrix A = ToMatrix(D), Q, R;
    numeric::QRDecompose(Q, R, A);
    QR f;
    // The outputs are read only when no error is pending; the disposals below run either way.
    if (!control::ErrorFlag) {
      f.Q = FromMatrix(Q);
      f.R = FromMatrix(R);
    }
    values::DisposeMatrix(A);
    values::DisposeMatrix(Q);
    values::DisposeMatrix(R);
    return f;
  }
  // The values come back as a column, the largest first.
  static Dense Values(const Dense& D) {
    Matrix A = ToMatrix(D), S;
    numeric::SingularValues(S, A);
    Dense s = control::ErrorFlag ? Dense() : FromMatrix(S);
    values::DisposeMatrix(A);
    values::DisposeMatrix(S);
    return s;
  }
  struct USV {
    Dense U, S, V;
  };
  // The factors satisfy A = U S V*, so callers multiply by the adjoint of V to get A back.
  static USV Decompose(const Dense& D) {
    Matrix A = ToMatrix(D), U, S, V;
    numeric::SingularValueDecomposition(U, S, V, A);
    USV f;
    if (!control::ErrorFlag) {
      f.U = FromMatrix(U);
      f.S = FromMatrix(S);
      f.V = FromMatrix(V);
    }
    values::DisposeMatrix(A);
    values::DisposeMatrix(U);
    values::DisposeMatrix(S);
    values::DisposeMatrix(V);
    return f;
  }
  // ||A - X|| / (||A|| max(m, n) eps).
  static long double Relative(const Dense& A, const Dense& X) {
    // The floor of 1e-300 keeps a zero A from dividing by zero. For [3; 4] the norm is 5 and the
    // larger dimension 2, so a limit of 4 allows an error of 40 eps.
    return Norm(Sub(A, X)) / (std::max(Norm(A), 1e-300L) * std::max(A.rows, A.cols) * Eps);
  }
  // Checks the row-echelon form: each non-zero row starts right of the one
  // above, and zero rows come last.
  static bool RowEchelon(const Dense& R) {
    // A lead of 0 marks a zero row. Leads 1, 2 pass and leads 2, 2 fail. The comparison with zero
    // is exact, so rounding residue left below a pivot counts as a lead; the factorization has to
    // store true zeros there.
    int lastLead = 0;
    bool zeroSeen = false;
    for (int i = 1; i <= R.rows; ++i) {
      int lead = 0;
      for (int j = 1; j <= R.cols && !lead; ++j)
        if (R(i, j) != C(0)) lead = j;
      if (!lead) {
        zeroSeen = true;
        continue;
      }
      if (zeroSeen || lead <= lastLead) return false;
      lastLead = lead;
    }
    return true;
  }
};

TEST_F(SvdTest, QRKnownCases) {
  // A reflection takes [3; 4] to [-5; 0].
  QR f = Factor(Real(2, 1, {3, 4}));
  // The first column of Q is the input divided by -5, and -5 times (-0.6, -0.8) gives back (3, 4).
  EXPECT_LT(Norm(Sub(f.Q, Real(2, 2, {-0.6, -0.8, -0.8, 0.6}))), 1e-15L);
  EXPECT_LT(Norm(Sub(f.R, Real(2, 1, {-5, 0}))), 1e-14L);
  // Nothing to reflect: Q = I and R = A.
  f = Factor(Real(2, 2, {1, 2, 0, 0}));
  EXPECT_LT(Norm(Sub(f.Q, Identity(2))), 1e-15L);
  EXPECT_LT(Norm(Sub(f.R, Real(2, 2, {1, 2, 0, 0}))), 1e-15L);
  // A zero first column keeps the row: the first pivot lands in column 2.
  f = Factor(Real(2, 2, {0, 1, 0, 1}));
  EXPECT_EQ(f.R(1, 1), C(0));
  EXPECT_EQ(f.R(2, 1), C(0));
  // The second column [1; 1] has length 1.4142, and the pivot takes the sign opposite to its first
  // element.
  EXPECT_NEAR(double(f.R(1, 2).real()), -1.4142135623730951, 1e-15);
  EXPECT_LT(std::abs(f.R(2, 2)), 1e-15L);
  EXPECT_LT(Relative(Real(2, 2, {0, 1, 0, 1}), Mul(f.Q, f.R)), 4);
  // A complex pivot is made real first.
  Dense c(2, 2);
  c(1, 1) = C(0, 3);
  c(2, 1) = C(4, 0);
  c(1, 2) = C(1, 1);
  f = Factor(c);
  // The first column is [3i; 4] with length sqrt(9 + 16) = 5. Only the modulus is compared, which
  // leaves the sign open, but the imaginary part must be exactly zero.
  EXPECT_NEAR(double(std::abs(f.R(1, 1))), 5, 1e-14);
  EXPECT_EQ(f.R(1, 1).imag(), 0);
  EXPECT_LT(Relative(c, Mul(f.Q, f.R)), 4);
}

TEST_F(SvdTest, QRWithOneOutputIsQ) {
  // The generator has a fixed seed, so every run sees the same matrix.
  std::mt19937_64 g(3);
  Dense A = Random(g, 4, 3, false);
  QR f = Factor(A);
  Matrix M = ToMatrix(A), Q;
  numeric::QROnly(Q, M);
  ASSERT_FALSE(control::ErrorFlag);
  // Compared with the Q of the two-output call on the same matrix, so both entries must agree and
  // not merely each be unitary.
  EXPECT_LT(Norm(Sub(FromMatrix(Q), f.Q)), 1e-15L);
  values::DisposeMatrix(M);
  values::DisposeMatrix(Q);
}

// Random complex and real m-by-n matrices, 1..10 each way, some of them
// rank-deficient, and the zero matrix.
TEST_F(SvdTest, RandomQRIsUnitaryTimesEchelon) {
  std::mt19937_64 g(11);
  for (bool real : {false, true})
    for (int m = 1; m <= 10; ++m)
      for (int n = 1; n <= 10; ++n) {
        Dense A = Random(g, m, n, real);
        // For 4-by-5 the sum is 9, so column 1 becomes zero and column 5 a copy of column 2. With
        // one or two columns only the zero column is made.
        if ((m + n) % 3 == 0)  // a zero column and a repeated one
          for (int i = 1; i <= m; ++i) {
            A(i, 1) = 0;
            if (n > 2) A(i, n) = A(i, 2);
          }
        QR f = Factor(A);
        ASSERT_FALSE(control::ErrorFlag) << m << "x" << n;
        // Q is square of order m and R keeps the shape of A, also when there are more columns than
        // rows.
        ASSERT_EQ(f.Q.rows, m);
        ASSERT_EQ(f.Q.cols, m);
        ASSERT_EQ(f.R.rows, m);
        ASSERT_EQ(f.R.cols, n);
        EXPECT_LT(Relative(A, Mul(f.Q, f.R)), 4) << m << "x" << n;
        EXPECT_LT(Unitarity(f.Q), 4) << m << "x" << n;
        // The altered matrices matter most here: a dependent column must not produce a pivot out
        // of rounding noise.
        EXPECT_TRUE(RowEchelon(f.R)) << m << "x" << n;
      }
  QR z = Factor(Dense(3, 2));
  // With a bound this small Q has to be the identity itself: a zero matrix gives nothing to
  // reflect.
  EXPECT_LT(Norm(Sub(z.Q, Identity(3))), 1e-300L);
  EXPECT_EQ(Norm(z.R), 0);
}

TEST_F(SvdTest, SingularValuesKnownCases) {
  struct Case {
    const char* name;
    Dense A;
    std::vector<double> values;
  };
  // For A = [1 1; 0 1] the product A'A is [1 1; 1 2], with eigenvalues (3 + sqrt(5))/2 and (3 -
  // sqrt(5))/2. Their roots are phi and phi - 1.
  const double phi = 1.618033988749895;
  // The expected values descend whatever the order in the matrix, as the first case shows, and
  // their number is the smaller dimension: a 2-by-3 zero matrix has two zeros.
  const Case cases[] = {
      {"[3 0; 0 4]", Real(2, 2, {3, 0, 0, 4}), {4, 3}},
      {"[1 2 3]", Real(1, 3, {1, 2, 3}), {3.7416573867739413}},
      {"[1; 2; 3]", Real(3, 1, {1, 2, 3}), {3.7416573867739413}},
      {"[1 1; 0 1]", Real(2, 2, {1, 1, 0, 1}), {phi, phi - 1}},
      {"3-by-2", Real(3, 2, {1, 0, 0, 1, 0, 0}), {1, 1}},
      {"zeros(2, 3)", Dense(2, 3), {0, 0}},
      {"[-2]", Real(1, 1, {-2}), {2}},
  };
  for (const Case& c : cases) {
    Dense s = Values(c.A);
    ASSERT_FALSE(control::ErrorFlag) << c.name;
    ASSERT_EQ(s.rows, int(c.values.size())) << c.name;
    ASSERT_EQ(s.cols, 1) << c.name;
    for (int i = 1; i <= s.rows; ++i) {
      // The tolerance grows with the largest value: for [3 0; 0 4] it is 4e-16 times 5, or 2e-15.
      EXPECT_NEAR(double(s(i, 1).real()), c.values[std::size_t(i - 1)], 4e-16 * (1 + c.values[0])) << c.name << " " << i;
      EXPECT_EQ(s(i, 1).imag(), 0) << c.name;
    }
  }
}

TEST_F(SvdTest, DecompositionShapesAndTheGoldenRatio) {
  USV f = Decompose(Real(2, 2, {1, 1, 0, 1}));
  ASSERT_FALSE(control::ErrorFlag);
  EXPECT_NEAR(double(f.S(1, 1).real()), 1.618033988749895, 4e-16);
  EXPECT_NEAR(double(f.S(2, 2).real()), 0.6180339887498949, 4e-16);
  EXPECT_LE(std::abs(f.S(1, 2)), 2.7e-99L) << "the remainder is below anorm * Tiny";
  // Above the diagonal a negligible remainder may stay in S, but below it the element has to be
  // exactly zero.
  EXPECT_EQ(f.S(2, 1), C(0));
  EXPECT_LT(Relative(Real(2, 2, {1, 1, 0, 1}), Mul(Mul(f.U, f.S), Adjoint(f.V))), 4);

  struct Shape {
    int m, n;
  };
  std::mt19937_64 g(17);
  // Wide and tall matrices, down to a single row or column, get full square factors: 2-by-3 gives
  // U of order 2, V of order 3 and S of 2-by-3.
  for (Shape sh : {Shape{2, 3}, Shape{3, 2}, Shape{1, 4}, Shape{4, 1}}) {
    Dense A = Random(g, sh.m, sh.n, false);
    USV d = Decompose(A);
    ASSERT_FALSE(control::ErrorFlag);
    EXPECT_EQ(d.U.rows, sh.m);
    EXPECT_EQ(d.U.cols, sh.m);
    EXPECT_EQ(d.S.rows, sh.m);
    EXPECT_EQ(d.S.cols, sh.n);
    EXPECT_EQ(d.V.rows, sh.n);
    EXPECT_EQ(d.V.cols, sh.n);
    EXPECT_LT(Relative(A, Mul(Mul(d.U, d.S), Adjoint(d.V))), 4) << sh.m << "x" << sh.n;
  }
}

// Random complex and real matrices of every shape up to 10-by-10, with
// rank-deficient ones among them.
TEST_F(SvdTest, RandomSvdResidualsAndOrder) {
  std::mt19937_64 g(29);
  for (bool real : {false, true})
    for (int m = 1; m <= 10; ++m)
      for (int n = 1; n <= 10; ++n) {
        Dense A = Random(g, m, n, real);
        if ((m * n) % 4 == 1)  // rank one
          for (int i = 1; i <= m; ++i)
            for (int j = 1; j <= n; ++j) A(i, j) = A(i, 1) * A(1, j);
        USV f = Decompose(A);
        ASSERT_FALSE(control::ErrorFlag) << m << "x" << n;
        EXPECT_LT(Relative(A, Mul(Mul(f.U, f.S), Adjoint(f.V))), 4) << m << "x" << n;
        EXPECT_LT(Unitarity(f.U), 4) << m << "x" << n;
        EXPECT_LT(Unitarity(f.V), 4) << m << "x" << n;
        const int k = std::min(m, n);
        // The values-only call is run on the same matrix, so that its results can be held against
        // the diagonal of S.
        Dense s = Values(A);
        ASSERT_EQ(s.rows, k);
        long double squares = 0;
        for (int i = 1; i <= k; ++i) {
          // The sign belongs in U or V: a negative value on the diagonal would still multiply out
          // to A, so the residual alone would not show it.
          EXPECT_GE(f.S(i, i).real(), 0);
          if (i > 1) {
            EXPECT_GE(f.S(i - 1, i - 1).real(), f.S(i, i).real()) << "not descending";
          }
          EXPECT_LT(std::abs(s(i, 1) - f.S(i, i)), 1e-13L);
          // The squares of the singular values add up to the squared norm of A, so a value that
          // was lost or counted twice shows here.
          squares += std::norm(s(i, 1));
        }
        // The singular values carry the whole Frobenius norm.
        EXPECT_LT(std::abs(std::sqrt(squares) - Norm(A)), 64 * Eps * Norm(A)) << m << "x" << n;
      }
  Dense zero = Values(Dense(3, 3));
  ASSERT_EQ(zero.rows, 3);
  EXPECT_EQ(Norm(zero), 0);
}

TEST_F(SvdTest, SizeErrors) {
  Matrix Q, R, U, S, V;
  // One dimension of 11 is enough for error 12, be it the rows or the columns, while the random
  // tests go up to 10 each way. The empty matrix has an error of its own, 13.
  Matrix tall = ToMatrix(Dense(11, 2));
  Matrix wide = ToMatrix(Dense(2, 11));
  Matrix empty = values::EmptyMatrix;
  EXPECT_EXECUTION_ERROR(12, numeric::QRDecompose(Q, R, tall), &Q, &R);
  EXPECT_EXECUTION_ERROR(12, numeric::QROnly(Q, wide), &Q);
  EXPECT_EXECUTION_ERROR(12, numeric::SingularValues(S, tall), &S);
  EXPECT_EXECUTION_ERROR(12, numeric::SingularValueDecomposition(U, S, V, wide), &U, &S, &V);
  EXPECT_EXECUTION_ERROR(13, numeric::QRDecompose(Q, R, empty), &Q, &R);
  EXPECT_EXECUTION_ERROR(13, numeric::SingularValues(S, empty), &S);
  values::DisposeMatrix(tall);
  values::DisposeMatrix(wide);
}

// A singular value beyond the largest stored real cannot be returned: every
// shape of S (the column, the bidiagonal, and its transpose for a wide
// matrix) reports an overflow and leaves all outputs empty.
TEST_F(SvdTest, SingularValueBeyondStorage) {
  for (auto [rows, cols] : {std::pair{2, 2}, std::pair{3, 2}, std::pair{2, 3}}) {
    Dense D(rows, cols);
    for (C& z : D.v) z = C(1e308L);  // largest singular value sqrt(rows * cols) * 1e308
    Matrix A = ToMatrix(D), U, S, V;
    EXPECT_EXECUTION_ERROR(21, numeric::SingularValues(S, A), &S);
    EXPECT_EXECUTION_ERROR(21, numeric::SingularValueDecomposition(U, S, V, A), &U, &S, &V);
    values::DisposeMatrix(A);
  }
}

TEST_F(SvdTest, UserBreakEndsTheSweeps) {
  std::mt19937_64 g(23);
  Matrix A = ToMatrix(Random(g, 5, 4, false));
  Matrix U, S, V;
  // The break has to be marked before the call, as nothing else runs during the sweeps. It is
  // marked anew for the second call, which does not depend on the first mark outlasting its error.
  env::MarkUserBreak();
  EXPECT_EXECUTION_ERROR(92, numeric::SingularValues(S, A), &S);
  env::MarkUserBreak();
  EXPECT_EXECUTION_ERROR(92, numeric::SingularValueDecomposition(U, S, V, A), &U, &S, &V);
  values::DisposeMatrix(A);
}

}  // namespace

namespace {

// Negligibility is absolute (anorm * Tiny): the Hilbert matrices of order 9
// and 10 stall above that bound for the full count of sweeps. They then get
// as many sweeps more with a remainder below 2^-64 of its neighbours counted
// as negligible, and converge.
TEST_F(SvdTest, StalledRemaindersGetMoreSweeps) {
  // Element (i, j) is 1/(i + j - 1), so (2, 3) is 1/4. The division is done in long double to keep
  // rounding of the input out of the comparison.
  auto hilbert = [](int n) {
    Dense H(n, n);
    for (int i = 1; i <= n; ++i)
      for (int j = 1; j <= n; ++j) H(i, j) = 1.0L / (i + j - 1);
    return H;
  };
  struct Case { int n; double smallest; };
  // The smallest value falls by roughly a factor of 30 with each order. The absolute tolerance of
  // 1e-15 used below is still about one percent of the value for order 10.
  const Case cases[] = {{8, 1.1115390e-10}, {9, 3.4997e-12}, {10, 1.0930e-13}};
  for (const Case& c : cases) {
    Dense H = hilbert(c.n);
    Dense s = Values(H);
    ASSERT_FALSE(control::ErrorFlag) << c.n;
    if (c.n == 10) {
      EXPECT_NEAR(double(s(1, 1).real()), 1.7519196702651774, 1e-15);
    }
    EXPECT_NEAR(double(s(c.n, 1).real()), c.smallest, 1e-15) << c.n;
    USV f = Decompose(H);
    ASSERT_FALSE(control::ErrorFlag) << c.n;
    // The residual and the unitarity are checked as well, because treating larger remainders as
    // negligible must not cost accuracy in the factors.
    EXPECT_LT(Relative(H, Mul(Mul(f.U, f.S), Adjoint(f.V))), 4) << c.n;
    EXPECT_LT(Unitarity(f.U), 4) << c.n;
    EXPECT_LT(Unitarity(f.V), 4) << c.n;
  }
}

// The working format's range carries matrices far from 1 in scale; below
// about 3E-50 the elements would stay unreduced if the reflections tested
// their sums of squares against Tiny.
TEST_F(SvdTest, ExtremeScales) {
  std::mt19937_64 g(43);
  // Squares of such elements run from about 1e-180 to 1e600, and the upper end is far outside the
  // range of a double.
  for (long double scale : {1e-90L, 1e-60L, 1e60L, 1e150L, 1e300L}) {
    Dense A = Random(g, 6, 5, false);
    for (C& z : A.v) z *= scale;
    QR f = Factor(A);
    ASSERT_FALSE(control::ErrorFlag) << double(scale);
    // The residual is divided by the norm of A, so the same limit of 4 holds at every scale.
    EXPECT_LT(Relative(A, Mul(f.Q, f.R)), 4) << double(scale);
    EXPECT_LT(Unitarity(f.Q), 4) << double(scale);
    USV d = Decompose(A);
    ASSERT_FALSE(control::ErrorFlag) << double(scale);
    EXPECT_LT(Relative(A, Mul(Mul(d.U, d.S), Adjoint(d.V))), 4) << double(scale);
    EXPECT_LT(Unitarity(d.U), 4) << double(scale);
    EXPECT_LT(Unitarity(d.V), 4) << double(scale);
  }
}

}  // namespace

namespace {

TEST_F(SvdTest, KeyAnsweredYesBreaksTheSweeps) {
  std::mt19937_64 g(19);
  Matrix A = ToMatrix(Random(g, 7, 9, false)), U, S, V;
  // Both keys are queued before the call: the first interrupts the sweeps, the second answers the
  // question that follows.
  screen.QueueKey('x');
  screen.QueueKey('y');
  EXPECT_EXECUTION_ERROR(92, numeric::SingularValueDecomposition(U, S, V, A), &U, &S, &V);
  screen.QueueKey('x');
  screen.QueueKey('n');
  // After the answer no the sweeps carry on to the end, and the 7-by-9 matrix yields its seven
  // values.
  numeric::SingularValues(S, A);
  EXPECT_FALSE(control::ErrorFlag) << "a break answered no must not stop the sweeps";
  EXPECT_EQ(S.rows, 7);
  EXPECT_EQ(screen.starved, 0);
  values::DisposeMatrix(S);
  values::DisposeMatrix(A);
}

}  // namespace
