// Bit-for-bit fingerprint of INV, DET and LU on matrices whose elements
// reach far outside the band, up to the largest stored reals.
//
// The elimination and the substitutions leave out the range test of their
// sums where a bound proves that none can pass the double range; on these
// matrices the bounds often fail and the tested sums take over. The corpus:
// random complex and real matrices of every order 1..10 whose elements (all
// or some), rows or columns are scaled by powers of ten from 1E-300 to
// 1E308; matrices with one large column or row; a large pivot followed by a
// tiny one with large elements of L below; small pivots and one large one
// whose product stays inside the band (the largest element of L then
// defeats the bound of the forward substitution); unit upper chains with
// elements up to Huge above the diagonal, whose inverses overflow in the
// back substitution. Every output's bits, its shape, the error flag and the
// numbered message go into one FNV-1a hash; the counts of each message show
// which errors the corpus reaches.
//   lu_extreme_bits_report [count]   (default 20000 matrices)
// With the default count the hash must be the one printed as "expected",
// taken from the code before its range tests were bounded.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <string>

#include "numeric_setup.h"
#include "console/user.h"
#include "control/qverrors.h"
#include "numeric/ludecomp.h"
#include "numeric/mathlibc.h"
#include "numeric/mathlibr.h"
#include "platform/arith.h"
#include "values/matrices.h"

