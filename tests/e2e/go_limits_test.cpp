// The limits of "go" as clients send them: "nodes", "mate", a bare "go", and
// numbers past 32 bits. Every "go" is limited by its own words only, never
// by an earlier search's.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <ostream>
#include <regex>
#include <string>
#include <vector>

#include "config/settings.h"
#include "engine_process.h"
#include "uci_session.h"
#include "search/mate_cases.h"

namespace {

using Clock = std::chrono::steady_clock;

long ms_since(Clock::time_point since) {
    return long(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since).count());
}

// What a search printed up to its "bestmove".
struct SearchAnswer {
    std::vector<std::string> lines;
    bool answered = false;
    long time = -1;    // from the line before "bestmove"
    long nodes = -1;
    std::string best;
    std::optional<int> mate;  // the last score line's "mate" distance
    int deepest = 0;          // the deepest "info depth"
};

// Takes one line into the answer; true at "bestmove".
bool take_line(SearchAnswer& answer, const std::string& line) {
    answer.lines.push_back(line);
    std::smatch found;
    if (std::regex_search(line, found, std::regex("^info (multipv \\d+ )?depth (\\d+)")))
        answer.deepest = std::max(answer.deepest, std::stoi(found[2].str()));
    if (std::regex_search(line, found, std::regex(" score mate (-?\\d+)")))
        answer.mate = std::stoi(found[1].str());
    else if (line.find(" score cp ") != std::string::npos)
        answer.mate.reset();
    if (std::regex_match(line, found, std::regex("info time (\\d+) nps \\d+ nodes (\\d+)"))) {
        answer.time = std::stol(found[1].str());
        answer.nodes = std::stol(found[2].str());
    }
    if (std::regex_search(line, found, std::regex("^bestmove (\\S+)"))) {
        answer.best = found[1].str();
        answer.answered = true;
    }
    return answer.answered;
}

// Reads lines into the answer until "bestmove" or the timeout.
void read_into(EngineProcess& engine, SearchAnswer& answer, int timeout_ms) {
    const Clock::time_point until = Clock::now() + std::chrono::milliseconds(timeout_ms);
    while (!answer.answered && ms_since(until) < 0) {
        auto line = engine.read_line(int(std::max<long>(1, -ms_since(until))));
        if (!line) break;
        take_line(answer, *line);
    }
}

SearchAnswer read_answer(EngineProcess& engine, int timeout_ms) {
    SearchAnswer answer;
    read_into(engine, answer, timeout_ms);
    return answer;
}

struct Program {
    const char* path;
    const char* name;
};

void PrintTo(const Program& program, std::ostream* out) { *out << program.name; }

const Program PROGRAMS[] = {{MORVAX_SP_PATH, "sp"}, {MORVAX_VUDU_PATH, "vudu"}};

class GoLimits : public UciSessionTest {
protected:
    void SetUp() override { start(MORVAX_SP_PATH); }
    // Runs the commands of `before` (each "go" to its "bestmove"), then
    // `position` and `go`, and reads the answer.
    SearchAnswer search(const std::vector<std::string>& before, const std::string& position, const std::string& go,
                        int timeout_ms = 30000) {
        for (const std::string& command : before) {
            engine_->send(command);
            if (command.rfind("go", 0) == 0) {
                EXPECT_TRUE(read_answer(*engine_, 30000).answered) << command;
            }
        }
        engine_->send(position);
        engine_->send(go);
        return read_answer(*engine_, timeout_ms);
    }
};

const std::vector<std::string> FRESH = {};
const std::vector<std::string> AFTER_A_CLOCK_SEARCH = {"position startpos moves e2e4", "go wtime 2000 btime 2000"};
const std::vector<std::string> AFTER_A_LONG_CLOCK_SEARCH = {"position startpos moves d2d4",
                                                            "go wtime 60000 btime 60000 winc 1000 binc 1000"};

// ---- "go nodes" -------------------------------------------------------------------

