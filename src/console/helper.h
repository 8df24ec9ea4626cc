// HELPER: the key help windows and the help topic menu.
//
// The key help of each mode of work (statement entry, listing, editing) is
// built in; everything else is in the help text file QORVELD.HLP, which the
// lister shows. The topic menu only chooses where in that file the listing
// opens: it returns the HELP command to submit.
#pragma once

namespace console {

// The help topic menu ("B" preselected); `command` (capacity 51) receives
// "HELP " and the topic's marker word, or "" (Esc, Enter on the title).
void HelpTopicMenu(char* command);
// The key help window of mode 0 (statement entry), 1 (listing) or 2
// (editing) until a key is pressed; a mode of 3 or more shows only the
// closing prompt. The key that closes it, and every key typed ahead of it,
// is consumed. The screen under the window is restored.
void KeyHelp(int mode);

}  // namespace console
