// CPU time and memory of one PLOT of the largest matrix: 4095 elements as
// one vector, and as 1365 rows of three series; the chart is written into
// the transcript, as at the console. Prints, for each, the median and the
// slowest CPU time of one call over many, and the heap in use (the
// system's tracked heap and the C library's) before and after the calls.
//   plot_report [calls]   (default 2000)
#include <malloc.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

#include "numeric_setup.h"
#include "console/user.h"
#include "control/globals.h"
#include "display/plot.h"
#include "platform/heap.h"
#include "values/matrices.h"

namespace {

using values::Matrix;

double CpuMicroseconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) / 1e3;
}

template <class F>
void Report(const char* what, int calls, F plot) {
  plot();  // the transcript reaches its steady state (discarding from the top)
  std::vector<double> times(static_cast<std::size_t>(calls));
  const std::size_t tracked = platform::HeapAllocated();
  const std::size_t libc = mallinfo2().uordblks;
  for (double& t : times) {
    const double t0 = CpuMicroseconds();
    plot();
    t = CpuMicroseconds() - t0;
  }
  const std::size_t trackedAfter = platform::HeapAllocated();
  const std::size_t libcAfter = mallinfo2().uordblks;
  std::sort(times.begin(), times.end());
  std::printf("%-34s median %7.1f us  slowest %7.1f us  tracked heap %zu -> %zu B  C heap %zu -> %zu B\n", what,
              times[times.size() / 2], times.back(), tracked, trackedAfter, libc, libcAfter);
}

}  // namespace

int main(int argc, char** argv) {
  const int calls = argc > 1 ? std::max(1, std::atoi(argv[1])) : 2000;
  control::InitGlobals();
  StartNumericBench(true);
  Matrix V = values::EmptyMatrix, M = values::EmptyMatrix;
  values::NewMatrix(V, 1, 4095);
  values::NewMatrix(M, 1365, 3);
  for (int k = 0; k < 4095; ++k) {
    // A sine with a slow drift: every column of the chart gets a stretch.
    const double x = k * 0.01;
    V.elems[k] = values::Complex{std::sin(x) + x * 0.02, 0.0};
    M.elems[k] = values::Complex{k % 3 == 0 ? std::sin(x) : k % 3 == 1 ? std::cos(x) : x * 0.02, 0.0};
  }
  std::printf("PLOT of the largest matrix, %d calls each (CPU time of one call)\n", calls);
  Report("1-by-4095 vector", calls, [&] { display::Plot(V); });
  Report("1365-by-3 matrix (three series)", calls, [&] { display::Plot(M); });
  values::DisposeMatrix(V);
  values::DisposeMatrix(M);
  return 0;
}
