// options: command-line parsing.
#include "platform/options.h"

#include <cstring>

namespace platform {

const char* const UsageLine = "usage: qorveld [--plain] [--fresh] [--heap SIZE] [--help] [--version] [SEARCHPATH]";

const char* const HelpText =
    "usage: qorveld [--plain] [--fresh] [--heap SIZE] [--help] [--version] [SEARCHPATH]\n"
    "\n"
    "A full-screen matrix calculator for the terminal.\n"
    "\n"
    "  SEARCHPATH    directories searched for .m files, help and explanation\n"
    "                files, separated by \";\"\n"
    "  --plain       line mode: read statements from standard input and write\n"
    "                the transcript to standard output (also used whenever\n"
    "                standard input is not a terminal)\n"
    "  --fresh       start without the transcript kept from the last session\n"
    "  --heap SIZE   matrix heap budget in bytes, K or M suffix (default 16M)\n"
    "  --help        show this help and exit\n"
    "  --version     show the version and exit\n";

bool ParseSize(const char* text, std::size_t& bytes) {
  if (text == nullptr || *text == 0) return false;
  std::size_t n = 0;
  const char* p = text;
  for (; *p >= '0' && *p <= '9'; ++p) {
    if (n > (std::size_t(1) << 40)) return false;
    n = n * 10 + std::size_t(*p - '0');
  }
  if (p == text) return false;
  if (*p == 'K' || *p == 'k') { n *= 1024; ++p; }
  else if (*p == 'M' || *p == 'm') { n *= 1024 * 1024; ++p; }
  if (*p != 0 || n == 0) return false;
  bytes = n;
  return true;
}

Options ParseOptions(int argc, const char* const* argv) {
  Options o;
  int i = 1;
  for (; i < argc; ++i) {
    const char* a = argv[i];
    if (std::strcmp(a, "--plain") == 0) o.plain = true;
    else if (std::strcmp(a, "--fresh") == 0) o.fresh = true;
    else if (std::strcmp(a, "--help") == 0) o.help = true;
    else if (std::strcmp(a, "--version") == 0) o.version = true;
    else if (std::strcmp(a, "--heap") == 0 || std::strncmp(a, "--heap=", 7) == 0) {
      const char* v = a[6] == '=' ? a + 7 : (i + 1 < argc ? argv[++i] : nullptr);
      if (!ParseSize(v, o.heap)) {
        o.error = std::string("bad heap size: ") + (v ? v : "(missing)");
        return o;
      }
    } else if (std::strcmp(a, "--") == 0) { ++i; break; }
    else if (a[0] == '-' && a[1] != 0) {
      o.error = std::string("unknown option: ") + a;
      return o;
    } else break;
  }
  if (i < argc) o.searchPath = argv[i];
  return o;
}

}  // namespace platform