class NodeLimit : public GoLimits, public ::testing::WithParamInterface<Program> {
protected:
    void SetUp() override { start(GetParam().path); }
    // How far past its limit a search may count. One thread stops within a few
    // nodes. With several, the main thread polls while the helpers search on: on
    // a loaded machine it may wait for a processor for several milliseconds,
    // and the helpers count on meanwhile. The bound still tells a search that
    // ended at its nodes from one that ran on a clock or forever.
    long overshoot_bound(long nodes) {
        const bool several_threads = std::string(GetParam().name) != "sp";
        return several_threads ? nodes / 2 + 20000 : nodes / 20 + 2000;
    }
};

// The search ends at its node count, whatever came before it and beside it:
// the count reported is at least the limit and only a little above it (the
// threads of morvax-vudu count their nodes together).
TEST_P(NodeLimit, EndsAtItsNodesFreshAfterAClockAndBesideOne) {
    struct Case {
        const std::vector<std::string>* before;
        const char* go;
        long nodes;
    };
    const Case cases[] = {
        {&FRESH, "go nodes 30000", 30000},
        {&AFTER_A_CLOCK_SEARCH, "go nodes 30000", 30000},
        {&AFTER_A_LONG_CLOCK_SEARCH, "go nodes 200000", 200000},
        // A ten-minute clock plans seconds: the nodes come first.
        {&FRESH, "go nodes 100000 wtime 600000 btime 600000", 100000},
        {&AFTER_A_CLOCK_SEARCH, "go wtime 600000 btime 600000 winc 5000 binc 5000 nodes 100000", 100000},
        {&FRESH, "go depth 60 nodes 50000", 50000},
    };
    for (const Case& c : cases) {
        SearchAnswer answer = search(*c.before, "position startpos moves e2e4 e7e5", c.go);
        ASSERT_TRUE(answer.answered) << c.go;
        EXPECT_GE(answer.nodes, c.nodes) << c.go;
        EXPECT_LE(answer.nodes, c.nodes + overshoot_bound(c.nodes)) << c.go;
        EXPECT_FALSE(answer.best.empty()) << c.go;
    }
}

// Beside a shorter limit the node count does not hold the search: whichever
// comes first ends it.
TEST_P(NodeLimit, AnEarlierLimitBesideItEndsTheSearch) {
    struct Case {
        const char* go;
        long most_ms;
    };
    const Case cases[] = {{"go nodes 2000000000 movetime 300", 3000}, {"go nodes 2000000000 depth 3", 3000}};
    for (const Case& c : cases) {
        const Clock::time_point sent = Clock::now();
        SearchAnswer answer = search(FRESH, "position startpos", c.go);
        ASSERT_TRUE(answer.answered) << c.go;
        EXPECT_LT(ms_since(sent), c.most_ms) << c.go;
        EXPECT_LT(answer.nodes, 2000000000L) << c.go;
    }
}

INSTANTIATE_TEST_SUITE_P(Programs, NodeLimit, ::testing::ValuesIn(PROGRAMS),
                         [](const ::testing::TestParamInfo<Program>& info) { return std::string(info.param.name); });

// ---- "go mate" --------------------------------------------------------------------

// Mates in N that the search shows only some plies past the depth bound of
// "go mate N" (at about the depth given), while the root shows a longer mate
// at the bound. Distances and key moves checked by an exhaustive solver over
// all legal moves.
const MateCase MATES_PAST_THE_BOUND[] = {
    // Mate 4 at the bound for N = 3 (depth 18).
    {"8/4p3/7R/n7/rp6/kp5Q/8/1K6 w - - 0 1", 21, mate_in(3), "h6d6"},
    // Mate 7 to 9 at the bound for N = 4 (depth 23).
    {"8/5p1b/5Pp1/6P1/6PR/3P4/2P1P1pp/2K1Q1nk w - - 0 1", 31, mate_in(4), "c1d2"},
};

