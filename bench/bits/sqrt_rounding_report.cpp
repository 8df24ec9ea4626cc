// Check of the rounding test of RealSqrt: on many millions of arguments the
// root it returns must be the double that the design's Newton steps give
// (RealSqrtByNewton), bit for bit; RealSqrtMany must give the same roots.
// Arguments: random bit patterns over the whole range of positive doubles,
// random values in [0.5, 2) (one binade of m and its neighbour), perfect
// squares and their neighbours, and arguments whose roots lie next to a
// rounding boundary (squares of midpoints and of values just off a double).
// Prints the number of arguments of each kind, how many differ (must be 0),
// and the times of both forms.
//   sqrt_rounding_report [millions]   (default 20 per kind)
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "numeric/mathlibr.h"
#include "platform/arith.h"

namespace {

double FromBits(std::uint64_t b) {
  double x;
  std::memcpy(&x, &b, sizeof x);
  return x;
}
std::uint64_t Bits(double x) {
  std::uint64_t b;
  std::memcpy(&b, &x, sizeof b);
  return b;
}

long differ = 0;
long checked = 0;

void Check(double x) {
  const double a = numeric::RealSqrt(x);
  const double b = numeric::RealSqrtByNewton(x);
  ++checked;
  if (Bits(a) != Bits(b)) {
    if (differ < 10) std::printf("  differs: x = %.17g  test %.17g  Newton %.17g\n", x, a, b);
    ++differ;
  }
}

}  // namespace

int main(int argc, char** argv) {
  platform::SetupArithmetic(false);
  const long per = (argc > 1 ? std::atol(argv[1]) : 20) * 1000000L;
  std::mt19937_64 random(20261225);
  struct Kind {
    const char* name;
    double (*make)(std::mt19937_64&);
  };
  const Kind kinds[] = {
      {"random bit patterns", [](std::mt19937_64& g) { return FromBits((g() >> 1) % 0x7FF0000000000000ull + 1); }},
      {"[0.5, 2)", [](std::mt19937_64& g) { return FromBits(0x3FE0000000000000ull + g() % 0x0020000000000000ull); }},
      {"squares and neighbours",
       [](std::mt19937_64& g) {
         const double d = FromBits(0x3FF0000000000000ull + g() % 0x0010000000000000ull) * std::ldexp(1.0, int(g() % 600) - 300);
         const double sq = d * d;
         return FromBits(Bits(sq) + (g() % 5) - 2);
       }},
      {"exact squares and neighbours",
       [](std::mt19937_64& g) {
         // d has 26 significant bits, so d^2 is a double; its neighbours have
         // roots just above and just below d.
         const double d = FromBits(0x3FF0000000000000ull + ((g() % (1ull << 25)) << 27));
         const double sq = d * d;
         return std::ldexp(FromBits(Bits(sq) + (g() % 7) - 3), 2 * (int(g() % 600) - 300));
       }},
      {"roots next to a boundary",
       [](std::mt19937_64& g) {
         // x near (D + U/2)^2 or (D + k*ulp(D)/2^10)^2: the root falls near a
         // boundary of the doubles or at a small distance above one.
         const std::uint64_t mb = g() % 0x0010000000000000ull;
         const long double d = FromBits(0x3FF0000000000000ull + mb);
         const long double u = std::ldexp(1.0L, -52);
         const long double off = (g() % 2) ? u / 2 : u * (long double)(g() % 64) / 1024.0L;
         const long double y = d + off;
         const double sq = double(y * y);
         return std::ldexp(FromBits(Bits(sq) + (g() % 3) - 1), 2 * (int(g() % 600) - 300));
       }},
  };
  for (const Kind& k : kinds) {
    const long before = differ, had = checked;
    for (long i = 0; i < per; ++i) {
      const double x = k.make(random);
      if (x > 0 && std::isfinite(x)) Check(x);
    }
    std::printf("%-26s %10ld arguments, %ld differ\n", k.name, checked - had, differ - before);
  }
  // The batch form against the single one.
  long batchDiffer = 0;
  std::vector<double> xs(100), rs(100);
  for (long i = 0; i < per / 100; ++i) {
    for (double& x : xs) x = FromBits((random() >> 1) % 0x7FF0000000000000ull) * (random() % 7 == 0 ? 0.0 : 1.0);
    numeric::RealSqrtMany(xs.data(), rs.data(), 100);
    for (int k = 0; k < 100; ++k)
      if (Bits(rs[k]) != Bits(numeric::RealSqrtByNewton(xs[k]))) ++batchDiffer;
  }
  std::printf("%-26s %10ld arguments, %ld differ\n", "RealSqrtMany", per / 100 * 100, batchDiffer);

  // Times of both forms on arguments in [0.5, 2^40).
  std::vector<double> args(1 << 20);
  for (double& x : args) x = std::ldexp(FromBits(0x3FF0000000000000ull + random() % 0x0010000000000000ull), int(random() % 41) - 1);
  volatile double sink = 0;
  auto time = [&](double (*f)(double)) {
    const auto t0 = std::chrono::steady_clock::now();
    double acc = 0;
    for (int rep = 0; rep < 5; ++rep)
      for (double x : args) acc += f(x);
    sink = acc;
    return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count() / (5.0 * args.size());
  };
  const double tNewton = time(numeric::RealSqrtByNewton);
  const double tTest = time(numeric::RealSqrt);
  std::printf("ns per root: Newton steps %.1f, with the rounding test %.1f (ratio %.2f)\n", tNewton, tTest, tTest / tNewton);
  (void)sink;
  std::printf("%s: %ld of %ld roots differ\n", differ + batchDiffer == 0 ? "OK" : "FAILED", differ + batchDiffer,
              checked + per / 100 * 100);
  return differ + batchDiffer == 0 ? 0 : 1;
}
