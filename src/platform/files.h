// files: the host's file services, in the mode in which every failure is
// returned to the caller (the program never stops on a file error).
//
// Names use "/" between directories; a "\" typed by the user is read as "/"
// and a drive prefix "X:" is accepted and ignored (NormalizePath). Host
// names are case-sensitive, so ResolveName tries the name as given, then
// the lower-case name, then any entry of the same directory that matches
// ignoring case (the first in sorted order).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

// Host error codes mapped to the system's: 0 success, 2 file not found,
// 3 path not found, 4 too many open files, 5 access denied, 6 invalid
// handle, 112 disk full (ENOSPC, EDQUOT, EFBIG: a write cut short),
// 113 write protected (EROFS), 114 drive not ready (ENXIO/ENODEV/
// ENOMEDIUM), 116 disk error (EIO).
int MapHostError(int err);

// In place: "\" -> "/", a leading "X:" removed. `cap` is the capacity.
void NormalizePath(char* path);
void NormalizePath(std::string& path);

// Finds an existing regular file or directory by the case rule above.
// On success `name` (capacity cap) becomes the name that exists.
bool ResolveName(char* name, int cap);
bool FileExists(const char* name);      // with the case rule
bool FileExistsExact(const char* name); // the name exactly as given
// With KeepDirectoryListings(true) the directory listings read by the case
// rule are kept until ForgetDirectoryListings: the program turns this on
// and forgets at the start of every statement (one statement may look a
// name up in the same directories many times: every built-in name is first
// looked for as a .m file). Creating a file forgets too, and so must
// anything that changes the current directory. Off by default: every look-up
// then reads the directory afresh.
void KeepDirectoryListings(bool on);
void ForgetDirectoryListings();
// A stamp that stays the same between two calls only if the kept listings
// were neither forgotten nor bypassed in between: every name resolved
// meanwhile was answered from a kept listing alone, without asking the
// host. A caller may then reuse an answer that rested on the listings.
std::uint64_t ListingStamp();
bool IsDirectory(const char* name);     // exact name

struct File {
  int fd = -1;
};

// Each returns 0 on success or a mapped error code; a name that does not
// exist is 2 (file not found), or 3 (path not found) when a directory it
// needs is missing or the name is too long for the host.
//
// No open waits: a named pipe without a partner or a device that is not
// ready would hold it for ever. Reading takes regular files only (anything
// else is 5, access denied). Writing takes a regular file, a named pipe or
// a character device; a pipe without a reader is 114 (not ready, through
// the critical handler, so that Retry can wait for one); a block device or
// a socket is 5. A write that a pipe or device takes nothing of for
// StallMilliseconds is 114 as well.
int FileCreate(File& f, const char* name);   // create or truncate, for writing
// Opens an existing file for appending: a missing file is 2 (or 3), never
// created anew (a diary deleted under the program is reported, not made
// again without its banner).
int FileAppend(File& f, const char* name);
int FileOpenRead(File& f, const char* name); // with the case rule
int FileRead(File& f, void* buf, std::size_t n, std::size_t& got);
int FileWrite(File& f, const void* buf, std::size_t n);  // short write -> 112
int FileClose(File& f);
constexpr int StallMilliseconds = 2000;
// The length of an open file (its length when the call is made).
int FileSize(File& f, std::int64_t& length);
// Cuts the regular file `name` (exact name) back to `length` bytes; any
// other kind of file (a device, a pipe) is left alone.
int FileTruncate(const char* name, std::int64_t length);
int FileRemove(const char* name);                          // exact name
int FileLength(const char* name, std::int64_t& length);   // with the case rule

// Free bytes (for an unprivileged user) on the file system that holds
// `path` (a file or directory; the nearest existing directory above it is
// asked). 0 when nothing can be asked.
std::uint64_t FreeSpace(const char* path);

// ---- Critical errors ------------------------------------------------------
//
// A host I/O failure that the disk operating system raised as a critical
// error (EROFS 113, ENXIO/ENODEV/ENOMEDIUM 114, EIO 116) is put to the
// critical-error handler before the operation returns. The handler answers
// 'R' to repeat the operation, 'A' (abort) or 'I' (ignore) to let it fail
// with that code. Without a handler the operation fails at once.
using CriticalHandler = char (*)(int code);
void SetCriticalHandler(CriticalHandler handler);
bool IsCriticalCode(int code);

// ---- Fault injection (tests) ----------------------------------------------
//
// FailNextFileOp arms the next call of one operation to fail as if the host
// had reported `hostErrno` (mapped, and put to the critical handler, like a
// real failure); the operation does nothing else. Each arming covers one
// call; with `after` the first `after` calls pass and the one after them
// fails. SetFreeSpaceForTests makes FreeSpace answer `bytes` (a negative
// value gives the host's answer again). Nothing is armed by default.
// Create covers every file the services make (the temporary file of a
// whole-file write included), Write every write, Close every close, Rename
// every rename.
enum class FileOp { Create, Open, Read, Write, Append, Rename, Close };
void FailNextFileOp(FileOp op, int hostErrno, int after = 0);
void DisarmFileFaults();
void SetFreeSpaceForTests(long long bytes);

// ---- For the modules of the file layer ------------------------------------
//
// The seam and the handler as the services above use them, for the other
// modules of the layer (wholefile): TakeFileFault gives the host error an
// armed fault makes the current call of `op` fail with (0: none);
// RetryAfterHostError maps `err` into `code` and answers whether to repeat
// the call (the critical handler answered Retry). A name that does not
// exist maps by NotFoundCode (2, or 3 when a directory it needs is missing).
int TakeFileFault(FileOp op);
bool RetryAfterHostError(int err, int& code);
int NotFoundCode(const char* name);

}  // namespace platform
