// qorveld: the program. Parses the command line, then hands over to the
// main module.
#include <cstdio>

#include "control/qorveld.h"
#include "platform/options.h"

int main(int argc, char** argv) {
  platform::Options options = platform::ParseOptions(argc, argv);
  if (!options.error.empty()) {
    std::fprintf(stderr, "qorveld: %s\n%s\n", options.error.c_str(), platform::UsageLine);
    return 2;
  }
  if (options.help) {
    std::fputs(platform::HelpText, stdout);
    return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
  }
  if (options.version) {
    std::printf("QORVELD %s (built %s)\n", QV_VERSION, QV_BUILD_DATE);
    return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
  }
  if (!options.warning.empty()) std::fprintf(stderr, "qorveld: warning: %s\n", options.warning.c_str());
  return control::RunProgram(options);
}
