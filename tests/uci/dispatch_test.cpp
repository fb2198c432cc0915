#include "uci/dispatch.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "chess960_starts.h"
#include "config/settings.h"
#include "game/game_history.h"
#include "output_capture.h"
#include "position/position.h"
#include "search/driver.h"
#include "search/hash_memory.h"
#include "search/time_control.h"
#include "search/tt.h"
#include "uci/command_words.h"
#include "uci/fen.h"
#include "uci/new_game.h"
#include "uci/options.h"

namespace {

TEST(MatchKeyword, MatchesWholeWordsWithoutRegardToCase) {
    struct Case {
        const char* keyword;
        const char* text;
        int matched;
        const char* rest;  // where the cursor stands afterwards
    };
    const Case cases[] = {
        {"go", "go depth 5", 1, "depth 5"},
        {"go", "GO", 1, ""},
        {"go", "Go \t infinite", 1, "infinite"},
        {"go", "gox", 0, "gox"},
        {"go", "g", 0, "g"},
        {"isready", "isready\t", 1, ""},
        {"position", "posit", 0, "posit"},
        {"go", "go\f\v depth", 1, "depth"},
        {"go", "go\x01 depth", 0, "go\x01 depth"},
        {"go", "go\xA0" "depth", 0, "go\xA0" "depth"},
    };
    for (const Case& c : cases) {
        const char* cursor = c.text;
        EXPECT_EQ(match_keyword(c.keyword, &cursor), c.matched) << c.keyword << " / " << c.text;
        EXPECT_STREQ(cursor, c.rest) << c.keyword << " / " << c.text;
    }
    const char* null_cursor = nullptr;
    EXPECT_EQ(match_keyword("go", &null_cursor), 0);
    EXPECT_EQ(match_keyword("go", nullptr), 0);
}

// Puts the dispatcher into a state for one test and restores it.
class DispatchTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved_protocol_ = protocol_state;
        saved_mode_ = search_mode;
        saved_stop_ = stop_reason;
        protocol_state = PROTOCOL_UCI;
    }
    void TearDown() override {
        protocol_state = saved_protocol_;
        search_mode = saved_mode_;
        stop_reason = saved_stop_;
    }
    int saved_protocol_ = 0;
    uint32_t saved_mode_ = 0;
    uint8_t saved_stop_ = 0;
};

TEST_F(DispatchTest, CommandsThatNeedAnIdleEngineWaitForTheSearch) {
    struct Case {
        const char* line;
        int idle_result;
        int searching_result;
    };
    const Case cases[] = {
        {"position startpos", COMMAND_HANDLED, COMMAND_BUSY},
        {"setoption name Hash value 16", COMMAND_HANDLED, COMMAND_BUSY},
        {"ucinewgame", COMMAND_HANDLED, COMMAND_BUSY},
        {"bench no-such.fen 0", COMMAND_HANDLED, COMMAND_BUSY},
        {"isready", COMMAND_HANDLED, COMMAND_HANDLED},
        {"ponderhit", COMMAND_HANDLED, COMMAND_HANDLED},
        {"setoption Hash", COMMAND_UNKNOWN, COMMAND_UNKNOWN},
        {"frobnicate", COMMAND_UNKNOWN, COMMAND_UNKNOWN},
        {"   ", COMMAND_HANDLED, COMMAND_HANDLED},
    };
    OutputCapture output;
    for (const Case& c : cases) {
        search_mode = SEARCH_MODE_IDLE;
        EXPECT_EQ(dispatch_command(c.line), c.idle_result) << c.line;
        search_mode = SEARCH_MODE_NORMAL;
        EXPECT_EQ(dispatch_command(c.line), c.searching_result) << c.line;
    }
    search_mode = SEARCH_MODE_NORMAL;
    EXPECT_EQ(dispatch_command("go depth 1"), COMMAND_BUSY);
    EXPECT_EQ(dispatch_command("quit"), COMMAND_BUSY);
    EXPECT_EQ(dispatch_command(nullptr), COMMAND_UNKNOWN);
}

