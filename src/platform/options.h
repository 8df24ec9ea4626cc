// options: the command line of the program.
//
//   qorveld [--plain] [--fresh] [--heap SIZE] [--help] [--version] [SEARCHPATH]
//
// Options are recognised only before SEARCHPATH, the file search path
// (directories separated by ";"). SIZE is in bytes with an optional K or M
// suffix.
#pragma once
#include <cstddef>
#include <string>

namespace platform {

struct Options {
  bool plain = false;
  bool fresh = false;      // start without the transcript kept from the last session
  bool help = false;
  bool version = false;
  std::size_t heap = 0;    // 0: the default budget
  std::string searchPath;  // "" when none was given
  std::string error;       // non-empty: a bad option (exit status 2)
};

Options ParseOptions(int argc, const char* const* argv);
// Parses SIZE ("4096", "64K", "16M"); false when it is not a size.
bool ParseSize(const char* text, std::size_t& bytes);

extern const char* const UsageLine;
extern const char* const HelpText;

}  // namespace platform
