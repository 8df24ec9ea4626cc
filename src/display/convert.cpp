// CONVERT: conversion between numbers and text.
//
// Numbers become text from a normalised mantissa in the working (extended)
// precision under the system's toward-zero arithmetic: half a unit of the
// last digit shown is added, then digits come out one multiplication by ten
// at a time.
//
// Text becomes a number exactly: the significant digits are kept as a
// decimal integer N with a power of ten q, and N x 10^q is rounded once to
// the nearest double. Short numbers take one correctly rounded double
// operation under round-to-nearest; all others go through exact multi-word
// integer arithmetic, which needs no particular rounding mode.
#include "display/convert.h"

#include <bit>
#include <cstdint>
#include <cstring>

#include "control/globals.h"
#include "numeric/mathlibr.h"
#include "platform/arith.h"

namespace display {

int ConvStatus = 0;

namespace {

inline bool IsBlank(char c) { return c == ' '; }

// The characters of a text; positions at or after len read as NUL.
struct Source {
  const char* s;
  int len;
  char at(int i) const { return i < len ? s[i] : 0; }
};

int TextLength(const char* s) { return s == nullptr ? 0 : static_cast<int>(std::strlen(s)); }

// ---- Number to text -------------------------------------------------------

// Writes |x| (x not beyond Huge, not NaN) into out; returns the length.
int FormatDigits(double x, int digits, bool scientific, char* out) {
  int n = 0;
  bool neg = x < 0;
  long double v = neg ? -static_cast<long double>(x) : static_cast<long double>(x);

  int e = 0;
  if (v != 0) {
    while (v < 1) { v *= 10; --e; }
    while (v >= 10) { v /= 10; ++e; }
  }
  if (e >= 15) scientific = true;  // 1E15 and above: fixed would lose its meaning

  v += 0.5L * numeric::PowerOfTen(scientific ? -digits : -e - digits);
  if (v >= 10) { v /= 10; ++e; }

  if (neg) out[n++] = '-';
  auto nextDigit = [&] {
    int k = static_cast<int>(v);  // truncates; 0 <= v < 10 here
    out[n++] = static_cast<char>('0' + k);
    v = (v - k) * 10;
  };

  if (scientific) {
    nextDigit();
    if (digits > 0) out[n++] = '.';
    for (int i = 0; i < digits; ++i) nextDigit();
    out[n++] = 'E';
    out[n++] = e >= 0 ? '+' : '-';
    int a = e < 0 ? -e : e;
    if (a >= 100) out[n++] = static_cast<char>('0' + a / 100);
    out[n++] = static_cast<char>('0' + a / 10 % 10);
    out[n++] = static_cast<char>('0' + a % 10);
  } else if (e >= 0) {
    for (int i = 0; i <= e; ++i) nextDigit();
    if (digits > 0) {
      out[n++] = '.';
      for (int i = 0; i < digits; ++i) nextDigit();
    }
  } else if (digits == 0) {
    out[n++] = '0';
  } else {
    out[n++] = '0';
    out[n++] = '.';
    int a = -e;
    if (a > digits) {
      for (int i = 0; i < digits; ++i) out[n++] = '0';
    } else {
      for (int i = 0; i < a - 1; ++i) out[n++] = '0';
      for (int i = 0; i < digits - a + 1; ++i) nextDigit();
    }
  }
  return n;
}

void Format(double x, int width, int digits, bool scientific, char* s, int cap) {
  char text[MaxNumberText + 8];
  int n;
  if (x != x) {  // never produced by the system's arithmetic; shown, not trapped
    std::memcpy(text, "NaN", 3);
    n = 3;
  } else if (x > control::Huge || x < -control::Huge) {
    control::StrAssign(s, cap, x > 0 ? "+INFINITY" : "-INFINITY");
    return;
  } else {
    if (digits > 15) digits = 15;
    if (digits < 0) digits = 0;
    n = FormatDigits(x, digits, scientific, text);
  }
  control::StrAssignN(s, cap, text, n);
  PadLeft(s, cap, width);
}

// ---- Text to number: exact arithmetic --------------------------------------

// Significant digits kept: a double's halfway points need at most 767, so
// beyond 800 the remaining digits only decide whether something non-zero
// follows.
constexpr int MaxSignificant = 800;

// A non-negative integer in 32-bit words, least significant first. The
// largest needed is N x 2^s with about 63 + log2(10^1125) bits; 160 words
// leave room.
struct BigNum {
  static constexpr int Cap = 160;
  std::uint32_t w[Cap];
  int n = 0;  // words in use; w[n-1] != 0 unless n == 0

