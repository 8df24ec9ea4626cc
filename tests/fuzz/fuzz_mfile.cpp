// Fuzz target: arbitrary bytes as the text of .m files. The text is written
// as fzs.m (run as a script, and called, in case it is a function file of
// that name) and, after a function header, as fzf.m (called with one and
// two outputs). The statements run on the full-screen transcript, where an
// execution error asks whether to search for its place in the files: the
// answer is yes, so the search recompiles the text as well.
#include <cstddef>
#include <cstdint>

#include "fuzz/harness.h"

namespace {

fuzz::KeyFeed feed;
int statement = 0;

const char* const Statements[] = {
    "fzs",
    "y = fzf(2)",
    "[p, q] = fzf([1 2; 3 4], 'ab');",
    "z = fzs(3)",
    "fzs",
};

bool Next() {
  if (statement >= static_cast<int>(sizeof Statements / sizeof Statements[0])) return false;
  feed.Clear();
  feed.Text(Statements[statement++]);
  feed.Key(13);
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::Initialize();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::WriteFile("fzs.m", data, size);
  fuzz::WriteFile("fzf.m", data, size, "function [y, z] = fzf(a, b)\n");
  // Pop-ups take the feed's dry answers; loops are stopped by the watchdog.
  feed.Clear();
  feed.breakWhenDry = false;
  statement = 0;
  fuzz::RunFullScreen(feed, Next);
  return 0;
}
