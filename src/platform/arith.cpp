// arith: rounding mode and floating-point traps.
#include "platform/arith.h"

#include <cfenv>
#include <cstdlib>
#include <cstring>

namespace platform {

// Sets toward-zero rounding and clears old exception flags before enabling traps, because an x87
// flag still raised would fault at the next floating-point instruction.
void SetupArithmetic(bool trap) {
  std::fesetround(FE_TOWARDZERO);
  std::feclearexcept(FE_ALL_EXCEPT);
  if (trap) feenableexcept(FE_OVERFLOW | FE_DIVBYZERO | FE_INVALID);
}

bool TrapRequested() {
  const char* v = std::getenv("QV_TRAP_FP");
  return v != nullptr && *v != 0 && std::strcmp(v, "0") != 0;
}

}  // namespace platform
