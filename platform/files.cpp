#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <vector>

ReplaceFileHook replace_file_before_rename = nullptr;
FileLockCall file_lock_call = flock;

bool regular_file_exists(const std::string& path) {
    struct stat info {};
    return !path.empty() && stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool file_readable_and_writable(const std::string& path) {
    return regular_file_exists(path) && access(path.c_str(), R_OK | W_OK) == 0;
}

// The files' locks are flock locks, not the POSIX record locks of fcntl: a
// record lock belongs to the process, so two threads of one engine (a fatal
// error on a worker while the main thread saves a game) would not exclude
// each other, and closing any other descriptor of the same file in the
// process (a read of it elsewhere) would drop the lock silently. A flock
// lock belongs to the open file: every open excludes every other, in this
// process and in others, and lives until its own descriptor closes. (Over
// NFS, Linux maps flock onto the server's record locks, so engines on two
// machines sharing a folder exclude each other too.)
//
// A refused lock is not a refused write. The blocking call waits while
// another open holds the lock; it fails only where locks are not to be had
// at all: an NFS mount without a lock service answers ENOLCK to every
// process alike, so no other engine holds one there either. The callers
// then write without it. Refusing the write instead would lose every saved
// game, start-up comment, fatal line and learning save on such a mount,
// while the lock guards only against engines writing the same file at the
// same moment.
bool lock_file_exclusive(int fd) {
    while (file_lock_call(fd, LOCK_EX) != 0)
        if (errno != EINTR) return false;
    return true;
}

namespace {

bool write_all(int fd, const char* bytes, size_t size) {
    while (size > 0) {
        ssize_t written = write(fd, bytes, size);
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes += written;
        size -= size_t(written);
    }
    return true;
}

std::string folder_of(const std::string& path) {
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

constexpr char NEW_FILE_SUFFIX[] = ".new-";
constexpr size_t UNIQUE_PART = 6;  // the XXXXXX of mkstemp

// The file a path names at the end of its symbolic links (the path itself
// when it is no link, also when the last link points nowhere yet).
std::string link_target(std::string path) {
    for (int hops = 0; hops < 40; ++hops) {
        struct stat info {};
        if (lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
        std::vector<char> target(4096);
        const ssize_t length = readlink(path.c_str(), target.data(), target.size());
        if (length <= 0 || size_t(length) == target.size()) return path;
        const std::string text(target.data(), size_t(length));
        path = text[0] == '/' ? text : folder_of(path) + "/" + text;
    }
    return path;
}

bool same_file(int fd, const std::string& path) {
    struct stat open_file {}, named {};
    return fstat(fd, &open_file) == 0 && lstat(path.c_str(), &named) == 0 && open_file.st_dev == named.st_dev &&
           open_file.st_ino == named.st_ino;
}

// New files of saves that never reached their rename (the process ended
// first). A save under way holds its new file locked, so a file that can be
// locked belongs to no running save. Where locks are refused, a running
// save's file can't be told from an abandoned one: all are left.
void remove_abandoned_new_files(const std::string& path) {
    const std::string folder = folder_of(path);
    const std::string prefix = path.substr(path.find_last_of('/') + 1) + NEW_FILE_SUFFIX;
    DIR* dir = opendir(folder.c_str());
    if (!dir) return;
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.size() != prefix.size() + UNIQUE_PART || name.compare(0, prefix.size(), prefix) != 0) continue;
        const std::string file = folder + "/" + name;
        const int fd = open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) continue;
        if (file_lock_call(fd, LOCK_EX | LOCK_NB) == 0 && same_file(fd, file)) unlink(file.c_str());
        close(fd);
    }
    closedir(dir);
}

// A new file beside `path`, locked for the save (see above): its descriptor
// and name, or -1.
int create_new_file(const std::string& path, std::string* new_file) {
    for (int attempt = 0; attempt < 8; ++attempt) {
        // A name of its own: two engines sharing the folder never write into
        // the same new file.
        std::string pattern = path + NEW_FILE_SUFFIX + std::string(UNIQUE_PART, 'X');
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        const int fd = mkstemp(name.data());
        if (fd < 0) return -1;
        *new_file = name.data();
        // Another save's clean-up may take the file between its creation and
        // the lock: then it is gone, and a new name is tried. (Without locks
        // no clean-up takes it.)
        lock_file_exclusive(fd);
        if (same_file(fd, *new_file)) return fd;
        close(fd);
    }
    return -1;
}

bool read_from(int fd, size_t limit, std::string* content) {
    content->clear();
    char buffer[65536];
    while (content->size() < limit) {
        const size_t want = std::min(sizeof(buffer), limit - content->size());
        const ssize_t got = pread(fd, buffer, want, off_t(content->size()));
        if (got < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (got == 0) break;
        content->append(buffer, size_t(got));
    }
    return true;
}

// The path names the open file still (no other save renamed a new file over
// it, nobody removed it).
bool still_named(int fd, const std::string& path) {
    struct stat info {};
    return same_file(fd, path) && fstat(fd, &info) == 0 && info.st_nlink > 0;
}

void sync_folder_of(const std::string& path) {
    int folder = open(folder_of(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        fsync(folder);
        close(folder);
    }
}

// Puts `content` in place of the locked file `old_fd` at `path` (still
// holding its lock): a new file, written, flushed and renamed over it.
bool put_in_place(const std::string& path, int old_fd, const std::string& content, int* error) {
    remove_abandoned_new_files(path);
    // The replaced file's rights stay (mkstemp makes the new one private).
    struct stat old_file {};
    const mode_t mode = fstat(old_fd, &old_file) == 0 ? (old_file.st_mode & 07777) : 0644;
    std::string new_file;
    const int fd = create_new_file(path, &new_file);
    if (fd < 0) {
        *error = errno;
        return false;
    }
    bool ok = write_all(fd, content.data(), content.size()) && fsync(fd) == 0 && fchmod(fd, mode) == 0;
    if (ok && replace_file_before_rename) replace_file_before_rename(new_file);
    // The new file's lock is held until it has its final name.
    ok = ok && std::rename(new_file.c_str(), path.c_str()) == 0;
    if (!ok) {
        *error = errno;
        unlink(new_file.c_str());
    }
    if (close(fd) != 0 && ok) {
        *error = errno;
        ok = false;
    }
    if (ok) sync_folder_of(path);  // the rename itself is on the disk once the folder is
    return ok;
}

// Attempts at finding the file still in place under its lock: each failed
// one means another save replaced it meanwhile (and so made progress).
constexpr int LOCK_ATTEMPTS = 10000;

}  // namespace

int open_regular_file(const std::string& path, int flags, unsigned mode) {
    int fd;
    do {
        fd = open(path.c_str(), flags | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, mode_t(mode));
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return -1;
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        errno = EINVAL;
        return -1;
    }
    return fd;
}

bool append_text(const std::string& path, const std::string& text, bool create) {
    const int fd = open_regular_file(path, O_WRONLY | O_APPEND | (create ? O_CREAT : 0), 0666);
    if (fd < 0) return false;
    const bool locked = lock_file_exclusive(fd);
    struct stat before {};
    bool ok = fstat(fd, &before) == 0;
    if (ok && !write_all(fd, text.data(), text.size())) {
        // Part of the text may be in: the file ends where it ended before.
        // Nobody else appended meanwhile: they wait for the lock. Without
        // one, another engine's text may stand after it, and it stays whole.
        if (locked) {
            const int cut = ftruncate(fd, before.st_size);
            (void)cut;
        }
        ok = false;
    }
    close(fd);  // and with it the lock
    return ok;
}

FileUpdate update_file(const std::string& link, size_t read_limit, const FileMerge& merge, int* error_out) {
    int error_place = 0;
    int* error = error_out ? error_out : &error_place;
    *error = 0;
    // A symbolic link stays: the file it names is replaced.
    const std::string path = link_target(link);
    for (int attempt = 0; attempt < LOCK_ATTEMPTS; ++attempt) {
        // The open for writing is the test of the right to write: a file
        // this process may not write is left as it is, even where the folder
        // would let a new file be renamed over it.
        int fd = open_regular_file(path, O_RDWR);
        bool created = false;
        if (fd < 0 && errno == ENOENT) {
            // No file: an empty one is made to hold the lock. Another save
            // that made one first wins; this one then takes its turn on it.
            fd = open_regular_file(path, O_RDWR | O_CREAT | O_EXCL, 0644);
            if (fd < 0 && errno == EEXIST) continue;
            if (fd < 0) {
                *error = errno;
                return FileUpdate::FAILED;
            }
            created = true;
        } else if (fd < 0) {
            *error = errno;
            return errno == EACCES || errno == EPERM || errno == EROFS || errno == ETXTBSY ? FileUpdate::NOT_WRITABLE
                                                                                             : FileUpdate::FAILED;
        }
        lock_file_exclusive(fd);
        // A lock on a file that another save renamed its new file over (or
        // that was removed) while this one waited protects nothing: the
        // path's file is taken anew.
        if (!still_named(fd, path)) {
            close(fd);
            continue;
        }
        struct stat info {};
        // An empty file this save made is no old content; one it finds
        // (another save's that ended early, or the user's) is.
        if (created && fstat(fd, &info) == 0 && info.st_size > 0) created = false;
        std::string old_content;
        if (!created && !read_from(fd, read_limit, &old_content)) {
            *error = errno;
            close(fd);
            return FileUpdate::FAILED;
        }
        std::string new_content;
        FileUpdate result = FileUpdate::LEFT_AS_IS;
        if (merge(created ? nullptr : &old_content, &new_content))
            result = put_in_place(path, fd, new_content, error) ? FileUpdate::WRITTEN : FileUpdate::FAILED;
        // The empty file made for the lock goes again unless replaced.
        if (created && result != FileUpdate::WRITTEN && still_named(fd, path)) unlink(path.c_str());
        close(fd);  // and with it the lock
        return result;
    }
    *error = EAGAIN;
    return FileUpdate::FAILED;
}

bool file_exists_read_only(const std::string& path) {
    return regular_file_exists(path) && access(path.c_str(), W_OK) != 0 &&
           (errno == EACCES || errno == EPERM || errno == EROFS || errno == ETXTBSY);
}

bool read_regular_file(const std::string& path, size_t limit, std::string* content) {
    const int fd = open_regular_file(path, O_RDONLY);
    if (fd < 0) return false;
    const bool ok = read_from(fd, limit, content);
    close(fd);
    return ok;
}
