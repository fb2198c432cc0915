#include "platform/input.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "platform/signals.h"
#include "signal_sender.h"

namespace {

// Feeds the reader through a pipe it reads in place of standard input.
class InputTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(pipe(fds_), 0);
        input_attach(fds_[0]);
        line_.resize(MAX_INPUT_LINE + 1);
    }
    void TearDown() override {
        close_writer();
        close(fds_[0]);
        input_attach(0);
    }
    void feed(const std::string& bytes) {
        size_t done = 0;
        while (done < bytes.size()) {
            ssize_t n = write(fds_[1], bytes.data() + done, bytes.size() - done);
            ASSERT_GT(n, 0);
            done += size_t(n);
        }
    }
    void close_writer() {
        if (fds_[1] >= 0) close(fds_[1]);
        fds_[1] = -1;
    }
    std::string next_line() {
        size_t length = 0;
        EXPECT_EQ(input_read_line(line_.data(), &length), InputStatus::LINE);
        return std::string(line_.data(), length);
    }

    int fds_[2] = {-1, -1};
    std::vector<char> line_;
};

TEST_F(InputTest, AnswersReadyOnlyForWholeLines) {
    EXPECT_EQ(input_line_ready(), 0);
    feed("isre");
    EXPECT_EQ(input_line_ready(), 0);  // a partial line is not a command yet
    feed("ady\nstop\n");
    EXPECT_EQ(input_line_ready(), 1);
    EXPECT_EQ(next_line(), "isready");
    // The second line was taken from the pipe with the first: it must still count.
    EXPECT_EQ(input_line_ready(), 1);
    EXPECT_EQ(next_line(), "stop");
    EXPECT_EQ(input_line_ready(), 0);
}

TEST_F(InputTest, StripsLineEndsButKeepsEveryOtherCharacter) {
    feed("stop\r\n" "go depth 3\n" "uci \n" "\n");
    EXPECT_EQ(next_line(), "stop");
    EXPECT_EQ(next_line(), "go depth 3");
    EXPECT_EQ(next_line(), "uci ");
    EXPECT_EQ(next_line(), "");
}

TEST_F(InputTest, LastLineWithoutNewlineIsWholeThenEnd) {
    feed("isready");
    close_writer();
    EXPECT_EQ(input_line_ready(), 1);
    EXPECT_EQ(next_line(), "isready");
    size_t length = 0;
    EXPECT_EQ(input_read_line(line_.data(), &length), InputStatus::END);
    EXPECT_EQ(input_error(), 0);
    EXPECT_EQ(input_line_ready(), 1);  // the end stays reported, so the next read meets it
}

TEST_F(InputTest, OverLongLineIsDiscardedWholeAndReadingGoesOn) {
    std::string long_line(MAX_INPUT_LINE + 10, 'x');
    std::string longest(MAX_INPUT_LINE, 'y');
    // The writer blocks once the pipe is full, so feed from a second thread of control.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        feed(long_line + "\nuci\n" + longest + "\n");
        _exit(0);
    }
    close_writer();
    size_t length = 0;
    EXPECT_EQ(input_read_line(line_.data(), &length), InputStatus::TOO_LONG);
    EXPECT_EQ(next_line(), "uci");
    EXPECT_EQ(next_line(), longest);
    EXPECT_EQ(input_read_line(line_.data(), &length), InputStatus::END);
}

// A signal asking for the end wakes the reader blocked in its wait for a
// line, also when it is delivered to another thread (here the reader's own
// thread blocks it, so it can't be interrupted): the lines already sent are
// read, the unfinished last one whole, then the end, which is no read error.
// In a child process, since the handling stays for the whole run.
TEST(InputEndRequest, ASignalToAnotherThreadWakesTheBlockedReaderAfterTheLinesSent) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto read_until_end = [] {
        alarm(60);  // a reader that never wakes fails the test instead of hanging it
        install_signal_handling();
        int fds[2];
        if (pipe(fds) != 0) _exit(2);
        input_attach(fds[0]);
        std::thread sender = send_signal_from_another_thread(SIGTERM, std::chrono::milliseconds(200));
        if (write(fds[1], "isready\nsto", 11) != 11) _exit(3);
        std::vector<char> line(MAX_INPUT_LINE + 1);
        std::string seen;
        for (;;) {
            size_t length = 0;
            if (input_read_line(line.data(), &length) != InputStatus::LINE) break;
            seen += std::string(line.data(), length) + ",";
        }
        sender.join();
        std::fprintf(stderr, "%send error=%d signal=%d ready=%d\n", seen.c_str(), input_error(),
                     end_request_signal(), input_line_ready());
        std::fflush(stderr);
        _exit(0);
    };
    EXPECT_EXIT(read_until_end(), ::testing::ExitedWithCode(0), "isready,sto,end error=0 signal=15 ready=1");
}

}  // namespace
