/*
 * Opens regular files through open_regular_file and then clears O_NONBLOCK, so later reads and
 * writes block as on any descriptor. read_at and write_at loop over pread and pwrite at explicit
 * offsets, retrying interrupted calls and short transfers, and no file position is shared between
 * threads using one descriptor. The handle is a plain int passed by value; only
 * close_positioned_file marks it closed again. PositionedFileLock takes a lock through
 * lock_file_exclusive and gives it back in its destructor only when one was actually taken.
 */
#include "platform/positioned_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/files.h"

namespace {

// Regular files only, never waited on (open_regular_file); the descriptor
// then behaves as any other.
bool open_with(const char* path, int flags, PositionedFile* file) {
    // Marked closed first, so every failing return below leaves the handle closed.
    file->descriptor = -1;
    const int fd = open_regular_file(path, flags);
    if (fd < 0) return false;
    const int status = fcntl(fd, F_GETFL);
    // The open set O_NONBLOCK; clearing it makes later I/O blocking, and a failure here closes the
    // descriptor rather than hand it out.
    if (status < 0 || fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0) {
        close(fd);
        return false;
    }
    file->descriptor = fd;
    return true;
}

}  // namespace

bool open_positioned_file(const char* path, PositionedFile* file) { return open_with(path, O_RDONLY, file); }

bool open_positioned_file_for_update(const char* path, PositionedFile* file) {
    return open_with(path, O_RDWR, file);
}

int64_t read_at(PositionedFile file, void* buffer, size_t length, uint64_t offset) {
    // An offset above INT64_MAX would turn negative as an off_t, so it is refused.
    if (offset > uint64_t(INT64_MAX)) return -1;
    auto* out = static_cast<unsigned char*>(buffer);
    size_t done = 0;
    while (done < length) {
        const ssize_t got = pread(file.descriptor, out + done, length - done, off_t(offset + done));
        if (got < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        // End of file: for 100 bytes asked at offset 950 of a 1000-byte file, 50 is returned.
        if (got == 0) break;
        done += size_t(got);
    }
    return int64_t(done);
}

bool write_at(PositionedFile file, const void* buffer, size_t length, uint64_t offset) {
    // The subtraction form checks that offset plus length stays within INT64_MAX without itself
    // overflowing.
    if (offset > uint64_t(INT64_MAX) || length > uint64_t(INT64_MAX) - offset) return false;
    const auto* in = static_cast<const unsigned char*>(buffer);
    size_t done = 0;
    while (done < length) {
        const ssize_t put = pwrite(file.descriptor, in + done, length - done, off_t(offset + done));
        if (put < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += size_t(put);
    }
    return true;
}

int64_t positioned_file_size(PositionedFile file) {
    struct stat info {};
    if (fstat(file.descriptor, &info) != 0) return -1;
    return int64_t(info.st_size);
}

void close_positioned_file(PositionedFile* file) {
    if (!file->is_open()) return;
    close(file->descriptor);
    file->descriptor = -1;
}

PositionedFileLock::PositionedFileLock(PositionedFile file) {
    if (!file.is_open()) return;
    // Where the file system refuses locks the update goes on without one, as
    // every data file's does (lock_file_exclusive): a lost update of one
    // record is better than no learning at all.
    if (lock_file_exclusive(file.descriptor)) descriptor_ = file.descriptor;
}

PositionedFileLock::~PositionedFileLock() {
    // Only a lock the constructor recorded is given back.
    if (descriptor_ >= 0) file_lock_call(descriptor_, LOCK_UN);
}
