// Saves one file again and again through the program's whole-file write,
// alternating two texts of about 50 KB (of different lengths), until it is
// killed. save_kill.sh kills it at random moments and checks the file.
// Usage: qv_save_loop FILE
#include <cstdio>
#include <string>

#include "platform/wholefile.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: qv_save_loop FILE\n");
    return 2;
  }
  std::string texts[2];
  for (int i = 0; i < 50000; ++i) texts[0] += static_cast<char>('a' + i % 26);
  for (int i = 0; i < 51200; ++i) texts[1] += static_cast<char>('A' + i % 26);
  for (unsigned long n = 0;; ++n) {
    const std::string& t = texts[n % 2];
    if (platform::WriteWholeFile(argv[1], t.data(), t.size()) != 0) return 1;
  }
}
