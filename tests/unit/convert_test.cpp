// Number conversion: text to numbers (status codes, exact values) and
// numbers to text (fixed and scientific notation, counts).
#include "display/convert.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "platform/arith.h"

namespace {

using display::ConvStatus;

// The correctly rounded value of a decimal text, from the host's reader
// under round-to-nearest (a reference for the tests only).
double Nearest(const std::string& text) {
  // The rounding mode is set for the call, so the reference does not depend on the mode in force
  // when a test runs.
  return platform::WithNearestRounding([&] { return std::strtod(text.c_str(), nullptr); });
}

// Comparing bits tells -0.0 from 0.0, which == treats as equal.
std::uint64_t Bits(double x) { return std::bit_cast<std::uint64_t>(x); }

// Keeps the status together with its value, because ConvStatus is shared and the next conversion
// overwrites it.
struct Read {
  int status;
  double value;
};
Read ReadReal(const std::string& text) {
  // No failure may leave this -1 behind: the tests expect 0 after every refused text.
  double x = -1;
  display::StringToReal(text.c_str(), x);
  return {ConvStatus, x};
}

// ---- StringToCard and StringToInt ----------------------------------------

TEST(StringToCard, LimitsBlanksAndStatus) {
  struct Case { const char* text; int status; unsigned value; };
  // Status 2 is a number above 65535, 3 a stray character after the digits, and 1 a text with no
  // digit where the number should start, which includes any sign. 6554 and 65540 stand on both
  // sides of the overflow check: one more digit takes the number past the limit.
  const Case cases[] = {
      {"65535", 0, 65535}, {"  42  ", 0, 42},  {"0", 0, 0},    {"007", 0, 7},
      {"65536", 2, 0},     {"65540", 2, 0},    {"99999", 2, 0}, {"6554", 0, 6554},
      {"12a", 3, 0},       {"1 2", 3, 0},      {"", 1, 0},     {"   ", 1, 0},
      {"-1", 1, 0},        {"+1", 1, 0},       {"x1", 1, 0},
  };
  for (const Case& c : cases) {
    unsigned n = 999;
    display::StringToCard(c.text, n);
    EXPECT_EQ(ConvStatus, c.status) << '"' << c.text << '"';
    // The value in a failing case is a filler and is not compared.
    if (c.status == 0) {
      EXPECT_EQ(n, c.value) << '"' << c.text << '"';
    }
  }
}

TEST(StringToInt, SignsAndRange) {
  struct Case { const char* text; int status; int value; };
  // Status 4 marks a number the unsigned reader takes but the signed range does not. The range is
  // uneven: -32768 passes while 32768 fails. Blanks may stand between the sign and the digits, but
  // a second sign is refused.
  const Case cases[] = {
      {"-32768", 0, -32768}, {"32767", 0, 32767}, {"+7", 0, 7}, {" - 5", 0, -5}, {"-0", 0, 0},
      {"32768", 4, 0},       {"-32769", 4, 0},    {"65535", 4, 0},
      {"70000", 2, 0},  // the unsigned reader's code passes through
      {"--1", 1, 0},         {"-", 1, 0},         {"5x", 3, 0},
  };
  for (const Case& c : cases) {
    int n = 999;
    display::StringToInt(c.text, n);
    EXPECT_EQ(ConvStatus, c.status) << '"' << c.text << '"';
    if (c.status == 0) {
      EXPECT_EQ(n, c.value) << '"' << c.text << '"';
    }
  }
}

TEST(StringToCard, LengthBoundedText) {
  unsigned n = 0;
  display::StringToCard("123456", 3, n);  // only "123" is seen
  EXPECT_EQ(ConvStatus, 0);
  EXPECT_EQ(n, 123u);
}

// ---- StringToReal: acceptance and status codes ------------------------------

TEST(StringToReal, StatusCodesAndValues) {
  struct Case { std::string text; int status; const char* value; };  // value read by the reference
  // A 1 and 99 zeros make 100 integer digits, the longest integer part accepted here; one more
  // zero gives status 6.
  const std::string hundredDigits = "1" + std::string(99, '0');
  // The range test works on the typed exponent plus the number of integer digits less one, which
  // must lie within -308 to 308. So 10e-309 gives -308 and passes, while 0001e306 gives 309 and
  // fails although its value is small. At 308 the digits are compared with 1.79 as decimals:
  // 1.7900000000000000001e308 is refused though it differs from the limit by far less than the gap
  // between doubles. A bad exponent gives the code StringToInt gives for the same characters, such
  // as 4 for 40000.
  const Case cases[] = {
      {"12", 0, "12"},
      {"- 3", 0, "-3"},
      {"  -  3  ", 0, "-3"},
      {".5", 0, "0.5"},
      {"25e-1", 0, "2.5"},
      {".", 0, "0"},
      {"3.", 0, "3"},
      {"1e5", 0, "1e5"},
      {"1E+5", 0, "1e5"},
      {"1 e5", 0, "1e5"},
      {"1e 5", 0, "1e5"},
      {"1e5  ", 0, "1e5"},
      {"1e-00005", 0, "1"},        // only "-0000" is read as the exponent
      {"1e5    x", 0, "1e5"},      // characters after the five are not examined
      {"1.7e308", 0, "1.7e308"},
      {"1.79e308", 0, "1.79e308"},
      {"17.9e307", 0, "1.79e308"},
      {"0.5e-308", 0, "0.5e-308"},  // subnormal
      {"10e-309", 0, "1e-308"},
      {hundredDigits, 0, "1e99"},
      {hundredDigits + ".5e-50", 0, "1e49"},

      {"+5", 5, nullptr},
      {"", 5, nullptr},
      {"abc", 5, nullptr},
      {"--3", 5, nullptr},
      {"-e5", 5, nullptr},
      {hundredDigits + "0", 6, nullptr},
      {"1e", 1, nullptr},
      {"1e+", 1, nullptr},
      {"1ex", 1, nullptr},
      {"1e5x", 3, nullptr},
      {"1e99999", 2, nullptr},
      {"1e40000", 4, nullptr},
      {"1e400", 7, nullptr},
      {"1e123456", 7, nullptr},    // read as 1e12345
      {"1.8e308", 7, nullptr},
      {"1.7900000000000000001e308", 7, nullptr},
      {"0001e306", 7, nullptr},    // every integer digit typed counts toward the exponent
      {"1e-400", 8, nullptr},
      {"-1e-309", 8, nullptr},
      {"1 2", 9, nullptr},
      {"1.2.3", 9, nullptr},
      {"12a", 9, nullptr},
      {"1,5", 9, nullptr},
  };
  for (const Case& c : cases) {
    Read r = ReadReal(c.text);
    EXPECT_EQ(r.status, c.status) << '"' << c.text << '"';
    if (c.value != nullptr) {
      EXPECT_EQ(Bits(r.value), Bits(Nearest(c.value))) << '"' << c.text << "\" read as " << r.value;
    } else {
      EXPECT_EQ(Bits(r.value), Bits(0.0)) << '"' << c.text << '"';  // 0 after every failure
    }
  }
}

// Typed fractions denote their decimal value: 3.5 is exactly 3.5, so that
// rounding, subscripts and range counts see the number the user wrote.
TEST(StringToReal, FractionsAreExact) {
  struct Case { const char* text; double value; };
  // Each fraction is a sum of powers of two, for instance 0.0625 = 1/16, so the C++ literal is
  // exact and can serve as the expected value.
  const Case cases[] = {
      {".5", 0.5}, {"3.5", 3.5}, {"2.5", 2.5}, {"1.5", 1.5}, {"0.25", 0.25},
      {"0.125", 0.125}, {"-7.75", -7.75}, {"12345.0625", 12345.0625},
  };
  for (const Case& c : cases) {
    Read r = ReadReal(c.text);
    EXPECT_EQ(r.status, 0) << c.text;
    EXPECT_EQ(Bits(r.value), Bits(c.value)) << c.text;
  }
  // 0.1 has no exact double, so here the nearest one is expected.
  EXPECT_EQ(Bits(ReadReal("0.1").value), Bits(Nearest("0.1")));
  // The sign of a typed zero is kept.
  EXPECT_EQ(Bits(ReadReal("-0").value), Bits(-0.0));
}

// ---- StringToReal: correct rounding ------------------------------------------

// The exact decimal text of m x 2^e2: plain for e2 < 0 (no exponent, so
// tiny values pass the exponent test), d.ddd...eN for e2 >= 0.
std::string ExactDecimal(std::uint64_t m, int e2) {
  // m must not be 0: the digit list would stay empty and d.back() below would have nothing to
  // read.
  std::vector<int> d;  // decimal digits, least significant first
  for (std::uint64_t v = m; v != 0; v /= 10) d.push_back(static_cast<int>(v % 10));
  // Multiplies the whole number by f in place, carrying from the lowest digit up. With f at most 5
  // a step reaches at most 9 x 5 + 4 = 49, so the carry is a single digit.
  auto mul = [&](int f) {
    int carry = 0;
    for (int& x : d) {
      int t = x * f + carry;
      x = t % 10;
      carry = t / 10;
    }
    for (; carry != 0; carry /= 10) d.push_back(carry % 10);
  };
  std::string s;
  if (e2 >= 0) {
    for (int i = 0; i < e2; ++i) mul(2);
    // The leading digit goes before the point and the exponent is the digit count less one: m = 3,
    // e2 = 3 gives 24, written 2.4e1.
    s.push_back(static_cast<char>('0' + d.back()));
    s.push_back('.');
    for (int i = static_cast<int>(d.size()) - 2; i >= 0; --i) s.push_back(static_cast<char>('0' + d[i]));
    return s + std::string("e") + std::to_string(d.size() - 1);
  }
  // For example m = 3, e2 = -2: 3 x 25 = 75 with k = 2. The list is then padded to three digits
  // and the point follows index 2, which gives 0.75.
  for (int i = 0; i < -e2; ++i) mul(5);  // m x 5^k / 10^k
  int k = -e2;
  while (static_cast<int>(d.size()) <= k) d.push_back(0);
  for (int i = static_cast<int>(d.size()) - 1; i >= 0; --i) {
    s.push_back(static_cast<char>('0' + d[i]));
    if (i == k) s.push_back('.');
  }
  return s;
}

TEST(StringToReal, HalfwayCasesRoundToEven) {
  const std::uint64_t two53 = std::uint64_t(1) << 53;
  // Adding 1 to the bits of a positive double gives the next one up, here 1 + 2^-52.
  const double one = 1.0, oneUp = std::bit_cast<double>(Bits(1.0) + 1), oneUp2 = std::bit_cast<double>(Bits(1.0) + 2);
  // A biased exponent of 2046 with an empty fraction is 2^(2046 - 1023).
  const double big = std::bit_cast<double>(std::uint64_t(2046) << 52);  // 2^1023
  const double bigUp = std::bit_cast<double>(Bits(big) + 1);
  // The bit patterns 1 and 2 are the two smallest subnormals, 2^-1074 and 2^-1073.
  const double sub1 = std::bit_cast<double>(std::uint64_t(1)), sub2 = std::bit_cast<double>(std::uint64_t(2));
  // A text exactly halfway between the neighbours down and up; even is the one whose last bit is
  // 0, which must win the tie.
  struct Case { std::string tie; double down; double up; double even; };
  // The first two ties need opposite directions: 1 + 2^-53 goes down to 1, but 1 + 3 x 2^-53 goes
  // up to 1 + 2^-51. A reader that always rounded ties one way would fail one of them.
  const Case cases[] = {
      {ExactDecimal(two53 + 1, -53), one, oneUp, one},        // 1 + 2^-53
      {ExactDecimal(two53 + 3, -53), oneUp, oneUp2, oneUp2},  // 1 + 3 x 2^-53
      {ExactDecimal(two53 + 1, 970), big, bigUp, big},        // 2^1023 (1 + 2^-53)
      {ExactDecimal(1, -1075), 0.0, sub1, 0.0},               // half the smallest subnormal
      {ExactDecimal(3, -1075), sub1, sub2, sub2},
      {"9007199254740993", 9007199254740992.0, 9007199254740994.0, 9007199254740992.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tie.substr(0, 40));
    // The exponent is split off so that digits can be added to the end of the mantissa.
    std::string mant = c.tie, exp;
    if (auto at = mant.find('e'); at != std::string::npos) {
      exp = mant.substr(at);
      mant.resize(at);
    }
    std::string below = mant;  // just below the tie: last digit one less, then nines
    // No borrow can arise, since the last digit of each tie is not 0. The negative powers end in
    // 5, being an odd number times a power of 5.
    below.back() = static_cast<char>(below.back() - 1);
    // Without a point, the digits added below would make the whole number larger instead of
    // extending its fraction.
    if (mant.find('.') == std::string::npos) {
      mant += ".";
      below += ".";
    }
    // 9007199254740993 becomes 9007199254740992.99999, just under the tie and still nearer to the
    // lower neighbour than nothing but that neighbour's own half allows.
    below += "99999";
    struct Variant { std::string text; double want; };
    // The 1 after 900 zeros must still push the result up, so a reader that keeps a limited number
    // of digits has to remember that something nonzero followed them.
    const Variant variants[] = {
        {mant + exp, c.even},
        {mant + std::string(900, '0') + exp, c.even},  // trailing zeros beyond the kept digits
        {mant + std::string(900, '0') + "1" + exp, c.up},
        {mant + "1" + exp, c.up},
        {below + exp, c.down},
        {below + std::string(900, '9') + exp, c.down},
    };
    for (const Variant& v : variants) {
      Read r = ReadReal(v.text);
      ASSERT_EQ(r.status, 0) << v.text.size() << " characters";
      EXPECT_EQ(Bits(r.value), Bits(v.want)) << v.text.size() << " characters";
      // Checks the expected value itself as well, by comparing with the host's reader.
      EXPECT_EQ(Bits(r.value), Bits(Nearest(v.text))) << v.text.size() << " characters";
    }
  }
}

TEST(StringToReal, KnownHardValues) {
  // One text carries its leading zeros in the mantissa. That reaches far below 1e-308, while the
  // range test, which sees one integer digit and -308, still accepts it.
  const char* texts[] = {
      "1e23", "8.589973e9", "2.2250738585072011e-308", "2.2250738585072012e-308", "4.9406564584124654e-308",
      "0.000000000000000049406564584124654e-308", "7.3177701707893310e+15", "1.7899999999999999e+308",
      "123456789012345678901234567890", "0.3", "0.7", "9.999999999999999e22", "1.448997445238699",
      "5e-20", "1.0E-99", "1.0E99", "0.09999999999999999", "1.7899999999999998",
  };
  for (const char* t : texts) {
    Read r = ReadReal(t);
    ASSERT_EQ(r.status, 0) << t;
    EXPECT_EQ(Bits(r.value), Bits(Nearest(t))) << t;
  }
}

// The shortcuts for exact values (plain digits, N x 10^q up to 2^53, N over
// a power of ten that 5^k divides) and their edges, where the general
// reader takes over, all give the nearest double.
TEST(StringToReal, ExactShortcutsAndTheirEdges) {
  // 9007199254740992 is 2^53, and the next integer has no double of its own. 1e22 is the last
  // power of ten that is exact. 1953125 is 5^9, so 1953125e-9 is exactly 2^-9, while with e-10 the
  // division by 5^10 leaves a remainder. In the same way 2384185791015625 is 5^22, and the text
  // ending in 6 just misses it.
  const char* texts[] = {
      "0", "007", "9", "123456789012345", "999999999999999", "1234567890123456",
      "9007199254740992", "9007199254740993", "9007199254740995", "12345678901234567890",
      "9e15", "9.007199254740992e15", "9.007199254740993e15", "1e15", "1e16", "1e22", "1e23",
      "4503599627370497e1", "900719925474099.3e1", "7.25e1", "72.5", "0.0625", "1.1920928955078125e-7",
      "2.384185791015625e-7", "2384185791015625e-22", "2384185791015626e-22", "0.1", "0.3",
      "1.5E-7", "3.14159265358979", "12345.0625", "0.2384185791015625", "5e-22", "5e-23",
      "1953125e-9", "1953125e-10", "476837158203125e-22", "2.2250738585072014e-308",
  };
  for (const char* text : texts) {
    Read r = ReadReal(text);
    EXPECT_EQ(r.status, 0) << text;
    EXPECT_EQ(Bits(r.value), Bits(Nearest(text))) << text;
    // The same text is read by both paths, which must agree to the last bit.
    std::string spaced = std::string(" ") + text + " ";  // blanks take the general reader
    EXPECT_EQ(Bits(ReadReal(spaced).value), Bits(Nearest(text))) << text;
  }
}

TEST(StringToReal, RandomTextsMatchTheNearestDouble) {
  // The fixed seed makes every run test the same texts, so a failure can be repeated.
  std::mt19937_64 rng(20240611);
  auto pick = [&](int lo, int hi) { return static_cast<int>(lo + rng() % static_cast<std::uint64_t>(hi - lo + 1)); };
  for (int iter = 0; iter < 4000; ++iter) {
    // Every tenth text is long, up to 900 digits, to go far beyond what a double can hold.
    int ndig = iter % 10 == 0 ? pick(20, 900) : pick(1, 22);
    std::string digits;
    for (int i = 0; i < ndig; ++i) digits.push_back(static_cast<char>('0' + pick(0, 9)));
    // At most 90 integer digits, which stays clear of the limit of 100 that gives status 6.
    int nint = pick(0, ndig < 90 ? ndig : 90);
    std::string text = digits.substr(0, nint) + "." + digits.substr(nint);
    if (iter % 3 != 0) {
      int E = pick(-308, 307);  // inside the accepted exponent band
      // Taking off nint - 1 cancels what the range test adds for the integer digits, so it sees
      // exactly E. With E at most 307 the value stays below 1e308: nint = 3 and E = 307 are
      // written as ddd.ddde305.
      text += std::string("e") + std::to_string(E - nint + 1);
    }
    Read r = ReadReal(text);
    ASSERT_EQ(r.status, 0) << text;
    ASSERT_EQ(Bits(r.value), Bits(Nearest(text))) << text;
  }
}

// ---- Numbers to text ----------------------------------------------------------

TEST(FormatReal, FixedAndScientificExamples) {
  struct Case { double x; int width; int d; const char* text; };
  // A negative d asks for scientific notation with that many decimals, so -5 gives five. Halves
  // round away from zero: 2.5 without decimals prints 3. The width is a minimum, and 1.000E+15
  // takes nine places in a field of eight. A small negative number keeps its sign as -0.000, but
  // negative zero prints without one.
  const Case cases[] = {
      // fixed, width 8, 3 decimals
      {1, 8, 3, "   1.000"},
      {-12.5, 8, 3, " -12.500"},
      {0.05, 8, 3, "   0.050"},
      {0.0996, 8, 3, "   0.100"},
      {0.0004, 8, 3, "   0.000"},
      {0.0005, 8, 3, "   0.001"},
      {123.4567, 8, 3, " 123.457"},
      {-0.0001, 8, 3, "  -0.000"},
      {999.9996, 8, 3, "1000.000"},
      {0, 8, 3, "   0.000"},
      {-0.0, 8, 3, "   0.000"},
      {1.0E15, 8, 3, "1.000E+15"},  // never fixed from 1E15 upward
      {999999999999999.0, 22, 0, "       999999999999999"},
      {1.0E-100, 8, 3, "   0.000"},
      {0.1, 22, 15, "     0.100000000000000"},
      {1.0 / 3.0, 22, 15, "     0.333333333333333"},
      {2.5, 4, 0, "   3"},
      {0.4, 4, 0, "   0"},
      {0.6, 4, 0, "   1"},
      {1.5, 8, 25, "1.500000000000000"},  // decimals clamp to 15
      // scientific, width 13, 5 decimals
      {12345.678, 13, -5, "  1.23457E+04"},
      {0, 13, -5, "  0.00000E+00"},
      {-0.00123, 13, -5, " -1.23000E-03"},
      {9.999996, 13, -5, "  1.00000E+01"},
      {1.0E99, 13, -5, "  1.00000E+99"},
      {1.0E-99, 13, -5, "  1.00000E-99"},
      {1.0E-120, 13, -5, " 1.00000E-120"},   // below 1E-99: three exponent digits
      {4.9406564584124654E-324, 13, -5, " 4.94066E-324"},
      // beyond Huge: no padding
      {2.0E99, 13, -5, "+INFINITY"},
      {-2.0E99, 8, 3, "-INFINITY"},
  };
  for (const Case& c : cases) {
    // 40 characters and the terminator.
    char s[41];
    display::FormatReal(c.x, c.width, c.d, s, 40);
    EXPECT_STREQ(s, c.text) << c.x << " width " << c.width << " d " << c.d;
  }
}

TEST(FormatReal, ScientificWithoutDecimals) {
  char s[41];
  display::RealToScientific(1.0E20, 8, 0, s, 40);
  EXPECT_STREQ(s, "   1E+20");
  // Width 0 adds no padding, and with no decimals the point is left out too.
  display::RealToScientific(-2.5, 0, 0, s, 40);
  EXPECT_STREQ(s, "-3E+00");
  display::RealToFixed(1.0E20, 8, 0, s, 40);  // fixed never writes 21 digits
  EXPECT_STREQ(s, "   1E+20");
}

TEST(FormatReal, RespectsCapacity) {
  control::Str<5> s;
  display::RealToFixed(123.4567, 8, 3, s);
  // The full number 123.457 needs seven places, so it is cut on the right and gets no padding.
  EXPECT_STREQ(s.c_str(), "123.4");
  control::Str<6> t;
  display::RealToFixed(1, 8, 3, t);  // padding stops at the capacity
  // Width 8 asks for three blanks, but the five characters of the number leave room for one.
  EXPECT_STREQ(t.c_str(), " 1.000");
}

TEST(CardToString, PaddingAndOverflowFill) {
  control::Str<10> s;
  display::CardToString(7, s, 4);
  EXPECT_STREQ(s.c_str(), "   7");
  display::CardToString(12345, s, 2);
  // The number is wider than the field and is written in full.
  EXPECT_STREQ(s.c_str(), "12345");
  display::CardToString(0, s, 0);
  EXPECT_STREQ(s.c_str(), "0");
  display::CardToString(65535, s, 10);
  EXPECT_STREQ(s.c_str(), "     65535");
  control::Str<3> small;
  display::CardToString(12345, small, 6);
  // Five digits do not fit in three places. Unlike RealToFixed, which cuts, this fills the string
  // with question marks, since "123" would pass for a valid number.
  EXPECT_STREQ(small.c_str(), "???");
}

}  // namespace
