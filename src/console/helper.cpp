// HELPER: key help and topic menu (not built yet).
#include "console/helper.h"

namespace console {

void HelpTopicMenu(char* command) { command[0] = 0; }

void KeyHelp(int /*mode*/) {}

}  // namespace console
