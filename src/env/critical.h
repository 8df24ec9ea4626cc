// CRITICAL: the handler of the host I/O failures that the disk operating
// system raised as critical errors (write-protected 113, drive not ready
// 114, disk error 116). The file services put such a failure to it before
// they return; it records the code in DosResult and asks the user through
// the critical-error box whether to abort, retry or ignore. Retry repeats
// the operation; Abort and Ignore let it fail with the code, and the
// caller's own failure handling takes over.
#pragma once

namespace env {

// Installs the handler in the file services; it stays for the whole run.
// Also ignores SIGXFSZ, so that a file-size limit is a failing write.
void InitCritical();

// The handler: DosResult := code; the box's answer 'A', 'R' or 'I'.
char CriticalErrorHandler(int code);

}  // namespace env
