// The engine's data files as the operating system keeps them: existence and
// access tests, texts appended whole, and the update of a whole file that a
// crash never leaves half-written and that several engines sharing a folder
// never undo for each other. Records read and written in place:
// platform/positioned_file.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

// A regular file (not a folder) is there.
bool regular_file_exists(const std::string& path);
// The file may be read and written by this process.
bool file_readable_and_writable(const std::string& path);

// Takes an exclusive lock of the open file, waiting while another open of it
// holds one. A flock lock: it belongs to the open file (not the process), so
// every open excludes every other, and it lasts until that descriptor closes
// or the lock is given back. False when the file system refuses locks (an
// NFS mount without a lock service): the caller then goes on without one.
bool lock_file_exclusive(int descriptor);

// Opens a regular file with the open(2) `flags` (and `mode` for a file it
// makes) without ever waiting: an open of a named pipe waits for the other
// end, for ever for one named like a data file. The open itself does not
// wait (O_NONBLOCK, which a regular file ignores), and what it opened is
// looked at: a folder, named pipe, device or socket is closed again. The
// descriptor, or -1 with errno set.
int open_regular_file(const std::string& path, int flags, unsigned mode = 0);

// Appends `text` to the file in one piece: one write (repeated only for what
// a short write left) on an appending descriptor, under an exclusive lock of
// the file, so that texts that other processes (or threads) append at the
// same moment come before or after it, never inside it (where the file
// system refuses locks, the text is appended without one). A write that fails
// part-way is cut off again: the file keeps whole texts only. A missing file
// is made when `create` is set, else nothing is written; a name that is no
// regular file (a folder, a named pipe) is never written nor waited on.
// False when nothing was appended.
bool append_text(const std::string& path, const std::string& text, bool create = true);

// What update_file did.
enum class FileUpdate {
    WRITTEN,       // the new content replaced the file
    LEFT_AS_IS,    // the merge had nothing to write
    NOT_WRITABLE,  // the file exists but this process may not write it: untouched
    FAILED,        // the new content could not be put in place: the file is as it was
};

// Reads the file, merges and replaces it while holding an exclusive lock of
// it, so that engines updating one file at the same moment take turns and
// each merges what the one before it wrote. `merge` gets the old content (at
// most `read_limit` bytes; null when there is no file) and returns true with
// the new content to write, false to leave the file as it is. The new
// content goes to a new file in the same folder ("<name>.new-XXXXXX"), is
// flushed to the disk and renamed over the old file, so that the path always
// names either the old or the new content. Where the file system refuses
// locks, the update goes on without them. The old file's rights are kept; a
// symbolic link is written through to the file it names. New files that
// saves of ended processes left behind are removed first. `error` gets the
// system's error number of a failure.
using FileMerge = std::function<bool(const std::string* old_content, std::string* new_content)>;
FileUpdate update_file(const std::string& path, size_t read_limit, const FileMerge& merge, int* error = nullptr);

// The file may not be written by this process although it exists (its
// rights, or a read-only file system), as the system judges for this user.
bool file_exists_read_only(const std::string& path);

// Reads at most `limit` bytes of a regular file without ever waiting on a
// name that is none (a named pipe). False when there is no such file.
bool read_regular_file(const std::string& path, size_t limit, std::string* content);

// Test seam: called by update_file after the new content is on the disk and
// before the rename, with the name of the new file.
using ReplaceFileHook = void (*)(const std::string& new_file);
extern ReplaceFileHook replace_file_before_rename;

// Test seam: the lock call of every data-file lock here and in
// platform/positioned_file.h, flock(2) unless a test puts in one that fails
// as a file system without locks does.
using FileLockCall = int (*)(int descriptor, int operation);
extern FileLockCall file_lock_call;
