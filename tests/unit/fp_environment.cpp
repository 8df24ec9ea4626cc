// Every unit test runs under the arithmetic of the program: toward-zero
// rounding, and the overflow, division-by-zero and invalid traps.
#include <gtest/gtest.h>

#include "platform/arith.h"

namespace {
class ArithmeticEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { platform::SetupArithmetic(true); }
};
const auto* const arithmeticEnv = ::testing::AddGlobalTestEnvironment(new ArithmeticEnvironment);
}  // namespace
