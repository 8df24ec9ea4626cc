// The set-up every numeric bench program makes before its first call: the
// program's arithmetic (rounding toward zero, no traps) and the scalar
// libraries' tables; with `transcript`, also the transcript that error
// messages are written into.
#pragma once
#include "console/user.h"
#include "numeric/mathlibc.h"
#include "numeric/mathlibr.h"
#include "platform/arith.h"

inline void StartNumericBench(bool transcript) {
  platform::SetupArithmetic(false);
  numeric::InitMathLibR();
  numeric::InitMathLibC();
  if (transcript) console::InitUser();
}
