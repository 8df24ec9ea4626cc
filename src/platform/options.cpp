// options: command-line parsing.
#include "platform/options.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace platform {

// Turns the command line into an Options value and does the checks that need the host.
// ParseOptions walks argv once: leading options first, with ParseSize reading the heap size, then
// at most a script and a search path, told apart by asking the host what the first name is. A bad
// argument fills the error field and returns at once, while a search path element that
// MissingDirectory rejects only fills the warning.
const char* const UsageLine =
    "usage: qorveld [--plain] [--fresh] [--heap SIZE] [-h|--help] [--version] [SCRIPT.m] [SEARCHPATH]";

// The first line repeats UsageLine word for word, so a new option has to be added to both.
const char* const HelpText =
    "usage: qorveld [--plain] [--fresh] [--heap SIZE] [-h|--help] [--version] [SCRIPT.m] [SEARCHPATH]\n"
    "\n"
    "A full-screen matrix calculator for the terminal.\n"
    "\n"
    "  SCRIPT.m      run the statements of this file as if piped to standard\n"
    "                input, then exit\n"
    "  SEARCHPATH    directories searched for .m files, help and explanation\n"
    "                files, separated by \";\"\n"
    "  --plain       line mode: read statements from standard input and write\n"
    "                the transcript to standard output (also used whenever\n"
    "                standard input is not a terminal)\n"
    "  --fresh       start without the transcript kept from the last session\n"
    "  --heap SIZE   matrix heap budget in bytes, K or M suffix (default 16M)\n"
    "  -h, --help    show this help and exit\n"
    "  --version     show the version and exit\n"
    "\n"
    "Exit status: 0; in line mode with input not from a terminal, 1 when a\n"
    "statement or command reported an error or standard output could not be\n"
    "written, 130 when interrupted; 2 for a bad option or argument.\n"
    "See qorveld(1).\n";

// Takes decimal digits and at most one suffix letter: "16M" gives 16 * 1048576 = 16777216, while
// "16MB", "M" and "0" are refused. On failure `bytes` keeps its old value.
bool ParseSize(const char* text, std::size_t& bytes) {
  if (text == nullptr || *text == 0) return false;
  std::size_t n = 0;
  const char* p = text;
  for (; *p >= '0' && *p <= '9'; ++p) {
    // Tested before each further digit, so n ends at no more than about 1.1e13; even times 1048576
    // that is about 1.2e19, which still fits a 64-bit size_t.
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

namespace {

bool EndsWithDotM(const std::string& s) {
  return s.size() > 2 && s[s.size() - 2] == '.' && (s.back() == 'm' || s.back() == 'M');
}

// The first element of a search path that is not a directory ("" when all
// are): blanks removed, "\" read as "/", a drive prefix "X:" ignored, as
// the file look-up reads them.
std::string MissingDirectory(const std::string& path) {
  std::string element;
  // Runs one step past the end, where a made-up ";" closes the last element.
  for (std::size_t i = 0; i <= path.size(); ++i) {
    const char c = i < path.size() ? path[i] : ';';
    if (c == ' ') continue;
    if (c != ';') {
      element += c == '\\' ? '/' : c;
      continue;
    }
    // The prefix is dropped only for the check; the element returned for the message keeps it.
    // "C:\lib" is looked up as "/lib", and a bare "D:" as the current directory.
    std::string dir = element.size() >= 2 && element[1] == ':' ? element.substr(2) : element;
    if (!element.empty() && dir.empty()) dir.assign(1, '.');  // (assign: GCC 12 warns falsely on = ".")
    struct stat st;
    if (!dir.empty() && (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))) return element;
    element.clear();
  }
  return "";
}

}  // namespace

Options ParseOptions(int argc, const char* const* argv) {
  Options o;
  int i = 1;
  for (; i < argc; ++i) {
    const char* a = argv[i];
    if (std::strcmp(a, "--plain") == 0) o.plain = true;
    else if (std::strcmp(a, "--fresh") == 0) o.fresh = true;
    else if (std::strcmp(a, "--help") == 0 || std::strcmp(a, "-h") == 0) o.help = true;
    else if (std::strcmp(a, "--version") == 0) o.version = true;
    else if (std::strcmp(a, "--heap") == 0 || std::strncmp(a, "--heap=", 7) == 0) {
      // For a plain "--heap" a[6] is the terminating zero, so the next argument is consumed as the
      // value; when there is none, v is null and ParseSize refuses it.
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
  const bool afterDashes = i > 1 && std::strcmp(argv[i - 1], "--") == 0;
  if (i >= argc) return o;
  std::string first = argv[i++];
  struct stat st;
  const bool exists = ::stat(first.c_str(), &st) == 0;
  // errno is read straight after the failed stat, before another call can change it.
  const bool absent = !exists && errno == ENOENT;
  if (exists && S_ISREG(st.st_mode)) {
    o.script = first;
    // An argument that looks like an option is left in place, so that the check for extra
    // arguments below reports it: "a.m --plain" is an error, "a.m -- " style names pass only after
    // a leading "--".
    if (i < argc && (afterDashes || argv[i][0] != '-' || argv[i][1] == 0)) o.searchPath = argv[i++];
  } else if (EndsWithDotM(first) && first.find(';') == std::string::npos && absent) {
    // A missing name that reads as a script is a script that is not there,
    // not a search path of one missing directory.
    o.error = "cannot open script " + first + ": " + std::strerror(ENOENT);
    return o;
  } else {
    o.searchPath = first;
  }
  if (i < argc) {
    const char* extra = argv[i];
    o.error = !afterDashes && extra[0] == '-' && extra[1] != 0
                  ? std::string("options go before SCRIPT.m and SEARCHPATH: ") + extra
                  : std::string("unexpected argument: ") + extra;
    return o;
  }
  const std::string missing = MissingDirectory(o.searchPath);
  if (!missing.empty()) o.warning = "search path directory not found: " + missing;
  return o;
}

}  // namespace platform
