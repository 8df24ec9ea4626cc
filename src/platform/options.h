// options: the command line of the program.
//
//   qorveld [--plain] [--fresh] [--heap SIZE] [-h|--help] [--version]
//           [SCRIPT.m] [SEARCHPATH]
//
// Options are recognised only before the first other argument. A first
// argument that names an existing regular file is a script, whose lines
// are read as piped standard input would be; the argument after it, if
// any, is the file search path (directories separated by ";"). Otherwise
// the first argument is the search path. SIZE is in bytes with an optional
// K or M suffix.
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
  std::string script;      // "" when none was given
  std::string searchPath;  // "" when none was given
  std::string error;       // non-empty: a bad option or argument (exit status 2)
  std::string warning;     // non-empty: a doubtful argument, reported and run on
};

Options ParseOptions(int argc, const char* const* argv);
// Parses SIZE ("4096", "64K", "16M"); false when it is not a size.
bool ParseSize(const char* text, std::size_t& bytes);

extern const char* const UsageLine;
extern const char* const HelpText;

}  // namespace platform
