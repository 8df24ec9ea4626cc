// QORVELD: the main module. Lets every module initialise, runs the start-up
// script qvlogin when one is found, then repeats the statement cycle until
// the quit flag is set, and closes the console.
#pragma once
#include <cstdio>

#include "platform/options.h"
#include "platform/screen.h"

namespace control {

// The whole run, from standard input or the script of the options;
// returns the exit status: 0; with the statements not from a terminal, 1
// when any statement or command reported an error, 130 when SIGINT ended
// the run; 1 when line mode could not write standard output; 2 when the
// script cannot be opened.
int RunProgram(const platform::Options& options);

// Every module's initialisation, in dependency order. The console opens
// on `backend` (none: the terminal, or in line mode a headless screen) with
// the line-mode input and output given.
void InitModules(const platform::Options& options, bool lineMode,
                 platform::ScreenBackend* backend = nullptr, std::FILE* in = stdin,
                 std::FILE* out = stdout);

// After InitModules: the start-up script, then top-level statements until
// QUIT, the end of line-mode input, the end of the run (SIGINT with input
// not from a terminal, standard output that failed), or (when given)
// keepGoing answering false before a statement. True when any of them, or
// a command, reported an error. The console stays open.
bool RunSession(bool (*keepGoing)() = nullptr);

// One statement from the console (fromConsole) or the current script stream.
void StatementCycle(bool fromConsole);
// Runs the .m file of the open-file table as a script.
void RunScript(int fileIndex);

}  // namespace control
