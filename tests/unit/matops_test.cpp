// The elementwise operators and functions, the constants and the dispatch
// of the other call kinds to the modules that implement them.
#include "exec/matops.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <random>

#include "control/errors.h"
#include "exec/builtin_table.h"
#include "value_fixture.h"

namespace {

using qvtest::Imags;
using qvtest::Real;
using qvtest::Reals;
using qvtest::Scalar;
using values::Matrix;

// Codes within their call kinds, as the built-in table gives them.
enum { ABS = 0, CONJ = 4, IMAG = 8, REAL = 10, SIGN = 12, SQRT = 14, NEG = 16, UMNS = 17 };
// A code means something only together with its call kind: 0 is ABS when handed to ApplyUnary and
// ADD when handed to ApplyBinary, so the two lists may share numbers.
enum { ADD = 0, SUB = 1, EMUL = 2, ELDV = 3, ERDV = 4, ATAN2 = 5, EQU = 6, GTR = 7, GEQ = 8, NEQ = 9,
       LEQ = 10, LES = 11, AND = 12, OR = 13 };

class MatopsTest : public qvtest::ValueTest {
 protected:
  // Runs after each test, whichever matrices it used, so DisposeMatrix has to accept one that is
  // still empty or that the test has already disposed of.
  void TearDown() override {
    for (Matrix* m : {&A, &B, &C, &R, &R2}) values::DisposeMatrix(*m);
    ValueTest::TearDown();
  }
  // A 1-by-n complex row from (re, im) pairs.
  static Matrix Row(std::initializer_list<values::Complex> z) {
    // The elements are allocated here and pass to the caller, who disposes of them; tests store
    // the result in a fixture matrix so that TearDown does it.
    Matrix M = values::EmptyMatrix;
    values::NewMatrix(M, 1, static_cast<unsigned>(z.size()));
    int k = 0;
    for (const values::Complex& c : z) M.elems[k++] = c;
    return M;
  }
  Matrix A = values::EmptyMatrix, B = values::EmptyMatrix, C = values::EmptyMatrix;
  Matrix R = values::EmptyMatrix, R2 = values::EmptyMatrix;
};

TEST_F(MatopsTest, AddAndSubtractBothParts) {
  A = Row({{1, 2}, {3, -1}});
  B = Row({{3, 1}, {4, 1}});
  // The result replaces the left operand. The subtraction below therefore starts from the sum and
  // must lead back to the first row: (4+3i) - (3+i) = 1+2i.
  exec::ApplyBinary(ADD, A, B);
  EXPECT_EQ(Reals(A), (std::vector<double>{4, 7}));
  EXPECT_EQ(Imags(A), (std::vector<double>{3, 0}));
  exec::ApplyBinary(SUB, A, B);
  EXPECT_EQ(Reals(A), (std::vector<double>{1, 3}));
  EXPECT_EQ(Imags(A), (std::vector<double>{2, -1}));
}

// 2 + [1 2] is an error: a scalar is not expanded, and nothing is computed.
TEST_F(MatopsTest, UnequalSizesAreRefusedWithoutExpansion) {
  A = Scalar(2);
  B = Real(1, 2, {1, 2});
  exec::ApplyBinary(ADD, A, B);
  EXPECT_TRUE(Reported(11));
  EXPECT_EQ(Reals(A), (std::vector<double>{2}));
}

// Sums that grow past the largest double stay at it instead of trapping.
TEST_F(MatopsTest, SumsBeyondTheDoubleRangeDoNotOverflow) {
  // Each part doubles to twice DBL_MAX in magnitude, with opposite signs, so both ends of the
  // range are met in one element. Unlike an overflowing product, this raises no error.
  A = Row({{DBL_MAX, -DBL_MAX}});
  B = Row({{DBL_MAX, -DBL_MAX}});
  exec::ApplyBinary(ADD, A, B);
  EXPECT_FALSE(control::ErrorFlag);
  EXPECT_EQ(A.elems[0].re, DBL_MAX);
  EXPECT_EQ(A.elems[0].im, -DBL_MAX);
}

TEST_F(MatopsTest, ComparisonRules) {
  struct Case { int code; values::Complex a, b; double want; const char* what; } cases[] = {
      {EQU, {1, 2}, {1, 3}, 0, "(1+2i) == (1+3i): both parts"},
      {EQU, {1, 2}, {1, 2}, 1, "equal complex numbers"},
      {NEQ, {1, 2}, {1, 3}, 1, "~= sees the imaginary part"},
      {NEQ, {1, 0}, {1, 0}, 0, "~= of equal numbers"},
      {GTR, {1, 2}, {0, 5}, 1, "(1+2i) > (0+5i): real parts"},
      {GEQ, {1, 9}, {1, 0}, 1, ">= ignores imaginary parts"},
      {LEQ, {2, 0}, {1, 0}, 0, "<="},
      {LES, {1, 0}, {1, 7}, 0, "< of equal real parts"},
      {AND, {0, 1}, {1, 0}, 0, "& looks at real parts only"},
      {AND, {2, 0}, {-1, 0}, 1, "& of two non-zero reals"},
      {OR, {0, 1}, {0, 1}, 0, "| looks at real parts only"},
      {OR, {0, 0}, {3, 0}, 1, "| with one non-zero"},
  };
  for (const Case& c : cases) {
    A = Row({c.a});
    B = Row({c.b});
    exec::ApplyBinary(c.code, A, B);
    EXPECT_EQ(A.elems[0].re, c.want) << c.what;
    EXPECT_EQ(A.elems[0].im, 0.0) << c.what;
    // Row allocates new elements on each pass, so the old ones must go first or they would be lost
    // when A and B are assigned again.
    values::DisposeMatrix(A);
    values::DisposeMatrix(B);
  }
  // Two elements with different outcomes show that a comparison yields one 0 or 1 per element, not
  // a single verdict for the whole matrix.
  A = Real(1, 2, {1, 2});
  B = Real(1, 2, {1, 3});
  exec::ApplyBinary(EQU, A, B);
  EXPECT_EQ(Reals(A), (std::vector<double>{1, 0}));
}

TEST_F(MatopsTest, UnaryRules) {
  struct Case { int code; values::Complex z, want; const char* what; } cases[] = {
      {NEG, {0, 2}, {1, 0}, "~ of 0 + 2i: only the real part counts"},
      {NEG, {2, 0}, {0, 0}, "~ of 2"},
      {UMNS, {1, -2}, {-1, 2}, "unary minus negates both parts"},
      {CONJ, {3, 4}, {3, -4}, "CONJ"},
      {IMAG, {3, 4}, {4, 0}, "IMAG"},
      {REAL, {3, 4}, {3, 0}, "REAL"},
      {ABS, {3, 4}, {5, 0}, "ABS is the modulus"},
      {SIGN, {-2, 5}, {-1, 0}, "SIGN of the real part"},
      {SIGN, {0, 5}, {0, 0}, "SIGN of zero"},
  };
  for (const Case& c : cases) {
    A = Row({c.z});
    exec::ApplyUnary(c.code, A);
    // Only the real part is given a tolerance, for the modulus; the imaginary part must be exact,
    // so a real result may not carry a rounding remnant there.
    EXPECT_NEAR(A.elems[0].re, c.want.re, 1e-15) << c.what;
    EXPECT_EQ(A.elems[0].im, c.want.im) << c.what;
    values::DisposeMatrix(A);
  }
  // An operand without elements is accepted and keeps its shape: 0 by 3 still has three columns
  // after the operation.
  values::NewMatrix(A, 0, 3);
  exec::ApplyUnary(UMNS, A);
  EXPECT_EQ(A.cols, 3);
}

TEST_F(MatopsTest, ArcTangentTakesTheOrdinateFirst) {
  A = Scalar(1);
  B = Scalar(1);
  exec::ApplyBinary(ATAN2, A, B);
  EXPECT_NEAR(A.elems[0].re, 0.7853981633974483, 1e-15);
  values::DisposeMatrix(A);
  values::DisposeMatrix(B);
  // Equal operands cannot reveal a swapped order, these can: ordinate 1 and abscissa -1 give
  // 3pi/4, while the reverse would give -pi/4.
  A = Scalar(1);
  B = Scalar(-1);
  exec::ApplyBinary(ATAN2, A, B);
  EXPECT_NEAR(A.elems[0].re, 3 * 0.7853981633974483, 1e-15);
}

// ./ divides the first operand by the second, the left division the other
// way round; a failing element stops the operation with the elements
// before it already replaced.
TEST_F(MatopsTest, DivisionsAndTheirFirstError) {
  A = Real(1, 2, {6, 1});
  B = Real(1, 2, {3, 4});
  exec::ApplyBinary(ERDV, A, B);
  EXPECT_EQ(Reals(A), (std::vector<double>{2, 0.25}));
  // A now holds the quotients 2 and 0.25, and the left division puts B on top: 3 / 2 = 1.5 and 4 /
  // 0.25 = 16.
  exec::ApplyBinary(ELDV, A, B);
  EXPECT_EQ(Reals(A), (std::vector<double>{1.5, 16}));
  values::DisposeMatrix(A);
  values::DisposeMatrix(B);
  A = Real(1, 3, {1, 2, 3});
  B = Real(1, 3, {2, 0, 1});
  exec::ApplyBinary(ERDV, A, B);
  EXPECT_TRUE(Reported(22));
  EXPECT_EQ(A.elems[0].re, 0.5);
  EXPECT_EQ(A.elems[2].re, 3);
}

TEST_F(MatopsTest, ElementwiseFunctionsStopAtTheFirstError) {
  // A negative argument is no error for the root: -4 gives 2i, and the loop goes on to 9.
  A = Real(1, 3, {4, -4, 9});
  exec::ApplyUnary(SQRT, A);
  EXPECT_EQ(Reals(A), (std::vector<double>{2, 0, 3}));
  EXPECT_EQ(Imags(A), (std::vector<double>{0, 2, 0}));
  values::DisposeMatrix(A);
  // The first element becomes log 1 = 0 and the second reports the error. The last would also turn
  // into 0 if it were computed, so finding 1 there proves the early stop.
  A = Real(1, 3, {1, 0, 1});
  exec::ApplyUnary(9 /* LOG */, A);
  EXPECT_TRUE(Reported(25));
  EXPECT_EQ(A.elems[0].re, 0);
  EXPECT_EQ(A.elems[2].re, 1);  // not reached
}

TEST_F(MatopsTest, ConstantsAreTheFormatNumbersAndPi) {
  // The values are compared exactly. 3.1415926535897927 and -13.049999999999999 are each one step
  // away from the doubles nearest pi and -13.05, so tidying these literals would make the test
  // fail.
  struct Case { int code; double want; } cases[] = {
      {0, 3.1415926535897927}, {1, 8.03}, {2, -13.049999999999999}, {3, 22.15}, {4, -22.15}};
  for (const Case& c : cases) {
    exec::BuiltinConstant(c.code, R);
    // Has to be an ASSERT: with no element in R, the next line would read outside the matrix.
    ASSERT_EQ(values::Count(R), 1);
    EXPECT_EQ(R.elems[0].re, c.want);
    values::DisposeMatrix(R);
  }
}

// The dispatch reaches the construction operations and leaves the inputs
// untouched.
TEST_F(MatopsTest, DispatchOfTheStructuralBuiltins) {
  A = Real(2, 2, {1, 2, 3, 4});
  exec::Fn1To1(3 /* DIAG */, A, R);
  EXPECT_EQ(Reals(R), (std::vector<double>{1, 4}));
  values::DisposeMatrix(R);
  exec::Fn1To1(16 /* SIZE */, A, R);
  EXPECT_EQ(Reals(R), (std::vector<double>{2, 2}));
  values::DisposeMatrix(R);
  // Transposing exchanges the two off-diagonal elements and leaves 1 and 4 in place, so the
  // expected list is the same whether elements are stored by rows or by columns.
  exec::Fn1To1(19 /* TRPO */, A, R);
  EXPECT_EQ(Reals(R), (std::vector<double>{1, 3, 2, 4}));
  values::DisposeMatrix(R);
  exec::Fn1To2(5 /* SIZ2 */, A, R, R2);
  EXPECT_EQ(Reals(R), (std::vector<double>{2}));
  EXPECT_EQ(Reals(R2), (std::vector<double>{2}));
  values::DisposeMatrix(R);
  values::DisposeMatrix(R2);
  EXPECT_EQ(Reals(A), (std::vector<double>{1, 2, 3, 4}));

  B = Scalar(2);
  C = Scalar(3);
  // The two scalars are the dimensions: 2 by 3 makes six zeros.
  exec::Fn2To1(2 /* ZEROS */, B, C, R);
  EXPECT_EQ(Reals(R), std::vector<double>(6, 0.0));
  values::DisposeMatrix(R);
  exec::Fn2To1(8 /* COLC */, B, C, R);
  EXPECT_EQ(Reals(R), (std::vector<double>{2, 3}));
  values::DisposeMatrix(R);
  exec::Fn2To1(9 /* ROWC */, B, C, R);
  EXPECT_EQ(R.rows, 2);
  values::DisposeMatrix(R);
  exec::Fn2To1(10 /* RAN2 */, B, C, R);
  EXPECT_EQ(Reals(R), (std::vector<double>{2, 3}));
  values::DisposeMatrix(R);
  values::DisposeMatrix(A);
  // A becomes the step, passed between start and end. A step of 0.5 is exact in binary, which
  // allows the exact comparison of 2, 2.5 and 3.
  A = Scalar(0.5);
  exec::Fn3To1(0 /* RAN3 */, B, A, C, R);  // 2:0.5:3
  EXPECT_EQ(Reals(R), (std::vector<double>{2, 2.5, 3}));
}

TEST_F(MatopsTest, RandomNumbersLieInTheUnitInterval) {
  B = Scalar(2);
  C = Scalar(3);
  exec::Fn2To1(1 /* RAND */, B, C, R);
  ASSERT_EQ(values::Count(R), 6);
  for (int k = 0; k < 6; ++k) {
    EXPECT_GE(R.elems[k].re, 0.0);
    EXPECT_LT(R.elems[k].re, 1.0);
    EXPECT_EQ(R.elems[k].im, 0.0);
  }
}

}  // namespace