TEST_F(DispatchTest, IsreadyAnswersAtOnceUnlessTheSearchIsStopping) {
    OutputCapture output;
    search_mode = SEARCH_MODE_INFINITE;
    stop_reason = 0;
    EXPECT_EQ(dispatch_command("isready"), COMMAND_HANDLED);
    EXPECT_EQ(output.text(), "readyok\n");
    stop_reason = 11;  // finished by itself, waiting for "stop"
    EXPECT_EQ(dispatch_command("isready"), COMMAND_HANDLED);
    EXPECT_EQ(output.text(), "readyok\nreadyok\n");
    stop_reason = STOP_COMMAND;
    EXPECT_EQ(dispatch_command("isready"), COMMAND_BUSY);
    EXPECT_EQ(output.text(), "readyok\nreadyok\n");  // the answer waits for the "bestmove"
}

TEST_F(DispatchTest, NothingIsAnsweredBeforeUci) {
    protocol_state = 0;
    OutputCapture output;
    for (const char* line : {"isready", "position startpos", "frobnicate", "go depth 1"})
        EXPECT_EQ(dispatch_command(line), COMMAND_HANDLED) << line;
    EXPECT_EQ(output.text(), "");
}

TEST_F(DispatchTest, UnknownWordsAreNamed) {
    OutputCapture output;
    EXPECT_EQ(dispatch_command("  Frob nicate  now"), COMMAND_UNKNOWN);
    EXPECT_EQ(output.text(), "info string unknown UCI <Frob nicate  now> command\n");
}

// Castling as a Chess960 interface writes it, the king taking its own rook,
// in the standard start and in Chess960 starts (standard numbering), with
// the forms read without UCI_Chess960 still read. Each case plays a White
// and a Black castling and looks at both back ranks afterwards.
TEST_F(DispatchTest, CastlingIsReadAsTheKingTakingItsOwnRook) {
    struct Case {
        bool uci_chess960;
        std::string position;  // after "position "
        const char* rank8;     // the back ranks afterwards, as FEN fields
        const char* rank1;
        bool all_read;         // false: White's castling is refused (and the list cut there)
    };
    const std::string italian = "startpos moves e2e4 e7e5 g1f3 g8f6 f1c4 f8c5 ";
    const std::string rooks_kings = "fen r3k2r/pppppppp/8/8/8/8/PPPPPPPP/R3K2R w KQkq - 0 1 moves ";
    auto start = [](int number, bool letters, const char* moves) {
        return "fen " + chess960_castling_fen(number, letters) + " moves " + moves;
    };
    const Case cases[] = {
        // The standard start, with and without UCI_Chess960.
        {true, italian + "e1h1 e8h8", "rnbq1rk1", "RNBQ1RK1", true},
        {true, italian + "e1g1 e8g8", "rnbq1rk1", "RNBQ1RK1", true},
        {true, italian + "O-O O-O", "rnbq1rk1", "RNBQ1RK1", true},
        {false, italian + "e1g1 e8g8", "rnbq1rk1", "RNBQ1RK1", true},
        {false, italian + "e1h1", "rnbqk2r", "RNBQK2R", false},
        {true, rooks_kings + "e1a1 e8h8", "r4rk1", "2KR3R", true},
        {true, rooks_kings + "e1h1 e8a8", "2kr3r", "R4RK1", true},
        {true, rooks_kings + "e1c1 e8c8", "2kr3r", "2KR3R", true},
        // The rook-file letters give a Chess960 set-up of the same array.
        {false, "fen r3k2r/pppppppp/8/8/8/8/PPPPPPPP/R3K2R w HAha - 0 1 moves e1a1 e8h8", "r4rk1", "2KR3R", true},
        // 518 is the standard array; in the others the king or a rook
        // already stands on its castling square.
        {true, start(518, false, "e1h1 e8a8"), "2kr3r", "R4RK1", true},
        {true, start(2, false, "g1h1 g8e8"), "2kr3r", "4RRK1", true},      // BQNNRBKR
        {true, start(10, true, "g1d1 g8h8"), "3r1rk1", "2KR3R", true},     // QNNRBBKR
        {true, start(15, false, "e1f1 e8d8"), "2kr1r2", "3R1RK1", true},   // QNNRKRBB
        {true, start(249, true, "c1b1 c8h8"), "1r3rk1", "2KR3R", true},    // NRKBBQNR
        {true, start(959, false, "b1c1 b8c8"), "r4rk1", "R4RK1", true},    // RKRNNQBB
    };
    const bool saved_option = uci_chess960;
    for (const Case& c : cases) {
        uci_chess960 = c.uci_chess960;
        std::string printed;
        {
            OutputCapture output;
            EXPECT_EQ(dispatch_command(("position " + c.position).c_str()), COMMAND_HANDLED);
            printed = output.text();
        }
        EXPECT_EQ(printed.find("illegal") == std::string::npos, c.all_read) << c.position << "\n" << printed;
        const std::string fen = fen_text(capture_game_position(0, 0));
        const std::string placement = fen.substr(0, fen.find(' '));
        EXPECT_EQ(placement.substr(0, placement.find('/')), c.rank8) << c.position;
        EXPECT_EQ(placement.substr(placement.rfind('/') + 1), c.rank1) << c.position;
        EXPECT_EQ(main_position.side, WHITE) << c.position;  // a refused move was not played either
    }
    uci_chess960 = saved_option;
    start_new_game();
}

