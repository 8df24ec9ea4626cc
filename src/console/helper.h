// HELPER: the key help windows and the help topic menu.
//
// Not built yet: HelpTopicMenu returns no command and KeyHelp shows
// nothing, so F1 and F2 in statement entry leave the statement as it is.
#pragma once

namespace console {

// The command to submit for the chosen topic (capacity 51), or "".
void HelpTopicMenu(char* command);
// The key help window of mode 0 (statement entry), 1 (listing), 2 (editing).
void KeyHelp(int mode);

}  // namespace console
