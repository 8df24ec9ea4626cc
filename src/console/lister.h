// LISTER: the file listing and editing windows.
//
// Both borrow the transcript's editor (console/user): they save its whole
// state and the current style, install the loaded file in its place (the
// lister read-only, the editor with the whole text editable), drive it with
// their own keys, and restore the transcript exactly afterwards, window
// position included. Neither is opened by a command directly: TYPE, EDIT,
// HELP, the recall key on an error line and the "Edit" answer after a
// syntax error leave a request (RequestFile and the rest, console/user),
// which the main loop runs after the statement with RunFileRequests.
//
// Line mode: the lister writes the file's text to the line-mode output
// instead of showing it; the editor runs $VISUAL or $EDITOR when standard
// input is a terminal, and otherwise reports that editing needs the
// full-screen console.
#pragma once
#include "control/qvstring.h"

namespace console {

// The text of the last Find in the lister or editor; it survives from one
// use to the next. ListFile replaces it with RequestFind.
extern control::Str<control::SearchCap> SearchPattern;

// Runs the editor if EditRequest is set, then the lister if ListRequest is.
void RunFileRequests();

// The lister on RequestFile: load (no minimum size), show, keys until the
// user leaves, restore the transcript. A file that cannot be loaded gives
// its LoadError line in the transcript and no listing.
void ListFile();
// The editor on RequestFile: load with room to grow to 30000 bytes, the
// cursor at RequestPos (clipped to the text), keys until the user leaves;
// after any change it asks "Save text" first.
void EditFile();
// The search of both windows: with `ask`, the Find box edits SearchPattern
// first (Esc empties it). From the cursor on, ignoring the case of letters;
// a match puts the cursor just after it and highlights it, no match shows
// the pattern and " not found." and leaves the cursor where it was.
void FindPattern(bool ask);
// Writes the edited text back to RequestFile as a whole-file write
// (platform::WriteWholeFile: a failed save leaves the file on disk as it
// was, or, for a file written in place, names where the new text is kept).
// Afterwards `modified` is set exactly when the save
// failed; a failure is shown in the status line with its reason.
// Returns true when the file was saved.
bool SaveEditedFile();

}  // namespace console
