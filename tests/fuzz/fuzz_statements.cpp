// Fuzz target: arbitrary bytes as the standard input of a line-mode run —
// every line a statement, a command or an answer to INPUT — through the
// whole statement cycle.
#include <cstddef>
#include <cstdint>

#include "fuzz/harness.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::Initialize();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::RunLineMode(data, size);
  return 0;
}
