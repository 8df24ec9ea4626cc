// Accuracy of the system's own elementary functions against the host's
// long-double functions over dense sweeps of their ranges, and of the
// inverse as the residual A*INV(A) - I on seeded random complex matrices.
// Run under the program's arithmetic (toward-zero rounding).
#include <cmath>
#include <cstdio>
#include <random>
#include <string>

#include "control/qverrors.h"
#include "numeric/ludecomp.h"
#include "numeric/mathlibc.h"
#include "numeric/mathlibr.h"
#include "numeric/matrixmu.h"
#include "platform/arith.h"

namespace {

using namespace numeric;
using values::Complex;
using values::Matrix;

// Spacing of doubles just above 1. Dividing an error by it gives the "ulps" column, so a worst
// error of 4.44e-16 prints as 2.0.
constexpr long double Ulp = 2.220446049250313080847e-16L;  // 2^-52

// One line of the report. f and ref are evaluated at the same double argument, so their difference
// is the error of f.
struct Range {
  const char* name;
  double (*f)(double);
  long double (*ref)(long double);
  long double lo, hi;
  bool geometric;  // points spread evenly in magnitude, both signs
  bool absolute;   // absolute error (for reduced trigonometric arguments)
};

// Geometric sweeps also pass -x, so the reference takes the root of the modulus: for -4 it expects
// 2.
long double HostSqrt(long double x) { return std::sqrt(std::fabs(x)); }
long double HostExp(long double x) { return std::exp(x); }
long double HostLog(long double x) { return std::log(x); }
long double HostSin(long double x) { return std::sin(x); }
long double HostCos(long double x) { return std::cos(x); }
long double HostAtan(long double x) { return std::atan(x); }

// Takes points + 1 samples, so that both ends of the range are included, and keeps the worst
// error, the argument where it occurred and the mean.
void Sweep(const Range& r, long points) {
  long double worst = 0, sum = 0, at = 0;
  long n = 0;
  for (long i = 0; i <= points; i++) {
    long double t = (long double)i / points;
    // Geometric spacing multiplies by a constant ratio and therefore needs lo above zero: from
    // 1e-99 to 1e99, t = 0.5 lands at 1, while even spacing would leave the small magnitudes
    // almost unsampled.
    long double x = r.geometric ? r.lo * std::pow(r.hi / r.lo, t) : r.lo + (r.hi - r.lo) * t;
    // The second pass negates x. RealLog is left out because a negative argument has no real
    // logarithm.
    for (int sign = 0; sign < (r.geometric && r.f != RealLog ? 2 : 1); sign++) {
      // The sample is rounded to double before either function sees it, so this rounding is not
      // charged to f.
      double arg = double(sign ? -x : x);
      long double want = r.ref(arg);
      long double err = std::fabs((long double)r.f(arg) - want);
      if (!r.absolute) {
        // A relative error has no meaning at a zero of the reference, such as the arctangent at
        // the midpoint of [-1, 1]. The point enters neither the sum nor n.
        if (want == 0) continue;
        err /= std::fabs(want);
      }
      sum += err;
      n++;
      if (err > worst) worst = err, at = arg;
    }
  }
  // Printed under round-to-nearest, so that 1e-99 does not show as 9.999e-100.
  platform::WithNearestRounding([&] {
  char range[64];
  std::snprintf(range, sizeof range, "%s[%.4Lg, %.4Lg]%s", r.geometric ? "|x| in " : "x in ", r.lo, r.hi,
                r.absolute ? " abs" : "");
  std::printf("%-11s %-30s %9.2Le %7.1Lf %9.2Le  at %.17g\n", r.name, range, worst, worst / Ulp, sum / n, double(at));
  });
}

// The 1-norm: the largest column sum of element moduli, with indices from 1 as Elem takes them.
double Norm1(const Matrix& a) {
  double best = 0;
  for (int j = 1; j <= a.cols; j++) {
    double s = 0;
    for (int i = 1; i <= a.rows; i++) s += std::hypot(values::Elem(a, i, j).re, values::Elem(a, i, j).im);
    best = std::max(best, s);
  }
  return best;
}

// The fixed seed gives the same matrices on every run, so results can be compared between builds.
void InverseResiduals(int count) {
  std::mt19937 gen(12345);
  std::uniform_real_distribution<double> u(-1, 1);
  double worstAbs = 0, worstScaled = 0, sumScaled = 0;
  int failures = 0;
  for (int t = 0; t < count; t++) {
    Matrix a, x, ax;
    values::NewMatrix(a, 10, 10);
    for (int k = 0; k < 100; k++) a.elems[k] = Complex{u(gen), u(gen)};
    Inverse(x, a);
    // The flag is shared state. Left set, it would make the next matrix count as failed too. A
    // failed matrix adds nothing to the sums, which is why the mean divides by count - failures.
    if (control::ErrorFlag) {
      control::ErrorFlag = false;
      failures++;
      values::DisposeMatrix(a);
      continue;
    }
    MatProduct(ax, a, x);
    double maxAbs = 0;
    for (int i = 1; i <= 10; i++) {
      values::Elem(ax, i, i).re -= 1;
      for (int j = 1; j <= 10; j++)
        maxAbs = std::max(maxAbs, std::hypot(values::Elem(ax, i, j).re, values::Elem(ax, i, j).im));
    }
    // The 10 is the order n. With norms 10 and 5 the divisor is about 1.11e-13, so a residual norm
    // of 1.11e-14 scales to 0.1.
    double scaled = Norm1(ax) / (10 * Norm1(a) * Norm1(x) * double(Ulp));
    worstAbs = std::max(worstAbs, maxAbs);
    worstScaled = std::max(worstScaled, scaled);
    sumScaled += scaled;
    values::DisposeMatrix(a);
    values::DisposeMatrix(x);
    values::DisposeMatrix(ax);
  }
  std::printf("\nA*INV(A) - I over %d random 10x10 complex matrices (parts uniform in [-1, 1]):\n", count);
  std::printf("  largest element modulus %.2e\n", worstAbs);
  std::printf("  scaled residual ||AX - I||1 / (n ||A||1 ||X||1 eps): max %.3f, mean %.3f (eps = 2^-52)\n",
              worstScaled, sumScaled / (count - failures));
  if (failures) std::printf("  %d matrices reported an error\n", failures);
}

}  // namespace

