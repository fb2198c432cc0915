#include "platform/output.h"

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

// Texts of the sizes the engine prints, from an info line to an option list
// longer than a pipe takes in one piece.
std::vector<std::string> texts() {
    std::vector<std::string> all;
    for (size_t size : {80, 1000, 5000, 70000}) all.push_back(std::string(size - 1, 'a' + char(all.size())) + "\n");
    return all;
}

// Standard output goes into a pipe whose read end the caller keeps.
int output_to_pipe() {
    int fds[2];
    if (pipe(fds) != 0 || dup2(fds[1], STDOUT_FILENO) < 0) _exit(2);
    close(fds[1]);
    return fds[0];
}

// Several threads print into an output that nobody reads, far more than it
// holds, and block there; an end request (delivered to none of them) gives
// the output up: every writer returns and the process can end. In a child
// process, since the handling stays for the whole run and the output is
// given up for good.
TEST(OutputEndRequest, AnOutputNobodyReadsIsGivenUpForEveryWriter) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto write_until_end = [] {
        alarm(60);  // a writer that never returns fails the test instead of hanging it
        install_signal_handling();
        [[maybe_unused]] const int unread = output_to_pipe();
        std::thread sender = send_signal_from_another_thread(SIGTERM, std::chrono::milliseconds(200));
        std::vector<std::thread> writers;
        for (const std::string& text : texts())
            writers.emplace_back([text] {
                for (int n = 0; n < 100; ++n) output_write(text.data(), text.size());
            });
        for (std::thread& writer : writers) writer.join();
        sender.join();
        output_write("after\n", 6);
        std::fprintf(stderr, "writers returned, signal=%d\n", end_request_signal());
        std::fflush(stderr);
        _exit(0);
    };
    EXPECT_EXIT(write_until_end(), ::testing::ExitedWithCode(0), "writers returned, signal=15");
}

// An end request alone gives up nothing: what the interface still reads,
// if slowly, comes whole and in order (a search's last answer after the
// signal), also texts longer than the pipe holds.
TEST(OutputEndRequest, AnOutputStillReadGetsEveryTextWhole) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto write_while_read = [] {
        alarm(60);
        install_signal_handling();
        const int output = output_to_pipe();
        std::string received;
        std::thread reader([output, &received] {
            char piece[512];
            ssize_t got;
            while ((got = read(output, piece, sizeof(piece))) > 0) {
                received.append(piece, size_t(got));
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
        });
        kill(getpid(), SIGTERM);
        std::string expected;
        for (const std::string& text : texts()) {
            output_write(text.data(), text.size());
            expected += text;
        }
        close(STDOUT_FILENO);
        reader.join();
        std::fprintf(stderr, "signal=%d whole=%d\n", end_request_signal(), int(received == expected));
        std::fflush(stderr);
        _exit(0);
    };
    EXPECT_EXIT(write_while_read(), ::testing::ExitedWithCode(0), "signal=15 whole=1");
}

}  // namespace
