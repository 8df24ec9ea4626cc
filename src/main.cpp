// qorveld: the program. Parses the command line, then hands over to the
// main module.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "control/qorveld.h"
#include "platform/options.h"

namespace {

// --help and --version: 0, or 1 with a message when standard output could
// not take the text.
int Printed() {
  if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return 0;
  std::fprintf(stderr, "qorveld: write error on standard output: %s\n", std::strerror(errno));
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  platform::Options options = platform::ParseOptions(argc, argv);
  if (!options.error.empty()) {
    std::fprintf(stderr, "qorveld: %s\n%s\n", options.error.c_str(), platform::UsageLine);
    return 2;
  }
  if (options.help) {
    std::fputs(platform::HelpText, stdout);
    return Printed();
  }
  if (options.version) {
    std::printf("QORVELD %s (built %s)\n", QV_VERSION, QV_BUILD_DATE);
    return Printed();
  }
  if (!options.warning.empty()) std::fprintf(stderr, "qorveld: warning: %s\n", options.warning.c_str());
  return control::RunProgram(options);
}
