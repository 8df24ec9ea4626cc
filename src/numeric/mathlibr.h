// MATHLIBR: the real scalar library of the system.
//
// Square root, exponential, logarithm, sine, cosine and arc tangents are
// computed here from argument reductions by exponent splitting and rational
// approximations; no host math library is used. Also here: truncation of
// reals of any size, powers of ten, the sign function, the random-number
// generator and the machine epsilon measured at start-up.
//
// Arguments and results are stored reals (double); each routine works in
// long double inside. The real routines report no errors: out-of-range
// arguments give fixed values (1.0E198, -1.0E198, 0, 1.0E307, 1.0E-307).
// Owns MachineEpsilon, RandomSeed and TruncTable.
#pragma once

namespace numeric {

// pi as used by the library and returned by the PI built-in.
constexpr double Pi = 3.1415926535897927;

// 2^-63 after InitMathLibR: the step of the 64-bit working mantissa at 1.
// The eigenvalue sweeps use it in their convergence tests.
extern double MachineEpsilon;
// Generator state; a real in [0, 32767) after the first step.
extern double RandomSeed;
// Powers of 10000 that split a real into pieces of four digits for
// RealTrunc: [0] = -1 (a sentinel below every magnitude), [k] = 10000^k.
constexpr int TruncTableSize = 20;  // 10000^20 = 1.0E80, below Huge / 10000
extern double TruncTable[TruncTableSize + 1];
extern unsigned TruncTableTop;  // 20 after InitMathLibR

// Measures MachineEpsilon, fills TruncTable and seeds RandomSeed from the
// seconds and hundredths of the time of day. Runs once at start-up.
void InitMathLibR();

double CardinalToReal(unsigned n);

// Next pseudo-random real in [0, 1); advances RandomSeed.
double NextRandom();

// Integer part of x, toward zero; exact for every magnitude. Values of
// 1.0E80 and above are returned unchanged.
double RealTrunc(double x);
// 10^n; n > 307 gives 1.0E307, n < -307 gives 1.0E-307.
double PowerOfTen(int n);
// 1 for x > 0, -1 for x < 0, else 0.
double RealSign(double x);

// sqrt(|x|): the root that the Newton steps of RealSqrtByNewton give. Most
// roots are taken from the hardware square root, after a rounding test that
// proves the steps would give the same double (see the source).
double RealSqrt(double x);
// sqrt(|x|) by the design's steps alone: the rational start and Newton steps
// in the working format. For the programs that check the rounding test.
double RealSqrtByNewton(double x);
// r[k] := RealSqrt(x[k]) for k < count, bit for bit. The Newton steps of the
// roots run side by side, so that their divisions overlap instead of waiting
// on each other. REQUIRES: count <= RealSqrtBatch; r may be x.
constexpr unsigned RealSqrtBatch = 100;  // a 10-by-10 matrix at once
void RealSqrtMany(const double* x, double* r, unsigned count);
// x[k] := RealSqrt(x[k]) for k < count, as RealSqrtMany, for a caller whose
// list is written only up to count.
void RealSqrtInPlace(double* x, unsigned count);
// e^x; x > 370 gives 1.0E198, x < -370 gives 0.
double RealExp(double x);
// ln x; x <= 0 gives -1.0E198 (callers never pass such values).
double RealLog(double x);
double RealSin(double x);
double RealCos(double x);
// arctan x in [-pi/2, pi/2].
double RealArcTan(double x);
// The angle of the point (x, y), in (-pi, pi]; +-pi/2 when |x| < Tiny or
// |y/x| > Huge, so RealArcTan2(0, 0) = pi/2.
double RealArcTan2(double y, double x);

// x = m * 2^e with 1 <= |m| < 2, m with the sign of x; read from the bit
// pattern. REQUIRES: x normal and non-zero.
void SplitReal(double x, int& e, double& m);
// 2^k built from the bit pattern. REQUIRES: -1022 <= k <= 1023.
double TwoToThe(int k);

}  // namespace numeric