namespace {

using values::Complex;
using values::Matrix;

constexpr std::uint64_t Expected = 0x3ecd1f9f709df0abull;  // with the default count

std::uint64_t Hash = 1469598103934665603ull;
void Bytes(const void* p, std::size_t n) {
  const unsigned char* b = static_cast<const unsigned char*>(p);
  for (std::size_t i = 0; i < n; ++i) {
    Hash ^= b[i];
    Hash *= 1099511628211ull;
  }
}
void U64(std::uint64_t x) { Bytes(&x, sizeof x); }

std::map<std::string, long> Messages;

// The flag, the message after an error, and the output; clears the flag.
void Note(Matrix* M1, Matrix* M2) {
  U64(control::ErrorFlag);
  if (control::ErrorFlag) {
    const control::TextRange& t = console::UserBuffer;
    const int end = console::Editor().btx;
    const int from = end > 60 ? end - 60 : 0;
    Bytes(t.text + from, std::size_t(end - from));
    // The last message stands as "[code]", a separator, ": " and its text.
    const std::string tail(t.text + from, std::size_t(end - from));
    const std::size_t open = tail.rfind('[');
    std::string message = "(no message)";
    if (open != std::string::npos) {
      const std::size_t close = tail.find_first_of("\r\n", open);
      message = tail.substr(open, close == std::string::npos ? std::string::npos : close - open);
      for (char& c : message)
        if (c < 32 || c > 126) c = ' ';
    }
    Messages[message]++;
  }
  for (Matrix* M : {M1, M2}) {
    if (M == nullptr) continue;
    U64(M->rows);
    U64(M->cols);
    for (int k = 0; k < values::Count(*M); ++k) {
      Bytes(&M->elems[k].re, sizeof(double));
      Bytes(&M->elems[k].im, sizeof(double));
    }
    values::DisposeMatrix(*M);
  }
  control::ErrorFlag = false;
}

std::mt19937_64 Gen(20261225);
double Uniform() { return std::uniform_real_distribution<double>(0, 1)(Gen); }
int Between(int lo, int hi) { return lo + int(Gen() % std::uint64_t(hi - lo + 1)); }
double Ten(int e) { return numeric::PowerOfTen(e); }
// 10^e for e up to 308 (PowerOfTen stops at 1E307).
double Scale(int e) { return e > 307 ? Ten(e - 100) * Ten(100) : Ten(e); }

enum Kind { KElements, KSomeElements, KMixed, KTinyPivot, KSpread, KRowsColumns, KLargeColumn, KLargeRow, KChain, KKinds };

Matrix Make(Kind kind, unsigned n, bool real) {
  Matrix A;
  values::NewMatrix(A, n, n);
  int rowExp[values::WorkOrder + 1], colExp[values::WorkOrder + 1];
  for (unsigned i = 1; i <= n; ++i) {
    rowExp[i] = Between(-150, 154);
    colExp[i] = Between(-150, 154);
  }
  const unsigned special = unsigned(Between(1, int(n)));
  const int big = Between(200, 308);
  for (unsigned i = 1; i <= n; ++i)
    for (unsigned j = 1; j <= n; ++j) {
      Complex z{2 * Uniform() - 1, real ? 0.0 : 2 * Uniform() - 1};
      double s = 1;
      switch (kind) {
        case KElements:
          s = Scale(Between(-300, 308));
          break;
        case KSomeElements:
          s = Uniform() < 0.3 ? Scale(Between(-300, 308)) : 1;
          break;
        case KMixed: {
          const double u = Uniform();
          s = u < 0.5 ? 1 : u < 0.8 ? Scale(Between(-100, 100)) : Scale(Between(150, 308));
          break;
        }
        case KTinyPivot:  // a large pivot, a tiny one, large elements of L below
          if (i == 1) s = j == 1 ? Scale(Between(60, 99)) : 0;
          else if (i == 2) s = j == 2 ? Scale(Between(-95, -60)) : j == 1 ? 0 : Scale(Between(-100, 0));
          else s = j == 1 ? Scale(Between(150, 290)) : j == i ? Scale(Between(0, 100)) : Scale(Between(-50, 50));
          break;
        case KSpread:  // small pivots and one large one, their product inside the band
          if (i == j) {
            z = Complex{1 + Uniform(), real ? 0.0 : Uniform()};
            s = i < n ? Scale(Between(-99, -85)) : Scale(std::min(308, Between(150, 99 + 85 * int(n - 1))));
          } else {
            s = Uniform() < 0.3 ? Scale(Between(-140, -100)) : 0;
          }
          break;
        case KRowsColumns:
          s = Scale(rowExp[i] + colExp[j]);
          break;
        case KLargeColumn:
          s = j == special ? Scale(big) : 1;
          break;
        case KLargeRow:
          s = i == special ? Scale(big) : 1;
          break;
        case KChain:
          z = i == j ? Complex{1, 0} : j > i ? z : Complex{0, 0};
          s = j > i ? Scale(Between(50, 99)) : 1;
          break;
        default:
          break;
      }
      // The parts stay below the largest stored real: |z| < 1, s < 1.8E308.
      values::Elem(A, int(i), int(j)) = Complex{z.re * s, z.im * s};
    }
  return A;
}

}  // namespace

int main(int argc, char** argv) {
  const int count = argc > 1 ? std::atoi(argv[1]) : 20000;
  StartNumericBench(true);
  for (int k = 0; k < count; ++k) {
    const Kind kind = Kind(k % KKinds);
    const unsigned n = unsigned(k / KKinds % values::WorkOrder) + 1;
    Matrix A = Make(kind, n, k / (KKinds * values::WorkOrder) % 3 == 0);
    Matrix X, Y;
    numeric::Inverse(X, A);
    Note(&X, nullptr);
    numeric::Determinant(X, A);
    Note(&X, nullptr);
    numeric::LUDecompose(X, Y, A);
    Note(&X, &Y);
    values::DisposeMatrix(A);
  }
  for (const auto& m : Messages) std::printf("%8ld  %s\n", m.second, m.first.c_str());
  std::printf("hash %016llx", static_cast<unsigned long long>(Hash));
  if (count == 20000) std::printf("  expected %016llx  %s", static_cast<unsigned long long>(Expected),
                                  Hash == Expected ? "OK" : "DIFFERS");
  std::printf("\n");
  return count == 20000 && Hash != Expected ? 1 : 0;
}
