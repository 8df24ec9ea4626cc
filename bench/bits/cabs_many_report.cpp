// Check of CAbsMany against CAbs: on many millions of elements the moduli
// formed side by side must be those of CAbs, bit for bit. Elements: random
// bit patterns of both parts, parts of random sign and magnitude around
// Tiny, equal parts, zeros of both signs in either part, and parts at the
// ends of the range of stored reals; in lists of every length up to 100.
//   cabs_many_report [millions]   (default 20)
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>

#include "numeric_setup.h"
#include "control/globals.h"
#include "numeric/mathlibc.h"
#include "numeric/mathlibr.h"
#include "platform/arith.h"

namespace {

using values::Complex;

double FromBits(std::uint64_t b) {
  double x;
  std::memcpy(&x, &b, sizeof x);
  return x;
}

std::mt19937_64 Gen(20261225);

// A part: a random finite bit pattern, a zero of either sign, a value near
// Tiny, or one of a few extremes, with a random sign.
double Part() {
  const std::uint64_t r = Gen();
  const std::uint64_t sign = (r & 1) << 63;
  switch ((r >> 1) % 8) {
    case 0:
      return FromBits(sign);  // +0 or -0
    case 1:
      return FromBits(sign | ((Gen() >> 1) % 0x7FF0000000000000ull));
    case 2:
    case 3: {  // near Tiny: a factor in [0.5, 2)
      const double f = 0.5 + 1.5 * double(Gen() >> 11) / 9007199254740992.0;
      return (sign ? -f : f) * control::Tiny;
    }
    case 4: {
      const double extremes[] = {1.7976931348623157e308, 1e308, 5e-324, 2.2250738585072014e-308, 1, 1e-99, 1e99};
      const double x = extremes[Gen() % 7];
      return sign ? -x : x;
    }
    default: {  // an ordinary value of moderate size
      const double x = double(Gen() >> 11) / 9007199254740992.0 * 1e6;
      return sign ? -x : x;
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  StartNumericBench(false);
  const long total = (argc > 1 ? std::atol(argv[1]) : 20) * 1000000L;
  long checked = 0, differ = 0;
  Complex z[numeric::RealSqrtBatch];
  double r[numeric::RealSqrtBatch];
  while (checked < total) {
    const unsigned count = unsigned(Gen() % numeric::RealSqrtBatch) + 1;
    for (unsigned k = 0; k < count; ++k) {
      z[k] = Complex{Part(), Part()};
      if (Gen() % 16 == 0) z[k].im = Gen() % 2 ? z[k].re : -z[k].re;  // equal parts
    }
    numeric::CAbsMany(z, r, count);
    for (unsigned k = 0; k < count; ++k) {
      const double want = numeric::CAbs(z[k]);
      if (std::memcmp(&want, &r[k], sizeof want) != 0) {
        if (differ < 10) std::printf("  differs: (%.17g, %.17g)  CAbs %.17g  CAbsMany %.17g\n", z[k].re, z[k].im, want, r[k]);
        ++differ;
      }
    }
    checked += count;
  }
  std::printf("%s: %ld of %ld moduli differ\n", differ == 0 ? "OK" : "FAILED", differ, checked);
  return differ == 0 ? 0 : 1;
}
