// What the fuzz targets share: one whole session of the program per input,
// run in a sandbox directory with the floating-point traps on and a small
// heap budget, with a key source that never leaves a reader waiting, a CPU
// watchdog that breaks runaway loops, and a check that nothing of one input
// (heap blocks, variables, functions, loaded texts) survives into the next.
#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>

#include "platform/screen.h"

namespace fuzz {

// The heap budget of a fuzz session: small, so that "Out of memory" paths
// are reached and no statement runs long on a huge matrix.
constexpr std::size_t SessionHeap = 128 * 1024;

// The keys of a full-screen session. The queued keys come first; once they
// are used up the feed is dry and answers every read from a fixed round
// (Y, Enter, Esc, Alt-X, N) that ends any question, pop-up, menu, lister,
// editor or statement entry. With breakWhenDry, a dry read also marks a
// user break, so that a loop reading input stops at its next poll.
class KeyFeed : public platform::HeadlessBackend {
 public:
  int ReadKey() override;
  bool KeyWaiting() override { return !held && !queue_.empty(); }

  void Clear() { queue_.clear(); }
  void Key(int code) { queue_.push_back(code); }
  void Text(const std::string& s);  // one key per character
  // Bytes as keys: 0 is Enter, E0..FF are the keys without a character
  // (F1..F10, the cursor keys, Alt letters, Shift+Enter), any other byte is
  // its own code.
  void Bytes(const std::uint8_t* data, std::size_t size);

  bool Dry() const { return queue_.empty(); }
  int dryReads = 0;
  bool breakWhenDry = true;
  // While set, no key shows as waiting (the session's set-up polls for a
  // break, which would take the first queued keys as a break key and the
  // answer to "Abort").
  bool held = false;

 private:
  std::deque<int> queue_;
};

// Called from LLVMFuzzerInitialize: makes and enters the sandbox directory,
// asks for the floating-point traps.
void Initialize();

// True when `path` (relative to the working directory) names the sandbox
// or something in it.
bool InSandbox(const char* path);

// Writes a file into the sandbox (removed again after the input).
void WriteFile(const char* name, const std::uint8_t* data, std::size_t size,
               const char* prefix = "");

// One line-mode session: `text` is standard input; output is discarded.
void RunLineMode(const std::uint8_t* text, std::size_t size);

// What a session may differ in: a long run (the soak bench) takes a larger
// heap and no watchdog.
struct SessionOptions {
  std::size_t heap = SessionHeap;
  bool watchdog = true;  // breaks a session after 10 ms of CPU time
  // Text placed above the first prompt, as the transcript kept from a last
  // session is (whole lines, as console::PlaceEarlierText takes them).
  std::string earlier;
};

// One full-screen session on the headless screen reading `feed`. Before
// each top-level statement next() is asked whether to go on (it may queue
// the statement's keys).
void RunFullScreen(KeyFeed& feed, bool (*next)(), const SessionOptions& session = {});

// A full-screen session of the keys queued in `feed` (breakWhenDry set):
// top-level statements while keys are left, two more once the feed is dry,
// and no more than 200 in all (enough for any real sequence of keys).
void RunKeySession(KeyFeed& feed, const SessionOptions& session = {});

}  // namespace fuzz
