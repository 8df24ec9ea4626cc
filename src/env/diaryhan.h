// DIARYHAN: the diary state, the diary's side of the transcript hand-off,
// the banner lines, the disk-space warnings and the recovery dialogue when
// a diary write fails, the file side of saving the transcript, and the
// line-mode output.
//
// The transcript (console/user) hands its text here in 512-byte blocks as it
// grows and completely at FlushDiary. While a diary is open the text is
// appended to the diary file, every byte outside 32..126 except carriage
// return and line feed written as a blank. The file is not kept open: each
// write opens it for appending, writes and closes it. A write that fails
// leads to DiskWriteProblem (try again, a new file, or give the diary up);
// the transcript never loses text either way.
//
// Line mode: standard output receives exactly what a diary opened at
// start-up would receive, without the carriage returns (the line-mode
// sink). The sink holds back the line that is still open, so that the
// prompt line left open when input ends can be left out.
#pragma once
#include <cstddef>
#include <cstdio>

#include "control/qvstring.h"

namespace env {

extern bool DiaryOpen;
// The diary's name when none is given: DIARY alone opens it, and the F10
// menu's diary box offers it until a diary was opened (one name, one letter
// case: on this host "diary." and "DIARY." are two files).
constexpr const char* DefaultDiaryName = "DIARY.";
extern control::PathName DiaryName;  // DefaultDiaryName at start; the full path once opened
extern int SpaceWarning;             // disk-space warnings given, 0..2

void InitDiary();

// DIARY name: opens the diary (an empty name, a drive alone or a name ending
// in "/" or "\" gets "DIARY."), asking Append or OverWrite when the file
// exists, and writes the opened banner and the reminder. Only one diary at
// a time.
void OpenDiary(const char* name);
// DIARY OFF (quiet FALSE) and leaving the program (quiet TRUE): the closed
// banner goes to the file and the diary is closed.
void CloseDiary(bool quiet);
// DIARY ?: the diary's name, or that none is open.
void ShowDiaryStatus();

// Appends text[first .. first+count-1] to the diary (nothing when no diary
// is open or count is 0) and to the line-mode sink when one is open. The
// range is copied first: the dialogs of a failing write add to the
// transcript, which may move its text.
void WriteDiary(const char* text, int first, int count);

// The file side of saving the transcript: text[first .. first+count-1] is
// written (filtered) to `name`, asking first when the file exists; the
// saved banner goes to the transcript and to the end of the file.
void SaveTranscriptFile(const char* name, const char* text, int first, int count);

// Widens a banner line: while shorter than 76 characters the mark is put
// before and after it; the line is built in 81 characters, the rest cut.
void BannerLine(const char* line, const char* mark, char* out, int cap);

// ---- Line-mode sink -------------------------------------------------------

void OpenLineModeSink(std::FILE* out);
bool LineModeSinkOpen();
// Writes n bytes unchanged to the line-mode output, between the complete
// lines already written and the open line the sink holds back (the lister
// of line mode). Nothing when no sink is open.
void WriteLineModeSinkRaw(const char* bytes, std::size_t n);
// Writes what the sink holds back, unless dropOpenLine, and closes it.
void CloseLineModeSink(bool dropOpenLine);
// Whether a write to the line-mode output failed since it was opened (it
// was reported on standard error at once; the run ends with status 1).
bool LineModeOutputFailed();
// Whether the line-mode output is a terminal.
bool LineModeOutputIsTerminal();
// Before a line typed at a terminal is read for the transcript: the open
// line (the prompt) is shown, on the output when it is the terminal (the
// typed line, which the terminal echoes, is then left out of what
// follows) and on standard error otherwise, when that is a terminal.
// `again` shows the last prompt again on a fresh line (after a Ctrl-C).
void ShowLineModePrompt(bool again = false);
// The line after the prompt was typed (and echoed by the terminal).
void LineModeLineTyped();
// The input ended at the prompt (Ctrl-D): the terminal's line is ended.
void EndLineModePrompt();

}  // namespace env
