// Timing of INV and DET of a 10x10 complex matrix through the LU driver,
// called directly (no interpreter). Compare with bench/num1_vs_numpy.sh.
#include <benchmark/benchmark.h>

#include <random>

#include "numeric_setup.h"
#include "control/qverrors.h"
#include "numeric/ludecomp.h"
#include "numeric/mathlibc.h"
#include "numeric/mathlibr.h"
#include "platform/arith.h"

namespace {

using values::Complex;
using values::Matrix;

// The fixed seed gives the same matrix at each call of a given order, so the inverse and the
// determinant are timed on equal input.
Matrix RandomComplex(unsigned n) {
  std::mt19937 gen(7);
  std::uniform_real_distribution<double> u(0, 1);  // like rand(10) + rand(10)*i
  Matrix a;
  values::NewMatrix(a, n, n);
  for (int k = 0; k < values::Count(a); k++) a.elems[k] = Complex{u(gen), u(gen)};
  return a;
}

// The library may enter a benchmark function several times while it settles the iteration count;
// the static flag keeps the start-up to one run.
void Setup() {
  static bool done = false;
  if (done) return;
  StartNumericBench(false);
  done = true;
}

void BM_Inverse(benchmark::State& state) {
  Setup();
  Matrix a = RandomComplex(unsigned(state.range(0)));
  for (auto _ : state) {
    Matrix x;
    numeric::Inverse(x, a);
    benchmark::DoNotOptimize(x.elems);
    // Each iteration forms a new result, so it is released here, inside the timed loop; otherwise
    // memory would grow with the iteration count.
    values::DisposeMatrix(x);
  }
  // Read once after the loop, which keeps the test out of the timing; a run with an error reports
  // no time.
  if (control::ErrorFlag) state.SkipWithError("error reported");
  values::DisposeMatrix(a);
}
BENCHMARK(BM_Inverse)->Arg(10)->Arg(4);

void BM_Determinant(benchmark::State& state) {
  Setup();
  Matrix a = RandomComplex(unsigned(state.range(0)));
  for (auto _ : state) {
    Matrix d;
    numeric::Determinant(d, a);
    benchmark::DoNotOptimize(d.elems);
    values::DisposeMatrix(d);
  }
  if (control::ErrorFlag) state.SkipWithError("error reported");
  values::DisposeMatrix(a);
}
// Each Arg reaches the function as state.range(0), the order of the matrix.
BENCHMARK(BM_Determinant)->Arg(10)->Arg(4);

}  // namespace

BENCHMARK_MAIN();
