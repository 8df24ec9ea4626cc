// DIARYHAN: the diary state, the diary's side of the transcript hand-off,
// the file side of saving the transcript, and the line-mode output.
//
// The transcript (console/user) hands its text here in 512-byte blocks as it
// grows and completely at FlushDiary. While a diary is open the text is
// appended to the diary file, every byte outside 32..126 except carriage
// return and line feed written as a blank. The file is not kept open.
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
extern control::PathName DiaryName;  // "diary." at start
extern int SpaceWarning;             // disk-space warnings given, 0..2

void InitDiary();

// Appends text[first .. first+count-1] to the diary (nothing when no diary
// is open or count is 0) and to the line-mode sink when one is open.
void WriteDiary(const char* text, int first, int count);

// The file side of saving the transcript: text[first .. first+count-1] is
// written (filtered) to `name`, asking first when the file exists; the
// saved banner goes to the transcript and to the end of the file.
void SaveTranscriptFile(const char* name, const char* text, int first, int count);

// Widens a banner line: while shorter than 76 characters the mark is put
// before and after it; the result is cut at 81 characters.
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

}  // namespace env
