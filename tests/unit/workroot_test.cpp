// The hardware root of the working format gives WSqrt's root, all 80 bits:
// on perfect squares and their neighbours, at the edges of the range WSqrt
// serves and on random arguments of every size.
#include "numeric/workroot.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace {

using numeric::WReal;

bool SameBits(WReal a, WReal b) { return std::memcmp(&a, &b, 10) == 0; }

TEST(WorkRoot, GivesTheTruncatedRootOfWSqrt) {
  std::vector<WReal> args = {0, -4, 0x1p-16001L, 0x1p-16000L, 0x1p16000L, 0x1p16001L, 1e-99L, 1e99L, 2, 3};
  for (long k : {1L, 3L, 5L, 4095L, 1000003L, 3037000499L, 4294967295L}) {
    const WReal x = WReal(k) * WReal(k);  // exact
    for (WReal scale : {1.0L, 0x1p-300L, 0x1p301L}) {
      args.push_back(x * scale);
      args.push_back(std::nextafter(x * scale, WReal(0)));
      args.push_back(std::nextafter(x * scale, WReal(1e4000L)));
    }
  }
  std::mt19937_64 g(5);
  for (int i = 0; i < 200000; ++i) {
    WReal x = 0;
    const std::uint64_t mant = g() | (std::uint64_t(1) << 63);
    const std::uint16_t e = std::uint16_t(1 + g() % 32766);
    std::memcpy(reinterpret_cast<char*>(&x), &mant, 8);
    std::memcpy(reinterpret_cast<char*>(&x) + 8, &e, 2);
    args.push_back(x);
  }
  for (std::size_t i = 0; i < args.size(); ++i)  // (the index: a double of x could overflow)
    ASSERT_TRUE(SameBits(numeric::WRoot(args[i]), numeric::WSqrt(args[i]))) << "argument " << i;
  EXPECT_EQ(numeric::WRootHypot(3, 4), 5);
  EXPECT_EQ(numeric::WRootHypot(0, -7), 7);
  EXPECT_TRUE(SameBits(numeric::WRootHypot(1e-60L, 2.5L), numeric::WHypot(1e-60L, 2.5L)));
}

}  // namespace
