// Files shared by several engines: texts appended whole, and a file that
// processes update at the same moment merged by each in turn; on a file
// system that refuses locks, the same writes without them.
#include "platform/files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "locks_refused.h"
#include "temp_dir.h"

namespace {

// Runs `body` in `count` child processes that start it at the same moment;
// the exit codes, in order.
std::vector<int> run_together(int count, const std::function<int(int child)>& body) {
    int start[2];
    if (pipe(start) != 0) return {};
    std::vector<pid_t> children;
    for (int child = 0; child < count; ++child) {
        const pid_t pid = fork();
        if (pid == 0) {
            close(start[1]);
            char byte;
            while (read(start[0], &byte, 1) < 0) {
            }
            _exit(body(child));
        }
        children.push_back(pid);
    }
    close(start[0]);
    close(start[1]);  // every child's read ends here: they start
    std::vector<int> codes;
    for (pid_t pid : children) {
        int status = 0;
        waitpid(pid, &status, 0);
        codes.push_back(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
    }
    return codes;
}

// Text `index` of process `child`: a head line, a body of its own letters
// tens or hundreds of kilobytes long, a tail line.
std::string text_of(int child, int index, size_t length) {
    std::ostringstream text;
    text << "<" << child << " " << index << " " << length << ">\n";
    text << std::string(length, char('a' + (child * 7 + index) % 26)) << "\n</" << child << " " << index << ">\n";
    return text.str();
}

TEST(AppendText, TextsAppendedByTwoProcessesAtOnceAreEachWhole) {
    TempDir folder;
    const std::string path = folder.file("games.pgn");
    constexpr int TEXTS = 60;
    const std::vector<int> codes = run_together(2, [&](int child) {
        std::mt19937 random(unsigned(child + 1));
        for (int i = 0; i < TEXTS; ++i)
            if (!append_text(path, text_of(child, i, 40000 + random() % 400000))) return 1;
        return 0;
    });
    ASSERT_EQ(codes, std::vector<int>({0, 0}));

    // Read back text by text: each is its head, its body, its tail.
    const std::string content = read_file(path);
    std::map<int, int> next_index;  // per process: texts come in the order written
    size_t at = 0;
    int texts = 0;
    while (at < content.size()) {
        std::istringstream head(content.substr(at, 64));
        char open = 0;
        int child = -1, index = -1;
        size_t length = 0;
        head >> open >> child >> index >> length;
        ASSERT_EQ(open, '<') << "at byte " << at;
        ASSERT_TRUE(child == 0 || child == 1) << "at byte " << at;
        ASSERT_EQ(index, next_index[child]++) << "at byte " << at;
        const std::string expected = text_of(child, index, length);
        ASSERT_EQ(content.compare(at, expected.size(), expected), 0) << "text " << child << " " << index << " cut";
        at += expected.size();
        ++texts;
    }
    EXPECT_EQ(texts, 2 * TEXTS);
}

TEST(AppendText, AnAppendWaitsForTheLockOfAnotherAppend) {
    TempDir folder;
    const std::string path = folder.file("debug.txt");
    write_file(path, "");
    const int held = open(path.c_str(), O_RDONLY);
    ASSERT_GE(held, 0);
    ASSERT_EQ(flock(held, LOCK_EX), 0);
    const pid_t pid = fork();
    if (pid == 0) _exit(append_text(path, "appended\n") ? 0 : 1);
    // Whenever the child comes to it, its text must wait for the lock.
    usleep(200000);
    EXPECT_EQ(read_file(path), "");
    flock(held, LOCK_UN);
    close(held);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(read_file(path), "appended\n");
}

TEST(AppendText, NothingOfATextThatDoesNotFitAndNothingOutsideARegularFile) {
    TempDir folder;
    const std::string path = folder.file("games.pgn");
    write_file(path, "old game\n");
    // A file size limit stops the write part-way: the part is taken back.
    const pid_t pid = fork();
    if (pid == 0) {
        signal(SIGXFSZ, SIG_IGN);
        rlimit limit{4096, 4096};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(2);
        _exit(append_text(path, std::string(100000, 'x')) ? 1 : 0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(read_file(path), "old game\n");

    // A missing file only when asked; a named pipe is neither written nor
    // waited on (no reader would ever come).
    EXPECT_FALSE(append_text(folder.file("missing.pgn"), "x", false));
    EXPECT_FALSE(regular_file_exists(folder.file("missing.pgn")));
    EXPECT_TRUE(append_text(folder.file("new.pgn"), "x"));
    EXPECT_EQ(read_file(folder.file("new.pgn")), "x");
    ASSERT_EQ(mkfifo(folder.file("pipe.pgn").c_str(), 0644), 0);
    EXPECT_FALSE(append_text(folder.file("pipe.pgn"), "x"));
}

// Processes that update one file at the same moment, many times each, each
// adding a line of its own to what the file holds: no line is lost, however
// the renames of the new files and the waits for the lock fall. The file is
// missing at the start, so that the first saves race to make it.
TEST(UpdateFile, ProcessesUpdatingAtOnceKeepEveryUpdate) {
    TempDir folder;
    const std::string path = folder.file("Morvax14.lrn");
    constexpr int PROCESSES = 4;
    constexpr int UPDATES = 25;
    const std::vector<int> codes = run_together(PROCESSES, [&](int child) {
        for (int i = 0; i < UPDATES; ++i) {
            const FileUpdate done = update_file(path, 1 << 20, [&](const std::string* old, std::string* merged) {
                *merged = (old ? *old : "") + std::to_string(child) + " " + std::to_string(i) + "\n";
                return true;
            });
            if (done != FileUpdate::WRITTEN) return 1;
        }
        return 0;
    });
    ASSERT_EQ(codes, std::vector<int>(PROCESSES, 0));
    std::istringstream lines(read_file(path));
    std::map<int, int> next;
    int count = 0;
    for (int child, i; lines >> child >> i; ++count) EXPECT_EQ(i, next[child]++) << "process " << child;
    EXPECT_EQ(count, PROCESSES * UPDATES);
    // Nothing left beside the file: neither a new file nor the lock's.
    EXPECT_EQ(file_names_in(folder.path()), std::vector<std::string>{"Morvax14.lrn"});
}

TEST(UpdateFile, AMergeWithNothingToWriteLeavesNoFileBehind) {
    TempDir folder;
    const std::string path = folder.file("Morvax14.lrn");
    bool saw_no_file = false;
    EXPECT_EQ(update_file(path, 100,
                          [&](const std::string* old, std::string*) {
                              saw_no_file = old == nullptr;
                              return false;
                          }),
              FileUpdate::LEFT_AS_IS);
    EXPECT_TRUE(saw_no_file);
    EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
}

// ---- A file system that refuses locks (an NFS mount without a lock service) ----

// Every text is appended all the same, whole, into a new file as into one
// that is there; a missing file that may not be made stays missing.
TEST(LocksRefused, TextsAreAppendedWholeWithoutTheLock) {
    TempDir folder;
    const std::string path = folder.file("games.pgn");
    const LocksRefused refused;
    const std::string long_text = text_of(0, 0, 300000);
    EXPECT_TRUE(append_text(path, "{start-up comment}\n\n"));
    EXPECT_TRUE(append_text(path, long_text));
    EXPECT_TRUE(append_text(path, "FATAL ERROR\n", false));
    EXPECT_EQ(read_file(path), "{start-up comment}\n\n" + long_text + "FATAL ERROR\n");
    EXPECT_FALSE(append_text(folder.file("missing.pgn"), "x", false));
    EXPECT_FALSE(regular_file_exists(folder.file("missing.pgn")));
    EXPECT_GE(refused.refusals(), 3);
}

// The rename of the new file fails (the file is taken away first).
void take_new_file_away(const std::string& new_file) { unlink(new_file.c_str()); }

// A learning save without locks: the merged content is put in place as
// with them, and a failed or empty save leaves the folder as it was: the
// empty file made to hold the lock goes again, whatever the outcome.
TEST(LocksRefused, UpdatesWriteWithoutTheLockAndLeaveNoEmptyFileBehind) {
    // A learning file's bytes: its magic word, then records with zero bytes.
    const std::string magic("\x55\xF3\x85\x4A", 4);
    const std::string old_records = magic + std::string(16, '\0');
    const std::string new_record = std::string("\x01\0\0\0\x9E\x37\0\0", 8) + std::string(8, '\x7F');
    struct Case {
        const char* name;
        bool file_there;
        bool merge_writes;
        bool rename_fails;
        FileUpdate expected;
    };
    const Case cases[] = {
        {"a new file", false, true, false, FileUpdate::WRITTEN},
        {"a file merged", true, true, false, FileUpdate::WRITTEN},
        {"no file and nothing to write", false, false, false, FileUpdate::LEFT_AS_IS},
        {"a file and nothing to write", true, false, false, FileUpdate::LEFT_AS_IS},
        {"no file and a failed rename", false, true, true, FileUpdate::FAILED},
        {"a file and a failed rename", true, true, true, FileUpdate::FAILED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir folder;
        const std::string path = folder.file("Morvax14.lrn");
        if (c.file_there) write_file(path, old_records);
        const LocksRefused refused;
        if (c.rename_fails) replace_file_before_rename = take_new_file_away;
        int error = 0;
        const FileUpdate done = update_file(
            path, 1 << 20,
            [&](const std::string* old, std::string* merged) {
                EXPECT_EQ(old != nullptr, c.file_there);
                *merged = (old ? *old : magic) + new_record;
                return c.merge_writes;
            },
            &error);
        replace_file_before_rename = nullptr;
        EXPECT_EQ(done, c.expected) << "error " << error;
        EXPECT_GT(refused.refusals(), 0);
        if (done == FileUpdate::WRITTEN) {
            EXPECT_EQ(read_file(path), (c.file_there ? old_records : magic) + new_record);
        } else if (c.file_there) {
            EXPECT_EQ(read_file(path), old_records);
        }
        const bool file_expected = c.file_there || done == FileUpdate::WRITTEN;
        EXPECT_EQ(file_names_in(folder.path()),
                  file_expected ? std::vector<std::string>{"Morvax14.lrn"} : std::vector<std::string>{});
    }
}

}  // namespace