  void Trim() { while (n > 0 && w[n - 1] == 0) --n; }
  void MulAdd(std::uint32_t m, std::uint32_t a) {
    std::uint64_t carry = a;
    for (int i = 0; i < n; ++i) {
      std::uint64_t t = std::uint64_t(w[i]) * m + carry;
      w[i] = static_cast<std::uint32_t>(t);
      carry = t >> 32;
    }
    if (carry != 0 && n < Cap) w[n++] = static_cast<std::uint32_t>(carry);
  }
  void MulPow10(int k) {
    for (; k >= 9; k -= 9) MulAdd(1000000000u, 0);
    static constexpr std::uint32_t small[9] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000};
    if (k > 0) MulAdd(small[k], 0);
  }
  int BitLength() const { return n == 0 ? 0 : 32 * (n - 1) + (32 - std::countl_zero(w[n - 1])); }
  bool Bit(int i) const { return (w[i / 32] >> (i % 32)) & 1u; }
  bool AnyBitBelow(int k) const {  // some bit of position < k is set
    for (int i = 0; i < k / 32 && i < n; ++i)
      if (w[i] != 0) return true;
    return k % 32 != 0 && k / 32 < n && (w[k / 32] & ((1u << (k % 32)) - 1)) != 0;
  }
  std::uint64_t BitsFrom(int k) const {  // 64 bits starting at position k
    std::uint64_t r = 0;
    for (int i = 63; i >= 0; --i)
      if (k + i < 32 * n && Bit(k + i)) r |= std::uint64_t(1) << i;
    return r;
  }
  void ShiftLeft(int k) {
    if (n == 0 || k <= 0) return;
    int words = k / 32, bits = k % 32;
    int m = n + words + 1;
    if (m > Cap) m = Cap;
    for (int i = m - 1; i >= 0; --i) {
      int src = i - words;
      std::uint32_t hi = (src >= 0 && src < n) ? w[src] : 0;
      std::uint32_t lo = (src - 1 >= 0 && src - 1 < n) ? w[src - 1] : 0;
      w[i] = bits == 0 ? hi : (hi << bits) | (lo >> (32 - bits));
    }
    n = m;
    Trim();
  }
  void ShiftRight1() {
    for (int i = 0; i < n; ++i) w[i] = (w[i] >> 1) | (i + 1 < n ? w[i + 1] << 31 : 0);
    Trim();
  }
  int Compare(const BigNum& b) const {
    if (n != b.n) return n < b.n ? -1 : 1;
    for (int i = n - 1; i >= 0; --i)
      if (w[i] != b.w[i]) return w[i] < b.w[i] ? -1 : 1;
    return 0;
  }
  void Subtract(const BigNum& b) {  // REQUIRES: *this >= b
    std::int64_t borrow = 0;
    for (int i = 0; i < n; ++i) {
      std::int64_t t = std::int64_t(w[i]) - (i < b.n ? b.w[i] : 0) - borrow;
      borrow = t < 0;
      w[i] = static_cast<std::uint32_t>(t + (borrow << 32));
    }
    Trim();
  }
};

// The double nearest to (m + something positive below one unit when
// sticky) x 2^e2, ties to even; m != 0. Builds the bit pattern directly.
double RoundToDouble(std::uint64_t m, int e2, bool sticky) {
  int lz = std::countl_zero(m);
  m <<= lz;
  e2 -= lz;
  int e = e2 + 63;  // m x 2^e2 lies in [2^e, 2^(e+1))
  if (e > 1023) return 1.7976931348623157E308;  // beyond every accepted text
  int shift = e >= -1022 ? 11 : 11 + (-1022 - e);
  if (shift > 64) return 0;  // below half the smallest subnormal
  unsigned __int128 wide = m;
  unsigned __int128 kept = wide >> shift;
  unsigned __int128 rem = wide & ((static_cast<unsigned __int128>(1) << shift) - 1);
  unsigned __int128 half = static_cast<unsigned __int128>(1) << (shift - 1);
  if (rem > half || (rem == half && (sticky || (kept & 1) != 0))) ++kept;
  std::uint64_t q = static_cast<std::uint64_t>(kept);
  constexpr std::uint64_t hidden = std::uint64_t(1) << 52;
  std::uint64_t bits;
  if (e >= -1022) {
    if (q == 2 * hidden) { q = hidden; ++e; }
    if (e > 1023) return 1.7976931348623157E308;
    bits = (std::uint64_t(e + 1023) << 52) | (q - hidden);
  } else {
    bits = q;  // subnormal; q == hidden is exactly the smallest normal
  }
  return std::bit_cast<double>(bits);
}

// Exact powers of ten representable in a double.
constexpr double ExactTen[23] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// The same powers as integers, and the powers of five up to 5^22 (< 2^64).
constexpr std::uint64_t ExactPow10[20] = {
    1ull, 10ull, 100ull, 1000ull, 10000ull, 100000ull, 1000000ull, 10000000ull, 100000000ull,
    1000000000ull, 10000000000ull, 100000000000ull, 1000000000000ull, 10000000000000ull,
    100000000000000ull, 1000000000000000ull, 10000000000000000ull, 100000000000000000ull,
    1000000000000000000ull, 10000000000000000000ull};
constexpr std::uint64_t ExactPow5[23] = {
    1ull, 5ull, 25ull, 125ull, 625ull, 3125ull, 15625ull, 78125ull, 390625ull, 1953125ull,
    9765625ull, 48828125ull, 244140625ull, 1220703125ull, 6103515625ull, 30517578125ull,
    152587890625ull, 762939453125ull, 3814697265625ull, 19073486328125ull, 95367431640625ull,
    476837158203125ull, 2384185791015625ull};

// The double nearest to the decimal integer of the digit characters
// digit(0..count-1) times 10^q. The digits are non-zero-led; count >= 1.
template <class DigitAt>
double DecimalToDouble(DigitAt digit, int count, long q) {
  // Trailing zeros only move the exponent.
  while (count > 0 && digit(count - 1) == 0) { --count; ++q; }
  if (count == 0) return 0;
  bool sticky = false;
  if (count > MaxSignificant) {
    // The last digit is non-zero, so something below the kept digits is.
    q += count - MaxSignificant;
    count = MaxSignificant;
    sticky = true;
  }
  // N x 10^q lies in [10^(count-1+q), 10^(count+q)).
  if (count + q <= -324) return 0;
  if (count - 1 + q >= 309) return 1.7976931348623157E308;  // cannot pass the acceptance rules

  if (count <= 19 && !sticky && q >= -22 && q <= 22) {
    // N <= 2^53 and 10^|q| are exact doubles: one correctly rounded operation.
    std::uint64_t v = 0;
    for (int i = 0; i < count; ++i) v = v * 10 + static_cast<std::uint64_t>(digit(i));
    if (v <= (std::uint64_t(1) << 53)) {
      double nd = static_cast<double>(v);
      if (q == 0) return nd;  // exact: no rounding, no mode switch
      // An exact product or quotient is the same in every rounding mode:
      // N x 10^q up to 2^53, and N / 10^-q when 5^-q divides N (then it is
      // N / 5^-q, an integer, over a power of two).
      if (q > 0 && q < 20 && v <= (std::uint64_t(1) << 53) / ExactPow10[q]) return nd * ExactTen[q];
      if (q < 0 && v % ExactPow5[-q] == 0) return nd / ExactTen[-q];
      return platform::WithNearestRounding([&] { return q >= 0 ? nd * ExactTen[q] : nd / ExactTen[-q]; });
    }
  }

  BigNum a;
  for (int i = 0; i < count;) {  // nine digits per word step
    std::uint32_t chunk = 0, scale = 1;
    for (int k = 0; k < 9 && i < count; ++k, ++i) {
      chunk = chunk * 10 + static_cast<std::uint32_t>(digit(i));
      scale *= 10;
    }
    if (a.n == 0) {
      a.w[0] = chunk;
      a.n = chunk != 0 ? 1 : 0;
    } else {
      a.MulAdd(scale, chunk);
    }
  }
  if (sticky) {  // N.1 rounds like N followed by any non-zero digits
    a.MulAdd(10, 1);
    --q;
  }

  if (q >= 0) {
    a.MulPow10(static_cast<int>(q));
    int bl = a.BitLength();
    if (bl <= 64) return RoundToDouble(a.BitsFrom(0), 0, false);
    return RoundToDouble(a.BitsFrom(bl - 64), bl - 64, a.AnyBitBelow(bl - 64));
  }

  // N / 10^-q: scale so that the quotient has 63 or 64 bits, divide by
  // binary long division, and let the remainder decide the sticky bit.
  BigNum p;
  p.w[0] = 1;
  p.n = 1;
  p.MulPow10(static_cast<int>(-q));
  int s = 63 + p.BitLength() - a.BitLength();
  if (s >= 0) a.ShiftLeft(s); else p.ShiftLeft(-s);
  p.ShiftLeft(63);
  std::uint64_t quotient = 0;
  for (int bit = 63; bit >= 0; --bit) {
    if (a.Compare(p) >= 0) {
      a.Subtract(p);
      quotient |= std::uint64_t(1) << bit;
    }
    p.ShiftRight1();
  }
  return RoundToDouble(quotient, -s, a.n != 0);
}

// ---- Text to number: the readers --------------------------------------------

// Blanks, digits, blanks from position p; returns the status.
int ReadCard(const Source& t, int p, unsigned& n) {
  n = 0;
  while (IsBlank(t.at(p))) ++p;
  if (!control::IsDigit(t.at(p))) return 1;
  while (control::IsDigit(t.at(p))) {
    unsigned d = static_cast<unsigned>(t.at(p) - '0');
    if (n > 6553 || (n == 6553 && d > 5)) return 2;
    n = n * 10 + d;
    ++p;
  }
  while (IsBlank(t.at(p))) ++p;
  return t.at(p) != 0 ? 3 : 0;
}

int ReadInt(const Source& t, int& n) {
  n = 0;
  int p = 0;
  while (IsBlank(t.at(p))) ++p;
  bool neg = false;
  if (t.at(p) == '-' || t.at(p) == '+') {
    neg = t.at(p) == '-';
    ++p;
  }
  unsigned m;
  int status = ReadCard(t, p, m);
  if (status != 0) return status;
  if (m > 32767 && !(neg && m == 32768)) return 4;
  n = neg ? -static_cast<int>(m) : static_cast<int>(m);
  return 0;
}

int ReadReal(const Source& t, double& x) {
  x = 0;
  int p = 0;
  while (IsBlank(t.at(p))) ++p;
  bool neg = false;
  if (t.at(p) == '-') {
    neg = true;
    ++p;
    while (IsBlank(t.at(p))) ++p;
  }
  if (!control::IsDigit(t.at(p)) && t.at(p) != '.') return 5;

  // Integer part. Once it holds 100 significant digits it has passed Huge,
  // and a further digit cannot be held.
  int intFirst = p, significant = 0;
  while (control::IsDigit(t.at(p))) {
    if (significant >= 100) return 6;
    if (significant > 0 || t.at(p) != '0') ++significant;
    ++p;
  }
  int nint = p - intFirst;
  int fracFirst = p, nfrac = 0;
  if (t.at(p) == '.') {
    fracFirst = ++p;
    while (control::IsDigit(t.at(p))) ++p;
    nfrac = p - fracFirst;
  }
  // digit(k) for k < nint + nfrac: the typed digits, point left out.
  auto typed = [&](int k) { return k < nint ? t.at(intFirst + k) - '0' : t.at(fracFirst + k - nint) - '0'; };

  while (IsBlank(t.at(p))) ++p;
  long ex = 0;
  if (t.at(p) == 'E' || t.at(p) == 'e') {
    char expText[6];
    int k = 0;
    for (; k < 5 && t.at(p + 1 + k) != 0; ++k) expText[k] = t.at(p + 1 + k);
    expText[k] = 0;
    int e;
    int status = ReadInt(Source{expText, k}, e);
    if (status != 0) return status;
    ex = e;
    // The mantissa T0.T1T2... of the typed digits times 10^E.
    long E = ex + nint - 1;
    if (E == 308) {
      static constexpr int limit[3] = {1, 7, 9};
      int total = nint + nfrac, cmp = 0;
      for (int i = 0; i < total && cmp == 0; ++i) {
        int d = typed(i);
        cmp = i < 3 ? (d > limit[i]) - (d < limit[i]) : (d > 0);
      }
      if (cmp > 0) return 7;
    }
    if (E > 308) return 7;
    if (E < -308) return 8;
  } else if (t.at(p) != 0) {
    return 9;
  }

  int lead = 0, total = nint + nfrac;
  while (lead < total && typed(lead) == 0) ++lead;
  if (lead < total) x = DecimalToDouble([&](int k) { return typed(lead + k); }, total - lead, ex - nfrac);
  if (neg) x = -x;
  return 0;
}

}  // namespace