// A game set up anew without moves keeps nothing of the moves the history
// held past it: the next search books its move on a clean record. (A game
// of one ply is too short to be ended and saved, which would hide it.)
TEST_F(DispatchTest, APositionWithoutMovesForgetsTheOldGamesLaterMoves) {
    auto dispatch = [](const char* line) {
        OutputCapture output;  // the engine's answers, not the test's
        return dispatch_command(line);
    };
    for (const char* start : {"position startpos", "position fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"}) {
        ASSERT_EQ(dispatch("position startpos moves e2e4"), COMMAND_HANDLED);
        current_game_record->score = 77;
        current_game_record->san_depth = uint16_t(current_game_record->san_depth | (9 << 10));
        current_game_record->clock_ms = 1234;
        ASSERT_EQ(dispatch(start), COMMAND_HANDLED);
        const GameRecord& next = current_game_record[1];
        EXPECT_EQ(next.score, 0) << start;
        EXPECT_EQ(next.san_depth >> 10, 0) << start;
        EXPECT_EQ(next.clock_ms, 0) << start;
    }
}

// A "go" plans the search from the clock of the side to move, its increment
// included: with the two increments apart, each side's plan is the one it
// gets when both clocks carry its own increment, not the other side's.
TEST_F(DispatchTest, TheTimePlanTakesTheIncrementOfTheSideToMove) {
    if (!tt_allocated()) set_hash_size(4096);
    const char* const positions[2] = {
        "position fen r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4",
        "position fen r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R b KQkq - 4 4",
    };
    const int increments[2] = {1000, 5000};  // White's, Black's
    OutputCapture output;
    // The planned time of a one-ply search on the clock.
    auto plan = [](const char* position, int winc, int binc) {
        dispatch_command(position);
        const std::string go = "go wtime 60000 btime 60000 winc " + std::to_string(winc) + " binc " +
                               std::to_string(binc) + " depth 1";
        EXPECT_EQ(dispatch_command(go.c_str()), COMMAND_HANDLED);
        return soft_limit_ms;
    };
    for (int side = 0; side < 2; ++side) {
        const int own = increments[side];
        const int other = increments[side ^ 1];
        const int64_t apart = plan(positions[side], increments[0], increments[1]);
        EXPECT_EQ(apart, plan(positions[side], own, own)) << "side " << side;
        EXPECT_NE(apart, plan(positions[side], other, other)) << "side " << side;
    }
    set_search_mode(TIME_MODE_NO_CLOCK, 0);
    for (TimeControlPeriod& period : time_control) period = {0, 0, 0, PERIOD_UNUSED};
    start_new_game();
}

TEST(Chess960Starts, FollowTheStandardNumbering) {
    EXPECT_EQ(chess960_back_rank(0), "BBQNNRKR");
    EXPECT_EQ(chess960_back_rank(518), "RNBQKBNR");
    EXPECT_EQ(chess960_back_rank(959), "RKRNNQBB");
}

}  // namespace
