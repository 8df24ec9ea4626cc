// QORVELD: start-up, the main statement loop and shut-down.
#include "control/qorveld.h"

#include <unistd.h>

#include <cstdio>

#include "control/globals.h"
#include "control/qverrors.h"
#include "env/qvdos.h"
#include "platform/arith.h"
#include "platform/heap.h"

namespace control {

void InitModules(const platform::Options& options, bool /*lineMode*/) {
  if (options.heap != 0) platform::SetHeapBudget(options.heap);
  platform::SetupArithmetic(platform::TrapRequested());
  InitGlobals();
  env::InitDosServices(options.searchPath.c_str());
}

void StatementCycle(bool /*fromConsole*/) {}

void RunScript(int /*fileIndex*/) {}

int RunProgram(const platform::Options& options) {
  bool lineMode = options.plain || !::isatty(0);
  InitModules(options, lineMode);
  std::fputs("qorveld: the statement cycle is not built yet\n", stderr);
  return 0;
}

}  // namespace control