namespace {

// Every entry of the built-in table reaches an operation of its kind: no
// dispatch falls through to the internal-failure report. (PAUSE waits for
// a key and PLOT writes into the transcript: they are left out here.)
TEST_F(MatopsTest, EveryTableEntryHasItsOperation) {
  // The table has to be filled before the loop reads it; its entries are numbered from 1 up to and
  // including BuiltinCount.
  exec::InitBuiltinTable();
  const int bombs = control::BombCount();
  for (int index = 1; index <= exec::BuiltinCount; ++index) {
    const exec::BuiltinEntry& e = exec::BuiltinTable[index];
    // An ordinary error on the operand 0.5 is acceptable here and must not carry over to the next
    // entry; only the bomb count decides the test.
    control::ErrorFlag = false;
    Matrix X = Scalar(0.5), Y = Scalar(0.5), Z = Scalar(0.5);
    // These hide the fixture's R2 and are released at the end of each pass, together with the
    // operands.
    Matrix R1 = values::EmptyMatrix, R2 = values::EmptyMatrix, R3 = values::EmptyMatrix;
    switch (e.kind) {
      case exec::kind::UNOP: exec::ApplyUnary(e.code, X); break;
      case exec::kind::BINOP: exec::ApplyBinary(e.code, X, Y); break;
      case exec::kind::FN0TO1: exec::BuiltinConstant(e.code, R1); break;
      case exec::kind::FN1TO1: exec::Fn1To1(e.code, X, R1); break;
      case exec::kind::FN1TO2: exec::Fn1To2(e.code, X, R1, R2); break;
      case exec::kind::FN1TO3: exec::Fn1To3(e.code, X, R1, R2, R3); break;
      case exec::kind::FN2TO1: exec::Fn2To1(e.code, X, Y, R1); break;
      case exec::kind::FN3TO1: exec::Fn3To1(e.code, X, Y, Z, R1); break;
      case exec::kind::FN0TO0:
      case exec::kind::FN1TO0:
      case exec::kind::FN2TO0: break;
      default: ADD_FAILURE() << e.name << " has kind " << int(e.kind); break;
    }
    // The starting count is never refreshed, so one bomb makes the entries after it fail as well;
    // look at the first name reported.
    EXPECT_EQ(control::BombCount(), bombs) << e.name;
    for (Matrix* m : {&X, &Y, &Z, &R1, &R2, &R3}) values::DisposeMatrix(*m);
  }
}

}  // namespace

