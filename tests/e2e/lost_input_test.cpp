// The loss of the engine's input, as when an interface closes the pipe
// without "quit": the game in progress ends as "quit" ends it (a running
// search stopped and answered, the game saved, the run's learning written),
// then the loss is recorded and the process ends with -1.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "book/learning.h"
#include "book_builder.h"
#include "engine_process.h"
#include "game/game_history.h"
#include "platform/little_endian.h"
#include "position/position.h"
#include "temp_dir.h"
#include "uci/move_text.h"
#include "uci/new_game.h"

namespace {

constexpr int LOST_INPUT_EXIT = 255;  // -1, as the parent sees it
const std::string LOSS_LINE = "FATAL ERROR: stdin pipe gone errno=0\n";

struct Program {
    const char* path;
    const char* autosave_file;
};
void PrintTo(const Program& program, std::ostream* out) { *out << program.autosave_file; }

void start_uci(EngineProcess& engine) {
    engine.send("uci");
    ASSERT_FALSE(engine.read_until("uciok", 20000).empty());
    engine.send("setoption name AutoSave PGN value true");
}

// The saved games (no data folder: the working folder holds them) with the
// loss recorded after them, followed by a blank line as every fatal line
// there, and in "debug.txt" as a line of the log.
std::string saved_games_then_loss(const EngineProcess& engine, const char* autosave_file) {
    EXPECT_EQ(read_file(engine.folder().file("debug.txt")), LOSS_LINE);
    const std::string text = read_file(engine.folder().file(autosave_file));
    const size_t loss = text.find(LOSS_LINE);
    EXPECT_NE(loss, std::string::npos) << text;
    EXPECT_EQ(text.substr(loss), LOSS_LINE + "\n") << "the game is saved before the loss is recorded:\n" << text;
    return text.substr(0, loss);
}

// The moves of the saved games as the project's PGN reader plays them.
size_t plies_read(const std::string& games) {
    std::istringstream in(games);
    std::vector<BookRecord> moves;
    for (const BookBuildError& e : add_pgn_games(in, 1000, 0, 0, &moves))
        ADD_FAILURE() << "line " << e.line << ": " << e.message;
    return moves.size();
}

// The position keys of a learning file's records; empty when it is none.
std::vector<uint64_t> learned_keys(const std::string& file) {
    std::vector<uint64_t> keys;
    const auto* bytes = reinterpret_cast<const uint8_t*>(file.data());
    if (file.size() < 4 || (file.size() - 4) % LEARN_RECORD_BYTES != 0 || get_u32(bytes) != LEARNING_FILE_MAGIC)
        return keys;
    for (size_t at = 4; at < file.size(); at += LEARN_RECORD_BYTES)
        keys.push_back(uint64_t(get_u32(bytes + at + 4)) << 32 | get_u32(bytes + at));
    return keys;
}

void search(EngineProcess& engine, const std::string& position, const std::string& expected_move = "") {
    engine.send(position);
    engine.send("go depth 3");
    const auto best = engine.read_until_prefix("bestmove ", 20000);
    ASSERT_TRUE(best) << "no bestmove";
    if (!expected_move.empty()) {
        EXPECT_EQ(best->rfind("bestmove " + expected_move, 0), 0u) << *best;
    }
}

// A game of a few moves with two searches; the engine mates and the
// interface sends the mate back, then goes without "quit". The mate search
// swings from the first iteration's score to the mate: a learned result.
TEST(LostInput, TheGameInProgressIsSavedAndTheRunsLearningKept) {
    EngineProcess engine(MORVAX_SP_PATH);
    start_uci(engine);
    const std::string moves = "position startpos moves e2e4 e7e5";
    search(engine, moves);
    search(engine, moves + " f1c4 b8c6 d1h5 g8f6", "h5f7");
    engine.send(moves + " f1c4 b8c6 d1h5 g8f6 h5f7");
    engine.close_input();
    EXPECT_EQ(engine.wait_exit(20000), LOST_INPUT_EXIT);

    const std::string games = saved_games_then_loss(engine, "Morvax14AS.pgn");
    EXPECT_NE(games.find("[Result \"1-0\"]"), std::string::npos) << games;
    EXPECT_NE(games.find("1.e4 {0} e5 {0} 2.Bc4 {0} Nc6 {0} 3.Qh5 {0} Nf6 {0} 4.Qxf7# {0 +M1/"), std::string::npos)
        << games;
    EXPECT_EQ(plies_read(games), 7u);

    start_new_game();
    for (const char* move : {"e2e4", "e7e5", "f1c4", "b8c6", "d1h5", "g8f6"})
        ASSERT_TRUE(play_game_move(parse_move_text(move), main_position.side));
    const uint64_t mate_key = uint64_t(main_position.key_hi) << 32 | main_position.key_lo;
    const std::vector<uint64_t> keys = learned_keys(read_file(engine.folder().file(LEARNING_FILE_NAME)));
    EXPECT_NE(std::find(keys.begin(), keys.end(), mate_key), keys.end()) << keys.size() << " records";
}

class LostInputDuringSearch : public ::testing::TestWithParam<Program> {};

// The search running when the input goes is stopped and answers as it does
// on "quit"; the game before it is saved.
TEST_P(LostInputDuringSearch, EndsTheSearchAsQuitDoes) {
    EngineProcess engine(GetParam().path);
    start_uci(engine);
    engine.send("position startpos moves e2e4 e7e5 g1f3");
    engine.send("go infinite");
    ASSERT_TRUE(engine.read_until_prefix("info ", 20000)) << "no search";
    engine.close_input();
    EXPECT_TRUE(engine.read_until_prefix("bestmove ", 20000)) << "no answer";
    EXPECT_EQ(engine.wait_exit(20000), LOST_INPUT_EXIT);
    const std::string games = saved_games_then_loss(engine, GetParam().autosave_file);
    EXPECT_NE(games.find("1.e4 {0} e5 {0} 2.Nf3 {0}"), std::string::npos) << games;
    EXPECT_EQ(plies_read(games), 3u);
}

INSTANTIATE_TEST_SUITE_P(Programs, LostInputDuringSearch,
                         ::testing::Values(Program{MORVAX_VUDU_PATH, "VuduMorvax14AS.pgn"},
                                           Program{MORVAX_TX_PATH, "Morvax14AS.pgn"}),
                         [](const ::testing::TestParamInfo<Program>& info) {
                             return std::string(info.param.path) == MORVAX_VUDU_PATH ? "vudu" : "tx";
                         });

}  // namespace
