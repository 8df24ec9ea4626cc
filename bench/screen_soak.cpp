// Soak of the full screen: one long session on the headless screen, typed
// by queued keys, through the fuzz targets' session harness (sandbox
// directory, key feed, no process started, heap empty at the end). Rounds
// of mixed statements: assignments, products, INV, DET, QR, EIG, SVD, user
// functions (one recursive), a script, execution and syntax errors, and the
// F10 menus answered by keys (FORMAT long and short, WHO, HOW, DIARY ?),
// the lister opened on a file and left. Prints the peak and current RSS and
// the heap's allocated total at samples; the heap's total after the last
// statement (every variable and function cleared) must equal the one
// before the first.
//   screen_soak [STATEMENTS]     (default 200000)
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "console/keyboard.h"
#include "fuzz/harness.h"
#include "platform/heap.h"

namespace {

long started = 0;     // statements begun
// The harness's key feed; a read with nothing queued is told with the
// statement it came in.
struct Feed : fuzz::KeyFeed {
  int ReadKey() override {
    if (Dry() && std::getenv("QV_SOAK_DEBUG") != nullptr)
      std::fprintf(stderr, "dry read in statement %ld\n", started);
    return KeyFeed::ReadKey();
  }
} feed;

// One statement of a round: its keys (typed text, then special keys).
struct Step {
  const char* text;         // typed, then Enter unless empty
  std::vector<int> keys;    // after the text
};

std::vector<Step> Round() {
  using namespace console;
  return {
      {"a = [1 2; 3 4] + k*ones(2,2);", {}},
      {"b = a * a';", {}},
      {"c = inv(b) * det(b)", {}},
      {"d = sqadd(a, 1);", {'Y'}},  // an execution error inside a function, found
      {"u = sqadd(2, k);", {}},
      {"e = fact(6);", {}},
      {"step", {}},
      {"[q r] = qr(a);", {}},
      {"v = eig(b);", {}},
      {"w = svd(a)", {}},
      {"y = [1 2] + [1 2 3];", {}},    // execution error
      {"z = (1 + ;", {}},              // syntax error
      {"h = undefinedname + 1;", {}},  // execution error
      {"", {KeyF10, 'F', '2'}},        // FORMAT long
      {"pi * k", {}},
      {"", {KeyF10, 'F', '1'}},        // FORMAT short
      {"", {KeyF10, 'I', 'V'}},        // WHO
      {"", {KeyF10, 'I', 'M'}},        // HOW
      {"", {KeyF10, 'I', 'D'}},        // DIARY ?
      {"type sqadd.m", {KeyPgDn, KeyDown, KeyUp, KeyF10, 'X'}},  // the lister, left
      {"k = k + 1;", {}},
  };
}

std::vector<Step> round;
long total = 0;       // statements asked for
int tail = 0;         // the closing statements queued so far
std::size_t heapStart = 0, heapEnd = 0;
bool sampled[5] = {};
std::chrono::steady_clock::time_point t0;

// Every variable and function goes ("clear" asks first).
const Step Closing[] = {{"clear", {'Y'}}, {"clear functions", {}}};
constexpr int ClosingCount = 2;

long StatusKB(const char* field) {
  std::FILE* f = std::fopen("/proc/self/status", "r");
  if (f == nullptr) return -1;
  char line[256];
  long kb = -1;
  const std::size_t n = std::strlen(field);
  while (std::fgets(line, sizeof line, f) != nullptr)
    if (std::strncmp(line, field, n) == 0) kb = std::atol(line + n + 1);
  std::fclose(f);
  return kb;
}

void Sample(int quarter) {
  if (sampled[quarter]) return;
  sampled[quarter] = true;
  const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  std::printf("at %3d%% (%8ld statements, %7.2f s): peak RSS %ld KB, RSS %ld KB, heap allocated %zu B\n",
              quarter * 25, started, s, StatusKB("VmHWM:"), StatusKB("VmRSS:"),
              platform::HeapAllocated());
  std::fflush(stdout);
}

void Queue(const Step& step) {
  feed.Text(step.text);
  if (step.text[0] != 0) feed.Key(console::KeyEnter);
  for (int k : step.keys) feed.Key(k);
}

bool Next() {
  if (!feed.Dry()) {
    std::fprintf(stderr, "screen_soak: keys left unread before statement %ld\n", started);
    std::exit(1);
  }
  if (started == 0) heapStart = platform::HeapAllocated();
  for (int q = 0; q < 4; ++q)
    if (started == total * q / 4) Sample(q);
  if (started < total) {
    if (started == 0) {
      feed.Text("k = 0; t = 0;");
      feed.Key(console::KeyEnter);
    } else {
      Queue(round[static_cast<std::size_t>(started - 1) % round.size()]);
    }
    ++started;
    return true;
  }
  if (tail < ClosingCount) {
    Queue(Closing[tail++]);
    return true;
  }
  heapEnd = platform::HeapAllocated();
  Sample(4);
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  total = argc > 1 ? std::atol(argv[1]) : 200000;
  if (total < 1) total = 1;
  round = Round();
  fuzz::Initialize();
  static const char sqadd[] = "function s = sqadd(a, b)\ns = a.^2 + b;\n";
  static const char fact[] =
      "function f = fact(n)\nif n <= 1\n  f = 1;\n  return\nend\nf = n * fact(n - 1);\n";
  static const char step[] = "t = t + 1;\n";
  fuzz::WriteFile("sqadd.m", reinterpret_cast<const std::uint8_t*>(sqadd), sizeof sqadd - 1);
  fuzz::WriteFile("fact.m", reinterpret_cast<const std::uint8_t*>(fact), sizeof fact - 1);
  fuzz::WriteFile("step.m", reinterpret_cast<const std::uint8_t*>(step), sizeof step - 1);
  feed.breakWhenDry = false;
  fuzz::SessionOptions session;
  session.heap = 0;  // the program's default budget
  session.watchdog = false;
  t0 = std::chrono::steady_clock::now();
  fuzz::RunFullScreen(feed, Next, session);  // the heap must be empty after it
  const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  std::printf("statements: %ld (+ %d closing); wall %.3f s\n", started, ClosingCount, s);
  std::printf("heap allocated: start %zu B, end %zu B\n", heapStart, heapEnd);
  // Every read was answered by a queued key: the statements ran as planned.
  if (feed.dryReads != 0) {
    std::printf("%d keys were read after the queued ones ran out\n", feed.dryReads);
    return 1;
  }
  if (heapStart != heapEnd) {
    std::printf("the heap did not come back to its start value\n");
    return 1;
  }
  return 0;
}
