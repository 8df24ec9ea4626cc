// Microseconds per call of INV, DET, EIG (one and two outputs), QR and SVD
// (one and three outputs) on one seeded random 10x10 complex matrix, called
// directly (no interpreter): the figure to watch while tuning the routines.
//   num_dense_time_report [calls [name]]   (default 20000 calls, every routine)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>

#include "numeric_setup.h"
#include "console/user.h"
#include "control/qverrors.h"
#include "numeric/eigenval.h"
#include "numeric/ludecomp.h"
#include "numeric/mathlibc.h"
#include "numeric/mathlibr.h"
#include "numeric/svdecomp.h"
#include "platform/arith.h"

namespace {

using values::Matrix;

// Times three rounds of calls and returns the lowest average in microseconds per call, so a round
// slowed by other load does not count. With 20000 calls, rounds of 50000, 44000 and 46000 us
// average 2.5, 2.2 and 2.3, and 2.2 is returned. The division needs calls to be at least 1.
double Time(int calls, const std::function<void()>& f) {
  double best = 1e30;
  for (int round = 0; round < 3; ++round) {
    const auto t0 = std::chrono::steady_clock::now();
    for (int k = 0; k < calls; ++k) f();
    const std::chrono::duration<double, std::micro> d = std::chrono::steady_clock::now() - t0;
    if (d.count() / calls < best) best = d.count() / calls;
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  const int calls = argc > 1 ? std::atoi(argv[1]) : 20000;
  StartNumericBench(true);
  std::mt19937 gen(7);
  std::uniform_real_distribution<double> u(0, 1);
  Matrix A;
  values::NewMatrix(A, 10, 10);
  // The braces fix the order of the two draws, real part first, so the fixed seed fills the matrix
  // the same way on every run.
  for (int k = 0; k < values::Count(A); k++) A.elems[k] = values::Complex{u(gen), u(gen)};
  const char* only = argc > 2 ? argv[2] : nullptr;
  // The name must match exactly, case included: EIG does not also select EIG+V, and an unknown
  // name prints nothing.
  auto run = [&](const char* name, const std::function<void(Matrix&, Matrix&, Matrix&)>& f) {
    if (only != nullptr && std::strcmp(only, name) != 0) return;
    // Outputs are created and disposed inside the timed call, so their cost is in the figure and
    // results do not pile up over the three rounds.
    const double us = Time(calls, [&] {
      Matrix X = values::EmptyMatrix, Y = values::EmptyMatrix, Z = values::EmptyMatrix;
      f(X, Y, Z);
      values::DisposeMatrix(X);
      // Y and Z stay empty for routines with fewer outputs.
      if (!values::IsEmpty(Y)) values::DisposeMatrix(Y);
      if (!values::IsEmpty(Z)) values::DisposeMatrix(Z);
    });
    std::printf("%-8s %8.2f us%s\n", name, us, control::ErrorFlag ? "  (error reported)" : "");
  };
  run("INV", [&](Matrix& X, Matrix&, Matrix&) { numeric::Inverse(X, A); });
  run("DET", [&](Matrix& X, Matrix&, Matrix&) { numeric::Determinant(X, A); });
  run("EIG", [&](Matrix& X, Matrix&, Matrix&) { numeric::Eigenvalues(X, A); });
  run("EIG+V", [&](Matrix& X, Matrix& Y, Matrix&) { numeric::EigenSystem(X, Y, A); });
  run("QR", [&](Matrix& X, Matrix& Y, Matrix&) { numeric::QRDecompose(X, Y, A); });
  run("SVD", [&](Matrix& X, Matrix&, Matrix&) { numeric::SingularValues(X, A); });
  run("SVD+UV", [&](Matrix& X, Matrix& Y, Matrix& Z) { numeric::SingularValueDecomposition(X, Y, Z, A); });
  values::DisposeMatrix(A);
  return 0;
}
