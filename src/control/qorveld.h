// QORVELD: the main module. Lets every module initialise, runs the start-up
// script qvlogin when one is found, then repeats the statement cycle until
// the quit flag is set, and closes the console.
#pragma once
#include "platform/options.h"

namespace control {

// The whole run; returns the exit status: 0, or 1 in line mode with
// standard input not a terminal when any statement reported an error.
int RunProgram(const platform::Options& options);

// Every module's initialisation, in dependency order.
void InitModules(const platform::Options& options, bool lineMode);

// One statement from the console (fromConsole) or the current script stream.
void StatementCycle(bool fromConsole);
// Runs the .m file of the open-file table as a script.
void RunScript(int fileIndex);

}  // namespace control