// ---- Exported operations ----------------------------------------------------

void PadLeft(char* s, int cap, int width) {
  int len = control::StrLength(s, cap);
  int target = width < cap ? width : cap;
  if (len >= target) return;
  int shift = target - len;
  std::memmove(s + shift, s, static_cast<std::size_t>(len));
  std::memset(s, ' ', static_cast<std::size_t>(shift));
  s[target] = 0;
}

void CardToString(unsigned n, char* s, int cap, int width) {
  char digits[12];
  int k = 0;
  do {
    digits[k++] = static_cast<char>('0' + n % 10);
    n /= 10;
  } while (n != 0);
  if (k > cap) {
    std::memset(s, '?', static_cast<std::size_t>(cap));
    s[cap] = 0;
    return;
  }
  for (int i = 0; i < k; ++i) s[i] = digits[k - 1 - i];
  s[k] = 0;
  PadLeft(s, cap, width);
}

void FormatReal(double x, int width, int d, char* s, int cap) {
  Format(x, width, d < 0 ? -d : d, d < 0, s, cap);
}

void RealToFixed(double x, int width, int digits, char* s, int cap) { Format(x, width, digits, false, s, cap); }

void RealToScientific(double x, int width, int digits, char* s, int cap) { Format(x, width, digits, true, s, cap); }

void StringToCard(const char* s, int len, unsigned& n) {
  ConvStatus = ReadCard(Source{s, len}, 0, n);
  if (ConvStatus != 0) n = 0;
}
void StringToCard(const char* s, unsigned& n) { StringToCard(s, TextLength(s), n); }

void StringToInt(const char* s, int len, int& n) { ConvStatus = ReadInt(Source{s, len}, n); }
void StringToInt(const char* s, int& n) { StringToInt(s, TextLength(s), n); }

void StringToReal(const char* s, int len, double& x) {
  // Plain digits of up to 15 characters (most numbers typed): an integer
  // below 2^53, which the double holds exactly, as ReadReal would give it.
  if (len >= 1 && len <= 15) {
    std::uint64_t v = 0;
    int i = 0;
    while (i < len && control::IsDigit(s[i])) v = v * 10 + static_cast<std::uint64_t>(s[i++] - '0');
    if (i == len) {
      x = static_cast<double>(v);
      ConvStatus = 0;
      return;
    }
  }
  ConvStatus = ReadReal(Source{s, len}, x);
  if (ConvStatus != 0) x = 0;
}
void StringToReal(const char* s, double& x) { StringToReal(s, TextLength(s), x); }

}  // namespace display
