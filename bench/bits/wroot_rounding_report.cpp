// Check of WRoot, the hardware square root in the working format: on many
// millions of arguments it must give WSqrt's root, all 80 bits of it.
// Arguments: random bit patterns over the whole working range (and beyond
// its edges 2^-16000 and 2^16000), random values of stored-real size,
// perfect squares of 32-bit integers and their neighbours, and the
// neighbours of squares of 64-bit mantissas (the arguments whose roots lie
// next to a boundary of rounding toward zero). Prints the count of each
// kind, how many differ (must be 0), and the time of both forms.
//   wroot_rounding_report [millions]   (default 10 per kind)
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "numeric/workroot.h"
#include "platform/arith.h"

namespace {

using numeric::WReal;

WReal Make(std::uint64_t mantissa, int biased) {
  WReal x = 0;
  const std::uint16_t e = std::uint16_t(biased);
  std::memcpy(reinterpret_cast<char*>(&x), &mantissa, 8);
  std::memcpy(reinterpret_cast<char*>(&x) + 8, &e, 2);
  return x;
}

bool SameBits(WReal a, WReal b) { return std::memcmp(&a, &b, 10) == 0; }

long differ = 0;
long checked = 0;

void Check(WReal x) {
  const WReal a = numeric::WRoot(x);
  const WReal b = numeric::WSqrt(x);
  ++checked;
  if (!SameBits(a, b)) {
    if (differ < 10) std::printf("  differs: x = %.21Lg  WRoot %.21Lg  WSqrt %.21Lg\n", x, a, b);
    ++differ;
  }
}

}  // namespace

int main(int argc, char** argv) {
  platform::SetupArithmetic(false);
  const long per = (argc > 1 ? std::atol(argv[1]) : 10) * 1000000L;
  std::mt19937_64 random(20261225);
  constexpr std::uint64_t Top = std::uint64_t(1) << 63;
  struct Kind {
    const char* name;
    void (*run)(std::mt19937_64&);
  };
  const Kind kinds[] = {
      {"random bit patterns", [](std::mt19937_64& g) { Check(Make(g() | Top, int(1 + g() % 32766))); }},
      {"stored-real size", [](std::mt19937_64& g) { Check(Make(g() | Top, int(16383 - 1100 + g() % 2200))); }},
      {"squares of integers, neighbours",
       [](std::mt19937_64& g) {
         const WReal r = WReal(g() >> 32);
         const WReal x = r * r;  // exact: at most 64 bits
         Check(x);
         Check(std::nextafter(x, WReal(0)));
         Check(std::nextafter(x, WReal(1e4000L)));
       }},
      {"near squares of mantissas",
       [](std::mt19937_64& g) {
         const std::uint64_t r = g() | Top;
         const unsigned __int128 sq = (unsigned __int128)r * r;  // in [2^126, 2^128)
         const int shift = (sq >> 127) ? 64 : 63;
         const std::uint64_t m = std::uint64_t(sq >> shift);
         // Both parities of the exponent: one of them puts r at the scale of
         // the root's mantissa.
         const int biased = int(16383 + 20 * int(g() % 21) - 200) + (shift - 63);
         for (int parity = 0; parity < 2; ++parity) {
           const WReal x = Make(m, biased + parity);
           Check(x);
           Check(std::nextafter(x, WReal(0)));
           Check(std::nextafter(x, WReal(1e4000L)));
         }
       }},
  };
  for (const Kind& k : kinds) {
    const long before = differ, n0 = checked;
    for (long i = 0; i < per; ++i) k.run(random);
    std::printf("%-34s %10ld arguments, %ld differ\n", k.name, checked - n0, differ - before);
  }
  // Times of both forms on one set of arguments of stored-real size.
  std::vector<WReal> xs(1000000);
  for (auto& x : xs) x = Make(random() | Top, int(16383 - 1100 + random() % 2200));
  auto time = [&](WReal (*f)(WReal)) {
    WReal sum = 0;
    const auto t0 = std::chrono::steady_clock::now();
    for (const WReal x : xs) sum += f(x);
    const std::chrono::duration<double, std::nano> d = std::chrono::steady_clock::now() - t0;
    return std::pair<double, WReal>(d.count() / double(xs.size()), sum);
  };
  const auto a = time(numeric::WRoot), b = time(numeric::WSqrt);
  std::printf("WRoot %.1f ns, WSqrt %.1f ns per root (sums %s)\n", a.first, b.first, SameBits(a.second, b.second) ? "equal" : "differ");
  std::printf("total %ld arguments, %ld differ\n", checked, differ);
  return differ == 0 ? 0 : 1;
}
