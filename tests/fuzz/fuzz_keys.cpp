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
int statements = 0;
int dryStatements = 0;

// Top-level statements of one input: enough for any real sequence of keys.
constexpr int MaxStatements = 200;

bool Next() {
  if (++statements > MaxStatements) return false;
  return !feed.Dry() || ++dryStatements <= 2;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::Initialize();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  feed.Clear();
  feed.breakWhenDry = true;
  statements = dryStatements = 0;
  feed.Bytes(data, size);
  fuzz::RunFullScreen(feed, Next);
  return 0;
}
