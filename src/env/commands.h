// COMMANDS: the command words that may stand at the start of a statement
// line instead of a statement of the language, and the shell escape "!".
// Owns the command table (sorted, searched by halving), the quit flag and
// the echo switch of script lines. Commands take their argument as raw
// text; none of them sets ErrorFlag.
#pragma once
#include <cstdint>
#include <string>

#include "control/qvstring.h"

namespace env {

constexpr int CommandCount = 21;

struct CommandEntry {
  char name[9];       // upper case
  std::uint8_t code;  // the action; EXIT and QUIT share 9
};
extern CommandEntry CommandTable[CommandCount + 1];  // entries 1..21

extern bool QuitFlag;  // set by EXIT and QUIT; never cleared
extern bool EchoOn;    // lines read from .m files are copied to the transcript
extern std::string CommandArgument;  // argument of the command being carried out, whole

// Fills the command table (Bomb 19 if it does not hold 21 entries);
// QuitFlag and EchoOn false.
void InitCommands();

// Folds a..z of the word (first 8 characters) to upper case and searches the
// table: TRUE and the index 1..21 when the whole word matches an entry.
bool IsCommand(const char* word, int& index);

// Carries out command `index` (1..21) with its argument text (whole).
void ExecuteCommand(int index, const char* argument);

// EXIT and QUIT: closes an open diary with its banner, goes back to the
// start-up directory and sets QuitFlag (also when the input ends in line
// mode).
void Quit();

// Runs a program (or the command processor for an empty name); a failure
// to start it is reported as an error with its DOS error text.
void ExecuteShellLine(const char* program, const char* arguments);

}  // namespace env
