// termtype: whether the terminal named by TERM is one the full-screen
// backend can open. curses' own start-up ends the program when it does not
// know the terminal, so the question is asked first.
#pragma once
#include <string>

namespace platform {

// True when TERM is set and the terminal database describes it; otherwise
// false, with `why` saying what is wrong, as a notice to the user.
bool TerminalTypeKnown(std::string& why);

}  // namespace platform
