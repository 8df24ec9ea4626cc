// wholefile: the one way the program writes a whole file (the editor's
// save, SAVEAS written anew, a diary opened anew, an empty file made for
// EDIT, and any other file that is written from its first byte to its
// last). A failure never leaves the old file cut or mixed with the new
// text, and the new text is never readable by others on its way.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

// Makes the `n` bytes at `data` the whole content of the file `target`
// (the exact name; a symbolic link is followed to the file it names).
// Returns 0, or the system's error code: 5 access denied, 112 disk full (a
// full disk, a quota, a file-size limit), 113..116 the critical codes
// (after the critical handler), ...
//
// - A regular file, or a name that does not exist yet: the bytes go to a
//   new file made exclusively (never through a link, never over an
//   existing name) under a name no one can guess, ".NAME.XXXXXXXXXX.qvsave"
//   in the target's directory, readable and writable by the owner alone
//   from its creation. It is written and synced, takes the target's owner,
//   group and permission bits (a new name: `newMode` less the umask) through its
//   descriptor, and is then renamed over the target. On any failure the
//   temporary file is removed and the target is as it was, byte for byte;
//   a new name is left without a file.
// - The target is written in place, after the new text has been written
//   and synced to such a file (in the target's directory if it may be
//   written, else in $TMPDIR or /tmp), when a rename would break something:
//   the file has more than one hard link, its directory may not be
//   written, or the temporary file cannot be given the target's owner and
//   group. Room for the new length is asked for before the first byte
//   changes (a full disk or a size limit then leaves the file as it was).
//   A failure after that leaves the kept copy and names it in `*keptAt`;
//   otherwise the copy is removed.
// - A file the user may not write is 5 and stays untouched: no write
//   permission for the process, or (for the super-user, whom the
//   permission bits do not stop) no write bit at all, as a read-only file.
// - A named pipe or a character device is written into without waiting
//   (see files.h: a pipe without a reader is 114), never replaced; any
//   other kind of file (a directory, a block device, a socket) is 5.
//
// `keptAt` may be null; when given it is emptied first and holds a name
// only after a failure that may have changed the target.
//
// `newMode` is the permission bits a file made under a new name gets (less
// the umask): 0666 as every editor gives, 0600 for a file only its owner
// may read.
int WriteWholeFile(const char* target, const void* data, std::size_t n, std::string* keptAt = nullptr,
                   unsigned newMode = 0666);

// ---- Tests ----------------------------------------------------------------
//
// The temporary names come from the host's random source. With a seed
// other than 0 they come from a fixed sequence instead (0 goes back to the
// random source); TemporaryName draws the next name for `target` from the
// sequence in use, as WriteWholeFile draws them.
void SeedTemporaryNamesForTests(std::uint64_t seed);
std::string TemporaryName(const char* target);

}  // namespace platform
