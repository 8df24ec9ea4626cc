// Fuzz target: arbitrary bytes as key codes typed into the full-screen
// transcript on the headless screen (statement entry, recall, scrolling,
// F1/F2 help, F10 menus, and whatever those lead to). When the keys run out
// the feed answers every further read and marks a break, and the session
// ends after two more statements.
#include <cstddef>
#include <cstdint>

#include "fuzz/harness.h"

namespace {

fuzz::KeyFeed feed;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::Initialize();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  feed.Clear();
  feed.Bytes(data, size);
  fuzz::RunKeySession(feed);
  return 0;
}
