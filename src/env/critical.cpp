// CRITICAL: the critical-error handler of the file services.
#include "env/critical.h"

#include <csignal>

#include "console/dialog.h"
#include "env/qvdos.h"
#include "platform/files.h"

namespace env {

namespace {

// The box is not asked again while it is up (it uses no file services, but
// a failure in a nested call must not open a second one).
bool asking = false;

}  // namespace

char CriticalErrorHandler(int code) {
  DosResult = code;
  if (asking) return 'A';
  asking = true;
  char answer = console::CriticalErrorBox(code);
  asking = false;
  return answer;
}

void InitCritical() {
  platform::SetCriticalHandler(CriticalErrorHandler);
  // A file-size limit makes a write fail (EFBIG, a full disk to the file
  // services) instead of ending the program with the file cut and the
  // terminal left raw. Programs started from here get the default back.
  std::signal(SIGXFSZ, SIG_IGN);
}

}  // namespace env
