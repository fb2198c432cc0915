// morvax-vudu with all its search threads, as an interface drives it: a
// "stop" is answered at once whether idle threads spin or sleep, and "quit"
// (or SIGTERM) ends the process promptly with every thread gone.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <ostream>
#include <string>
#include <thread>

#include "engine_process.h"

namespace {

using Clock = std::chrono::steady_clock;

long elapsed_ms(Clock::time_point since) {
    return long(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since).count());
}

struct ThreadSetting {
    const char* busy;
    int threads;
};

void PrintTo(const ThreadSetting& setting, std::ostream* out) {
    *out << "Busy Threads " << setting.busy << ", Threads " << setting.threads;
}

// Upper bounds, not measurements. These tests also run under ThreadSanitizer,
// which slows the start-up (the tablebase tables, the one-second
// calibration with every thread) by an order of magnitude, beside two other
// such programs and whatever else the machine is busy with; the waits end
// as soon as the answer comes. A stop or quit that waits for a search or a
// thread to end by itself takes far longer than the latency bounds.
constexpr int START_UP_WAIT_MS = 180000;
constexpr int ANSWER_WAIT_MS = 60000;
constexpr int STOP_LATENCY_MS = 5000;
constexpr int QUIT_LATENCY_MS = 10000;

class SearchThreadsProgram : public ::testing::TestWithParam<ThreadSetting> {
protected:
    void SetUp() override {
        // The program writes no error output of its own: whatever comes is a
        // sanitizer's report, which a process ended by a signal leaves
        // without the exit code that would otherwise show it.
        EngineEnvironment environment;
        environment.error_file = ERROR_FILE;
        engine_ = std::make_unique<EngineProcess>(MORVAX_VUDU_PATH, environment);
        engine_->send("uci");
        ASSERT_FALSE(engine_->read_until("uciok", START_UP_WAIT_MS).empty());
        engine_->send(std::string("setoption name Busy Threads value ") + GetParam().busy);
        engine_->send("setoption name Threads value " + std::to_string(GetParam().threads));
        engine_->send("isready");
        ASSERT_FALSE(engine_->read_until("readyok", START_UP_WAIT_MS).empty());
    }
    void TearDown() override {
        if (!engine_) return;
        engine_->close_input();  // a test that stopped early leaves it running
        engine_->wait_exit(ANSWER_WAIT_MS);
        EXPECT_EQ(read_file(engine_->folder().file(ERROR_FILE)), "");
    }
    static constexpr const char* ERROR_FILE = "errors.txt";
    std::unique_ptr<EngineProcess> engine_;
};

TEST_P(SearchThreadsProgram, StopIsAnsweredAtOnceAndQuitEndsEveryThread) {
    // A middle-game position: the split points are busy when "stop" comes.
    engine_->send("position fen r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP2BPPP/R1BQK2R w KQ - 0 8");
    for (int round = 0; round < 3; ++round) {
        engine_->send("go infinite");
        std::this_thread::sleep_for(std::chrono::milliseconds(300 + 200 * round));
        const Clock::time_point stop_sent = Clock::now();
        engine_->send("stop");
        ASSERT_TRUE(engine_->read_until_prefix("bestmove", ANSWER_WAIT_MS).has_value());
        EXPECT_LT(elapsed_ms(stop_sent), STOP_LATENCY_MS) << "round " << round;
    }
    engine_->send("go movetime 150");
    ASSERT_TRUE(engine_->read_until_prefix("bestmove", ANSWER_WAIT_MS).has_value());

    const Clock::time_point quit_sent = Clock::now();
    engine_->send("quit");
    EXPECT_EQ(engine_->wait_exit(ANSWER_WAIT_MS), 0);
    EXPECT_LT(elapsed_ms(quit_sent), QUIT_LATENCY_MS);
}

// "quit" during a search stops it first.
TEST_P(SearchThreadsProgram, QuitDuringASearchEndsTheProcess) {
    engine_->send("position startpos");
    engine_->send("go infinite");
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const Clock::time_point quit_sent = Clock::now();
    engine_->send("quit");
    EXPECT_EQ(engine_->wait_exit(ANSWER_WAIT_MS), 0);
    EXPECT_LT(elapsed_ms(quit_sent), QUIT_LATENCY_MS);
}

// SIGTERM during a search, delivered to whichever thread, ends it as "quit"
// does: the search answers, then the process ends by the signal.
TEST_P(SearchThreadsProgram, SigtermDuringASearchEndsTheProcess) {
    engine_->send("position startpos");
    engine_->send("go infinite");
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const Clock::time_point signal_sent = Clock::now();
    engine_->send_signal(SIGTERM);
    ASSERT_TRUE(engine_->read_until_prefix("bestmove", ANSWER_WAIT_MS).has_value());
    EXPECT_EQ(engine_->wait_exit(ANSWER_WAIT_MS), 128 + SIGTERM);
    EXPECT_EQ(engine_->exit_signal(), SIGTERM);
    EXPECT_LT(elapsed_ms(signal_sent), QUIT_LATENCY_MS);
}

// "go nodes" counts the nodes of every thread: the search ends at the limit,
// reported at least at it and only a little above it, while the helpers
// search on their own instances (their counts are read as they search).
TEST_P(SearchThreadsProgram, ANodeLimitCountsEveryThread) {
    engine_->send("position fen r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1");
    for (long limit : {20000L, 150000L}) {
        engine_->send("go nodes " + std::to_string(limit));
        auto statistics = engine_->read_until_prefix("info time ", ANSWER_WAIT_MS);
        ASSERT_TRUE(statistics.has_value());
        long nodes = -1;
        ASSERT_EQ(std::sscanf(statistics->c_str(), "info time %*d nps %*d nodes %ld", &nodes), 1) << *statistics;
        EXPECT_GE(nodes, limit);
        // Not tight: the helpers count on while the polling main thread waits
        // for a processor on a loaded machine (or under a sanitizer).
        EXPECT_LE(nodes, limit + limit / 2 + 20000);
        ASSERT_TRUE(engine_->read_until_prefix("bestmove", ANSWER_WAIT_MS).has_value());
    }
    engine_->send("quit");
    EXPECT_EQ(engine_->wait_exit(ANSWER_WAIT_MS), 0);
}

// Threads beyond the machine's processors are refused by the option and the
// engine keeps its maximum; either way the settings below are valid.
INSTANTIATE_TEST_SUITE_P(Threads, SearchThreadsProgram,
                         ::testing::Values(ThreadSetting{"true", 8}, ThreadSetting{"false", 8},
                                           ThreadSetting{"false", 2}),
                         [](const ::testing::TestParamInfo<ThreadSetting>& info) {
                             return std::string(info.param.busy[0] == 't' ? "busy" : "sleeping") +
                                    std::to_string(info.param.threads);
                         });

}  // namespace
