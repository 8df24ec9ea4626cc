// Cost of one call of the system's own elementary functions and of the
// complex modulus, which the dense factorisations form for every pivot
// candidate and row scale.
#include <benchmark/benchmark.h>

#include "numeric_setup.h"
#include "numeric/mathlibc.h"
#include "numeric/mathlibr.h"
#include "platform/arith.h"

namespace {

void Setup() {
  static bool done = false;
  if (done) return;
  StartNumericBench(false);
  done = true;
}

template <double (*F)(double)>
void BM_Real(benchmark::State& state) {
  Setup();
  double x = 0.3;
  for (auto _ : state) {
    benchmark::DoNotOptimize(F(x));
    x = x < 100 ? x * 1.37 : 0.3;
  }
}
BENCHMARK(BM_Real<numeric::RealSqrt>)->Name("RealSqrt");
BENCHMARK(BM_Real<numeric::RealExp>)->Name("RealExp");
BENCHMARK(BM_Real<numeric::RealLog>)->Name("RealLog");
BENCHMARK(BM_Real<numeric::RealSin>)->Name("RealSin");
BENCHMARK(BM_Real<numeric::RealArcTan>)->Name("RealArcTan");

void BM_CAbs(benchmark::State& state) {
  Setup();
  values::Complex z{0.3, 0.7};
  for (auto _ : state) {
    benchmark::DoNotOptimize(numeric::CAbs(z));
    z.re = z.re < 100 ? z.re * 1.37 : 0.3;
  }
}
BENCHMARK(BM_CAbs);

void BM_CDiv(benchmark::State& state) {
  Setup();
  values::Complex a{0.3, 0.7}, b{1.1, -0.4}, r;
  for (auto _ : state) {
    numeric::CDiv(r, a, b);
    benchmark::DoNotOptimize(r);
    a.re = a.re < 100 ? a.re * 1.37 : 0.3;
  }
}
BENCHMARK(BM_CDiv);

}  // namespace

BENCHMARK_MAIN();
