// termtype: the terminal database's answer for TERM.
#include "platform/termtype.h"

#include <curses.h>
#include <term.h>

#include <cstdlib>

namespace platform {

bool TerminalTypeKnown(std::string& why) {
  const char* name = std::getenv("TERM");
  if (name == nullptr || *name == 0) {
    why = "TERM is not set";
    return false;
  }
  int err = 0;
  // Passing err makes setupterm return on failure with the cause stored there; with a null pointer
  // it would print a message and exit the program.
  if (setupterm(name, 1, &err) != OK) {
    why = err == -1 ? "no terminal database is found" : std::string("terminal type \"") + name + "\" is unknown";
    return false;
  }
  // Frees the entry setupterm allocated, since only the yes-or-no answer is needed.
  del_curterm(cur_term);
  return true;
}

}  // namespace platform
