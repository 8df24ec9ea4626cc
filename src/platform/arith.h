// arith: floating-point set-up of the host.
//
// The system computes with rounding toward zero; stored reals are double,
// working values long double (x87 extended on x86-64). Test builds and runs
// with QV_TRAP_FP set in the environment also trap overflow, division by
// zero and invalid operations, so an unguarded operation fails at once.
#pragma once

namespace platform {

// Sets toward-zero rounding; with trap true also enables the three traps.
void SetupArithmetic(bool trap);
// True when QV_TRAP_FP is set (non-empty, not "0") in the environment.
bool TrapRequested();

// Runs f under round-to-nearest and restores toward-zero rounding after it
// (for the few places that must round correctly, such as reading numbers).
template <class F>
auto WithNearestRounding(F f) -> decltype(f());

}  // namespace platform

#include <cfenv>
#include <type_traits>
template <class F>
auto platform::WithNearestRounding(F f) -> decltype(f()) {
  int saved = std::fegetround();
  std::fesetround(FE_TONEAREST);
  if constexpr (std::is_void_v<decltype(f())>) {
    f();
    std::fesetround(saved);
  } else {
    auto r = f();
    std::fesetround(saved);
    return r;
  }
}