// A mate in N or fewer ends the search with its score, whatever came before
// and beside the "go"; asked for exactly, it is the shortest mate with its
// key move.
TEST_F(GoLimits, MateEndsAtTheMateAskedFor) {
    struct Setting {
        const std::vector<std::string>* before;
        const char* beside;
    };
    const Setting settings[] = {
        {&FRESH, ""}, {&AFTER_A_CLOCK_SEARCH, ""}, {&FRESH, " wtime 600000 btime 600000"}, {&FRESH, " movetime 60000"}};
    std::vector<MateCase> cases(std::begin(MATE_CASES), std::end(MATE_CASES));
    cases.insert(cases.end(), std::begin(MATES_PAST_THE_BOUND), std::end(MATES_PAST_THE_BOUND));
    for (const Setting& setting : settings) {
        for (const MateCase& c : cases) {
            if (c.score < 0) continue;  // the side to move is mated: nothing to find
            const int moves = (SCORE_INFINITE + 1 - c.score) / 2;
            for (int asked : {moves, moves + 1}) {
                const std::string go = "go mate " + std::to_string(asked) + setting.beside;
                // Each search starts from an empty hash and move-ordering
                // history: the mates past the bound show there only as a
                // longer mate, and what earlier searches left (the start-up's
                // timed calibration above all, which goes deeper on an idle
                // machine) can hide even that.
                std::vector<std::string> before = *setting.before;
                before.push_back("ucinewgame");
                const Clock::time_point sent = Clock::now();
                SearchAnswer answer = search(before, std::string("position fen ") + c.fen, go, 60000);
                ASSERT_TRUE(answer.answered) << c.fen << " " << go;
                // A ten-minute clock or a minute's move time is never waited
                // out (the mates past the bound take a second or two).
                EXPECT_LT(ms_since(sent), 30000) << c.fen << " " << go;
                ASSERT_TRUE(answer.mate.has_value()) << c.fen << " " << go;
                EXPECT_GE(*answer.mate, moves) << c.fen << " " << go;
                EXPECT_LE(*answer.mate, asked) << c.fen << " " << go;
                // A longer mate may start with another move.
                if (*c.first_moves && *answer.mate == moves) {
                    const std::string first = std::string(" ") + c.first_moves + " ";
                    EXPECT_NE(first.find(" " + answer.best + " "), std::string::npos) << c.fen << " " << go;
                }
            }
        }
    }
}

// With only a longer mate at the root the search goes on past the bound in
// search of the mate asked for: up to the engine's deepest iteration, or
// until a "depth" or a time limit beside it ends it. A mate in 0 is never
// found, so a longer mate does not hold the search for it.
TEST_F(GoLimits, ALongerMateSearchesOnToTheLimits) {
    struct Case {
        const char* position;
        const char* go;
        long least_ms, most_ms;        // the time reported, and the time to "bestmove"
        int least_depth, most_depth;   // the deepest iteration shown
        bool mate_shown;               // else the time may end it before a mate shows (a loaded machine)
    };
    const char* const mate_in_3 = "position fen k7/8/8/3K4/8/8/8/7R w - - 0 1";
    // A longer mate from depth 14 on; the depth ceiling takes seconds.
    const std::string mate_in_4 = std::string("position fen ") + MATES_PAST_THE_BOUND[1].fen;
    const Case cases[] = {
        {mate_in_3, "go mate 2", 0, 60000, DEFAULT_MAX_DEPTH, DEFAULT_MAX_DEPTH, true},
        {mate_in_3, "go mate 2 depth 20", 0, 60000, 20, 20, true},
        {mate_in_4.c_str(), "go mate 2 movetime 500", 400, 10000, 1, DEFAULT_MAX_DEPTH - 1, false},
        {mate_in_3, "go mate 0", 0, 60000, 1, DEFAULT_MAX_DEPTH - 1, true},
    };
    for (const Case& c : cases) {
        const Clock::time_point sent = Clock::now();
        // From an empty hash and move-ordering history, as above.
        SearchAnswer answer = search({"ucinewgame"}, c.position, c.go, int(c.most_ms));
        ASSERT_TRUE(answer.answered) << c.position << " " << c.go;
        EXPECT_LT(ms_since(sent), c.most_ms) << c.position << " " << c.go;
        EXPECT_GE(answer.time, c.least_ms) << c.position << " " << c.go;
        EXPECT_GE(answer.deepest, c.least_depth) << c.position << " " << c.go;
        EXPECT_LE(answer.deepest, c.most_depth) << c.position << " " << c.go;
        if (!c.mate_shown && !answer.mate) continue;
        ASSERT_TRUE(answer.mate.has_value()) << c.position << " " << c.go;
        EXPECT_GT(*answer.mate, std::stoi(std::string(c.go).substr(8))) << c.position << " " << c.go;
    }
}

