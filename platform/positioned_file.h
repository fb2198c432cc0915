// Files read and written by offset: the tablebase blocks are fetched with
// positioned reads at 64-bit offsets, so any number of threads may read one
// open file without sharing a file position; a book's records are read and
// rewritten in place the same way.
#pragma once

#include <cstddef>
#include <cstdint>

struct PositionedFile {
    int descriptor = -1;
    bool is_open() const { return descriptor >= 0; }
};

// Both opens take a regular file only: a folder, a named pipe, a device or a
// socket under the name counts as no file, and the open never waits.

// Opens the file for reading; false (and the handle left closed) on failure.
bool open_positioned_file(const char* path, PositionedFile* file);

// Opens an existing file for reading and writing; false (and the handle left
// closed) when it is missing or can't be written.
bool open_positioned_file_for_update(const char* path, PositionedFile* file);

// Reads up to `length` bytes at `offset`. Returns the number read, which is
// below `length` only at the end of the file, or -1 on a read error.
int64_t read_at(PositionedFile file, void* buffer, size_t length, uint64_t offset);

// Writes `length` bytes at `offset`. True when all of them were written.
bool write_at(PositionedFile file, const void* buffer, size_t length, uint64_t offset);

// The file's size in bytes, -1 when it can't be had.
int64_t positioned_file_size(PositionedFile file);

// Closes an open file and marks the handle closed; nothing for a closed one.
void close_positioned_file(PositionedFile* file);

// An exclusive lock of an open file for as long as the object lives, around
// a read-modify-write of its records: another process doing the same on the
// file waits, so that neither writes back a record the other changed after
// it was read (lock_file_exclusive, platform/files.h). Nothing for a closed
// handle; where the file system refuses locks, the update goes on unguarded.
class PositionedFileLock {
public:
    explicit PositionedFileLock(PositionedFile file);
    ~PositionedFileLock();
    PositionedFileLock(const PositionedFileLock&) = delete;
    PositionedFileLock& operator=(const PositionedFileLock&) = delete;

private:
    int descriptor_ = -1;  // -1 when no lock is held
};