namespace {

// The scalar product of the interpreter gives CMul's bits, zero signs and
// errors for every pair of factors: real ones of every size (where it does
// the work itself) and the others (which it hands to CMul).
class ScalarProduct : public qvtest::ValueTest {};

TEST_F(ScalarProduct, GivesTheBitsAndErrorsOfCMul) {
  auto same = [](values::Complex a, values::Complex b) {
    // Both results start from the same 7+7i, so a routine that leaves its result unwritten is
    // noticed unless the other does the same.
    values::Complex want{7, 7}, got{7, 7};
    control::ErrorFlag = false;
    numeric::CMul(want, a, b);
    const bool wantError = control::ErrorFlag;
    control::ErrorFlag = false;
    exec::ScalarProduct(got, a, b);
    const bool gotError = control::ErrorFlag;
    control::ErrorFlag = false;
    // The bytes are compared because == would take -0.0 and 0.0 for equal.
    return wantError == gotError && std::memcmp(&want, &got, sizeof want) == 0;
  };
  // Pairs of these fall around the limits of the range: 1e-49 times 1e-50 is 1e-99, while 1e-50
  // squared is 1e-100, a size the library flushes to zero. At the other end 1e49 times 1e50 is
  // 1e99, and 1e50 squared is 1e100.
  const double factors[] = {0.0, -0.0, 1.0, -1.0, 2.0, 0.1, -3.7, 1e-50, 1e-49, 1e-60, 1e-99, 1e-100,
                            1e49, 1e50, 1e60, 1e99, 1e149, 1e150, 1e151, -1e200, DBL_MAX, DBL_MIN,
                            1.0000000000000002, 0.9999999999999999, 3.141592653589793};
  for (double x : factors)
    for (double y : factors)
      for (double xi : {0.0, -0.0, 1e-300, 2.0})
        for (double yi : {0.0, -0.0, 0.5}) {
          EXPECT_TRUE(same({x, xi}, {y, yi})) << x << " " << xi << " times " << y << " " << yi;
          // Most factors are positive, so the negated second factor adds the missing sign
          // combinations, zeros included.
          EXPECT_TRUE(same({x, xi}, {-y, yi})) << x << " " << xi << " times " << -y << " " << yi;
        }
  // A fixed seed repeats the same pairs on every run with the same standard library, so a failure
  // can be reproduced.
  std::mt19937_64 random(14);
  std::uniform_real_distribution<double> mantissa(-10.0, 10.0);
  // Products stay below about 100 * 2^260, near 2e80, well inside the upper limit; this loop is
  // about the rounding of ordinary products, the table above about the limits.
  std::uniform_int_distribution<int> exponent(-130, 130);
  // Mismatches are counted rather than reported singly, which keeps a broken routine from printing
  // up to 200000 messages.
  int differ = 0;
  for (int k = 0; k < 200000; ++k) {
    const double x = std::ldexp(mantissa(random), exponent(random));
    const double y = std::ldexp(mantissa(random), exponent(random));
    // Every third pair has a negative zero as imaginary part, which still counts as a real factor
    // but can change the sign of a zero in the result.
    if (!same({x, 0.0}, {y, k % 3 == 0 ? -0.0 : 0.0})) ++differ;
  }
  EXPECT_EQ(differ, 0);
}

}  // namespace
