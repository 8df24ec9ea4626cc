// The square root in the working format by the floating-point unit's own
// instruction, for the inner steps of QR and SVD.
//
// WSqrt (numeric/workarith.h) forms sqrt(x) rounded toward zero on the
// 64-bit mantissa: floor(sqrt(N)) for the mantissa N, found with exact
// integer squares. The x87 root instruction is correctly rounded in the
// current rounding mode at the extended precision, and the program runs
// under rounding toward zero with the default (64-bit) precision control,
// so for every normal argument it delivers that same value, at a fraction
// of the cost. WRoot keeps WSqrt's answers outside the range it serves: 0
// below 2^-16000 (and for 0 or a negative x), x itself above 2^16000.
// bench/bits/wroot_rounding_report compares the two on many millions of
// arguments.
#pragma once
#include "numeric/workarith.h"

namespace numeric {

inline WReal WRoot(WReal x) {
  if (!(x >= 0x1p-16000L)) return 0;
  if (!(x <= 0x1p16000L)) return x;
  asm("fsqrt" : "+t"(x));
  return x;
}

// sqrt(a^2 + b^2) as WHypot, by WRoot.
inline WReal WRootHypot(WReal a, WReal b) {
  if (b == 0) return WAbs(a);
  if (a == 0) return WAbs(b);
  return WRoot(a * a + b * b);
}

}  // namespace numeric