int main(int argc, char** argv) {
  // Comes first, so that both Init calls and all measurements run under the arithmetic set here.
  platform::SetupArithmetic(false);
  InitMathLibR();
  InitMathLibC();
  long points = argc > 1 ? std::atol(argv[1]) : 1000000;
  std::printf("Largest error of the system's functions against the host's long-double functions\n");
  std::printf("(%ld points per range; relative unless marked abs; ulp = 2^-52)\n\n", points);
  std::printf("%-11s %-30s %9s %7s %9s\n", "function", "range", "max err", "ulps", "mean err");
  // Sine and cosine ranges that span several zeros are judged by absolute error, since dividing by
  // a reference close to zero would swamp the result. The longest covers 500 periods.
  const Range ranges[] = {
      {"RealSqrt", RealSqrt, HostSqrt, 1e-99L, 1e99L, true, false},
      {"RealSqrt", RealSqrt, HostSqrt, 0.25L, 4, false, false},
      {"RealExp", RealExp, HostExp, -227, 227, false, false},
      {"RealExp", RealExp, HostExp, -1, 1, false, false},
      {"RealLog", RealLog, HostLog, 1e-99L, 1e99L, true, false},
      {"RealLog", RealLog, HostLog, 0.5L, 2, false, false},
      {"RealSin", RealSin, HostSin, -1.5707963267948966L, 1.5707963267948966L, false, false},
      {"RealSin", RealSin, HostSin, 0, 6.2831853071795865L, false, true},
      {"RealSin", RealSin, HostSin, 0, 3141.5926535897932L, false, true},
      // Relative error of the cosine grows towards +-pi/2, where the stored
      // pi/2 of its argument shift dominates.
      {"RealCos", RealCos, HostCos, -1.5L, 1.5L, false, false},
      {"RealCos", RealCos, HostCos, 0, 6.2831853071795865L, false, true},
      {"RealCos", RealCos, HostCos, 0, 3141.5926535897932L, false, true},
      {"RealArcTan", RealArcTan, HostAtan, 1e-30L, 1e30L, true, false},
      {"RealArcTan", RealArcTan, HostAtan, -1, 1, false, false},
  };
  for (const Range& r : ranges) Sweep(r, points);
  InverseResiduals(1000);
  return 0;
}