// Without such a mate the search ends by itself at a bounded depth, or at a
// time limit given beside it; it never waits for "stop".
TEST_F(GoLimits, MateWithoutAMateEndsByItself) {
    struct Case {
        const std::vector<std::string>* before;
        const char* position;
        const char* go;
        long most_ms;
    };
    const Case cases[] = {
        {&FRESH, "position startpos", "go mate 1", 60000},
        {&FRESH, "position startpos", "go mate 2", 60000},
        {&AFTER_A_CLOCK_SEARCH, "position startpos moves e2e4", "go mate 2", 60000},
        // A longer mate, cut at the time beside it.
        {&FRESH, "position startpos", "go mate 20 movetime 300", 3000},
        {&AFTER_A_CLOCK_SEARCH, "position startpos moves e2e4", "go mate 20 wtime 1000 btime 1000", 3000},
        // A mate in 3 is no mate in 2.
        {&FRESH, "position fen k7/8/8/3K4/8/8/8/7R w - - 0 1", "go mate 2", 60000},
    };
    for (const Case& c : cases) {
        const Clock::time_point sent = Clock::now();
        SearchAnswer answer = search(*c.before, c.position, c.go, int(c.most_ms));
        ASSERT_TRUE(answer.answered) << c.position << " " << c.go;
        EXPECT_LT(ms_since(sent), c.most_ms) << c.position << " " << c.go;
        EXPECT_FALSE(answer.mate.has_value() && *answer.mate > 0 &&
                     *answer.mate <= std::stoi(std::string(c.go).substr(8)))
            << c.position << " " << c.go;
    }
}

// ---- A bare "go" ------------------------------------------------------------------

// A "go" that names no limit searches until "stop", as "go infinite" does,
// whatever the search before it was limited by; the best move comes only
// after "stop", even where the search has nothing left to search.
TEST_F(GoLimits, ABareGoWaitsForStop) {
    struct Case {
        const std::vector<std::string>* before;
        const char* position;
        const char* go;
    };
    const std::vector<std::string> after_nodes = {"position startpos", "go nodes 1000"};
    const std::vector<std::string> after_depth = {"position startpos", "go depth 3"};
    const std::vector<std::string> after_move_time = {"position startpos", "go movetime 50"};
    const std::vector<std::string> after_mate = {"position fen 6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", "go mate 1"};
    const Case cases[] = {
        {&FRESH, "position startpos", "go"},
        {&AFTER_A_CLOCK_SEARCH, "position startpos moves e2e4 e7e5", "go"},
        {&after_nodes, "position startpos moves e2e4", "go"},
        {&after_depth, "position startpos moves e2e4", "go"},
        {&after_move_time, "position startpos moves e2e4", "go"},
        {&after_mate, "position fen 6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", "go"},
        {&AFTER_A_CLOCK_SEARCH, "position startpos moves e2e4 e7e5", "go searchmoves g1f3 b1c3"},
        // The opponent's clock alone is no limit for the side to move.
        {&FRESH, "position startpos moves e2e4", "go wtime 1000 winc 100"},
    };
    for (const Case& c : cases) {
        for (const std::string& command : *c.before) {
            engine_->send(command);
            if (command.rfind("go", 0) == 0) {
                ASSERT_TRUE(read_answer(*engine_, 30000).answered) << command;
            }
        }
        engine_->send(c.position);
        engine_->send(c.go);
        // Its "info" lines may come meanwhile, not its "bestmove".
        SearchAnswer answer;
        read_into(*engine_, answer, 1200);
        EXPECT_FALSE(answer.answered) << c.position << " " << c.go;
        engine_->send("stop");
        read_into(*engine_, answer, 5000);
        EXPECT_TRUE(answer.answered) << c.position << " " << c.go;
        EXPECT_FALSE(answer.best.empty()) << c.position << " " << c.go;
    }
}

