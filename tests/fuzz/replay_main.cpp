// Replays inputs through a fuzz target's entry point, round after round in
// one process, and checks that the memory the C++ heap holds after the
// second round is what it holds after the last: a session that leaves
// something behind (reachable, so no leak report names it) grows it.
//   replay_TARGET ROUNDS FILE...
#include <sanitizer/allocator_interface.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s ROUNDS FILE...\n", argv[0]);
    return 2;
  }
  const int rounds = std::atoi(argv[1]);
  std::vector<std::string> inputs;
  for (int i = 2; i < argc; ++i) {
    std::ifstream f(argv[i], std::ios::binary);
    inputs.emplace_back(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
  }
  LLVMFuzzerInitialize(&argc, &argv);
  std::size_t settled = 0;
  for (int r = 1; r <= rounds; ++r) {
    for (const std::string& in : inputs)
      LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(in.data()), in.size());
    if (r == 2) settled = __sanitizer_get_current_allocated_bytes();
  }
  const std::size_t last = __sanitizer_get_current_allocated_bytes();
  std::printf("%zu inputs, %d rounds: heap after round 2 %zu bytes, after round %d %zu bytes\n",
              inputs.size(), rounds, settled, rounds, last);
  if (rounds > 2 && last > settled) {
    std::printf("the sessions leave memory behind\n");
    return 1;
  }
  return 0;
}
