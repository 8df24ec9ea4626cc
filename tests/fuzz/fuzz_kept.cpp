// Fuzz target: bytes as the file of a kept transcript and the keys typed
// over it. The bytes before the first 0 (which a kept file never holds)
// are the file's: the part of them the program would place (its tail from
// a line of a kind, in the bytes a kept file may hold) must pass the
// check made at start-up, and goes above the first prompt. The bytes after
// the 0 are keys, as in fuzz_keys: recall, scrolling and editing over the
// kept text, and statements whose output discards it.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "console/user.h"
#include "env/lastsession.h"
#include "fuzz/harness.h"

namespace {

fuzz::KeyFeed feed;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::Initialize();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const void* zero = std::memchr(data, 0, size);
  const std::size_t fileSize = zero ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(zero) - data) : size;
  std::string file(reinterpret_cast<const char*>(data), fileSize);
  if (file.empty() || file.back() != '\n') file += '\n';
  fuzz::SessionOptions session;
  session.earlier = env::KeptTail(file.data(), file.size(), console::EarlierTextCap);
  if (!session.earlier.empty() &&
      env::CheckKeptText(session.earlier.data(), session.earlier.size()) != env::KeptCheck::Good)
    __builtin_trap();  // what the program saves it must load again
  feed.Clear();
  if (zero != nullptr) feed.Bytes(data + fileSize + 1, size - fileSize - 1);
  fuzz::RunKeySession(feed, session);
  return 0;
}