// ---- Numbers past 32 bits -----------------------------------------------------------

// Each number means what it says: read wide and clamped, never wrapped into
// another value (the low 32 bits of each number here are a small one that
// the search would show).
TEST_F(GoLimits, NumbersPast32BitsDoNotWrap) {
    struct Case {
        const char* go;
        long least_ms;      // the time reported is at least this
        long most_ms;       // and below this
        long least_nodes;   // the nodes reported
        int least_depth;    // the deepest iteration shown
    };
    const Case cases[] = {
        // 35 days: a long clock (a depth limit beside it ends the search), not
        // an answer in 0 ms.
        {"go wtime 3000000000 btime 3000000000 depth 7", 0, 30000, 0, 7},
        // The depth 4294967298 is no depth 2: the nodes end the search.
        {"go depth 4294967298 nodes 100000", 0, 30000, 100000, 5},
        // The node limit 4294967296 is no limit of 0 nodes: the time ends it.
        {"go nodes 4294967296 movetime 400", 300, 3000, 0, 3},
        // The move time 4294967297 is no move time of 1 ms.
        {"go movetime 4294967297 nodes 150000", 0, 30000, 150000, 5},
        // 4294967297 moves to go are no one move to go (that would plan
        // most of the ten seconds).
        {"go wtime 10000 btime 10000 movestogo 4294967297", 0, 2000, 0, 1},
        // A negative clock counts as 1 ms; one past 64 bits saturates.
        {"go wtime -3000000000 btime -3000000000", 0, 2000, 0, 0},
        {"go wtime 99999999999999999999999 btime 99999999999999999999999 depth 5", 0, 30000, 0, 5},
    };
    for (const Case& c : cases) {
        SearchAnswer answer = search(FRESH, "position startpos", c.go);
        ASSERT_TRUE(answer.answered) << c.go;
        EXPECT_GE(answer.time, c.least_ms) << c.go;
        EXPECT_LT(answer.time, c.most_ms) << c.go;
        EXPECT_GE(answer.nodes, c.least_nodes) << c.go;
        EXPECT_GE(answer.deepest, c.least_depth) << c.go;
    }
}

// A clock past 32 bits alone is a long clock: the search goes on for a while
// and completes iterations, until "stop".
TEST_F(GoLimits, AClockPast32BitsSearches) {
    engine_->send("position startpos");
    engine_->send("go wtime 3000000000 btime 3000000000");
    SearchAnswer answer;
    read_into(*engine_, answer, 1500);
    EXPECT_FALSE(answer.answered);
    engine_->send("stop");
    read_into(*engine_, answer, 5000);
    ASSERT_TRUE(answer.answered);
    EXPECT_GE(answer.time, 1000);
    EXPECT_GE(answer.deepest, 5);
}

// Spin values past 32 bits are outside every option's range: ignored, as
// any value outside it, not wrapped into it.
TEST_F(GoLimits, SpinValuesPast32BitsAreIgnored) {
    const char* const settings[] = {
        "setoption name MultiPV value 4294967299",     // 3 in its low 32 bits
        "setoption name Hash value 4294967360",        // 64
        "setoption name Search Selectivity value 4294967299",
        "setoption name Morvax Draw Value value 4294967346",  // 50
        "setoption name MultiPV value -4294967294",    // 2
        "setoption name Hash value 99999999999999999999999",
    };
    for (const char* setting : settings) engine_->send(setting);
    engine_->send("uci");
    std::vector<std::string> lines = engine_->read_until("uciok");
    const char* const unchanged[] = {
        "option name MultiPV type spin min 1 max 127 default 1",
        "option name Hash type spin min 1 max 2048 default 128",
        "option name Search Selectivity type spin min 0 max 7 default 7",
        "option name Morvax Draw Value type spin min -100 max 100 default 0",
    };
    for (const char* line : unchanged)
        EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << line;
}

}  // namespace
