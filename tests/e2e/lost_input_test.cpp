// The loss of the engine's input, as when an interface closes the pipe
// without "quit": the game in progress ends as "quit" ends it (a running
// search stopped and answered, the game saved, the run's learning written),
// then the loss is recorded and the process ends with -1. An end asked for by
// SIGTERM or SIGHUP ends the game the same way, records no loss and ends the
// process by that signal, also when nobody reads the engine's output; a
// second one ends it at once.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "book/learning.h"
#include "book_builder.h"
#include "engine_process.h"
#include "game/game_history.h"
#include "platform/little_endian.h"
#include "position/position.h"
#include "saved_pgn.h"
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
// interface sends the mate back. The mate search swings from the first
// iteration's score to the mate: a learned result.
void play_mating_game(EngineProcess& engine) {
    const std::string moves = "position startpos moves e2e4 e7e5";
    search(engine, moves);
    search(engine, moves + " f1c4 b8c6 d1h5 g8f6", "h5f7");
    engine.send(moves + " f1c4 b8c6 d1h5 g8f6 h5f7");
}

void expect_mating_game_saved(const std::string& games) {
    EXPECT_NE(games.find("[Result \"1-0\"]"), std::string::npos) << games;
    EXPECT_NE(games.find("1.e4 {0} e5 {0} 2.Bc4 {0} Nc6 {0} 3.Qh5 {0} Nf6 {0} 4.Qxf7# {0 +M1/"), std::string::npos)
        << games;
    EXPECT_EQ(plies_read(games), 7u);
}

// The learning file holds the position the engine mated from.
void expect_mate_learned(const std::string& learning_file) {
    start_new_game();
    for (const char* move : {"e2e4", "e7e5", "f1c4", "b8c6", "d1h5", "g8f6"})
        ASSERT_TRUE(play_game_move(parse_move_text(move), main_position.side));
    const uint64_t mate_key = uint64_t(main_position.key_hi) << 32 | main_position.key_lo;
    const std::vector<uint64_t> keys = learned_keys(read_file(learning_file));
    EXPECT_NE(std::find(keys.begin(), keys.end(), mate_key), keys.end()) << keys.size() << " records";
}

// The interface goes without "quit" after the mate.
TEST(LostInput, TheGameInProgressIsSavedAndTheRunsLearningKept) {
    EngineProcess engine(MORVAX_SP_PATH);
    start_uci(engine);
    play_mating_game(engine);
    engine.close_input();
    EXPECT_EQ(engine.wait_exit(20000), LOST_INPUT_EXIT);
    expect_mating_game_saved(saved_games_then_loss(engine, "Morvax14AS.pgn"));
    expect_mate_learned(engine.folder().file(LEARNING_FILE_NAME));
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

const Program VUDU{MORVAX_VUDU_PATH, "VuduMorvax14AS.pgn"};
const Program SP{MORVAX_SP_PATH, "Morvax14AS.pgn"};
const Program TX{MORVAX_TX_PATH, "Morvax14AS.pgn"};

std::string program_name(const char* path) { return std::filesystem::path(path).filename().string().substr(7); }

INSTANTIATE_TEST_SUITE_P(Programs, LostInputDuringSearch, ::testing::Values(VUDU, TX),
                         [](const ::testing::TestParamInfo<Program>& info) { return program_name(info.param.path); });

// ---- An end asked for by a signal ---------------------------------------------

// The signal ended the process, and no loss of input was recorded. The wait
// is far beyond the end's deadline.
void expect_ended_by(EngineProcess& engine, int signal) {
    EXPECT_EQ(engine.wait_exit(30000), 128 + signal);
    EXPECT_EQ(engine.exit_signal(), signal);
    EXPECT_FALSE(std::filesystem::exists(engine.folder().file("debug.txt")));
    for (const char* name : {"VuduMorvax14AS.pgn", "Morvax14AS.pgn"})
        EXPECT_EQ(read_file(engine.folder().file(name)).find("FATAL"), std::string::npos) << name;
}

class EndSignalWithInputClosed : public ::testing::TestWithParam<Program> {};

// An interface that ends its engine by closing the input and sending SIGTERM
// at the same instant, after a game with AutoSave PGN on and the data folder
// made. The engine may meet either first; the test holds the lock of the
// saved games' file meanwhile (as another engine saving a game would), so
// that the end of input can't have ended the process before the signal came.
TEST_P(EndSignalWithInputClosed, TheGameAndTheLearningAreSavedAndNoLossRecorded) {
    constexpr const char* DATA_FOLDER = "Documents/MORVAX Chess/EngineData";
    EngineEnvironment environment;
    environment.prepare = [](const std::string& folder) {
        std::filesystem::create_directories(folder + "/" + DATA_FOLDER);
    };
    EngineProcess engine(GetParam().path, environment);
    start_uci(engine);
    play_mating_game(engine);
    const std::string data = engine.folder().file(DATA_FOLDER) + "/";
    const std::string games_file = data + GetParam().autosave_file;
    const int held = open(games_file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(held, 0);
    ASSERT_EQ(flock(held, LOCK_EX), 0);
    engine.close_input();
    engine.send_signal(SIGTERM);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    close(held);

    expect_ended_by(engine, SIGTERM);
    expect_mating_game_saved(read_file(games_file));
    if (GetParam().path != TX.path) expect_mate_learned(data + LEARNING_FILE_NAME);  // morvax-tx keeps none
    if (access(PGN_EXTRACT_PATH, X_OK) != 0) GTEST_SKIP() << "pgn-extract is not installed";
    expect_pgn_extract_reads(games_file, 1);
}

INSTANTIATE_TEST_SUITE_P(Programs, EndSignalWithInputClosed, ::testing::Values(VUDU, SP, TX),
                         [](const ::testing::TestParamInfo<Program>& info) { return program_name(info.param.path); });

// The game of the tests below, as the interface sends it.
const std::string OPENING = "position startpos moves e2e4 e7e5 g1f3";

void expect_opening_saved(const std::string& games_file) {
    const std::string games = read_file(games_file);
    EXPECT_NE(games.find("1.e4 {0} e5 {0} 2.Nf3 {0}"), std::string::npos) << games;
    EXPECT_EQ(plies_read(games), 3u);
}

struct SignalCase {
    const char* name;
    Program program;
    int signal;
    bool searching;  // else idle, waiting for input
};
void PrintTo(const SignalCase& c, std::ostream* out) { *out << c.name; }

class EndSignal : public ::testing::TestWithParam<SignalCase> {};

// The signal alone, the input left open: a running search answers as after
// "stop", the game is saved, and the process ends by that signal.
TEST_P(EndSignal, EndsTheGameAsQuitDoesAndThenTheProcessByTheSignal) {
    const SignalCase& c = GetParam();
    EngineProcess engine(c.program.path);
    start_uci(engine);
    engine.send(OPENING);
    if (c.searching) {
        engine.send("go infinite");
        ASSERT_TRUE(engine.read_until_prefix("info ", 20000)) << "no search";
    } else {
        engine.send("isready");
        ASSERT_FALSE(engine.read_until("readyok", 20000).empty());
    }
    engine.send_signal(c.signal);
    if (c.searching) {
        EXPECT_TRUE(engine.read_until_prefix("bestmove ", 20000)) << "no answer";
    }
    expect_ended_by(engine, c.signal);
    expect_opening_saved(engine.folder().file(c.program.autosave_file));
}

INSTANTIATE_TEST_SUITE_P(Cases, EndSignal,
                         ::testing::Values(SignalCase{"vudu_idle", VUDU, SIGTERM, false},
                                           SignalCase{"tx_idle", TX, SIGTERM, false},
                                           SignalCase{"vudu_searching", VUDU, SIGTERM, true},
                                           SignalCase{"sp_searching", SP, SIGTERM, true},
                                           SignalCase{"tx_searching", TX, SIGTERM, true},
                                           SignalCase{"sp_sighup_searching", SP, SIGHUP, true}),
                         ::testing::PrintToStringParamName());

class EndSignalWithOutputUnread : public ::testing::TestWithParam<Program> {};

// An interface that stopped reading the engine's output (hung, or a script
// that never reads it) and then ends it by SIGTERM. The engine, blocked
// writing its answers to the lines sent, gives the output up, takes the rest
// of them without it, ends the game as "quit" does and ends by the signal.
TEST_P(EndSignalWithOutputUnread, TheGameIsSavedAndTheProcessEndsByTheSignal) {
    EngineProcess engine(GetParam().path);
    start_uci(engine);
    engine.send(OPENING);
    std::string unanswerable;  // far more answers than the output pipe holds
    for (int n = 0; n < 3000; ++n) unanswerable += "uci\n";
    engine.send_raw(unanswerable);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // to be blocked by then (or soon after)
    engine.send_signal(SIGTERM);
    expect_ended_by(engine, SIGTERM);
    expect_opening_saved(engine.folder().file(GetParam().autosave_file));
}

INSTANTIATE_TEST_SUITE_P(Programs, EndSignalWithOutputUnread, ::testing::Values(VUDU, SP, TX),
                         [](const ::testing::TestParamInfo<Program>& info) { return program_name(info.param.path); });

// Waits until another open of the file waits for its lock (as /proc/locks
// shows); false when none did in time.
bool lock_awaited(const std::string& file, int timeout_ms) {
    struct stat info {};
    if (stat(file.c_str(), &info) != 0) return false;
    const std::string inode = ":" + std::to_string(info.st_ino) + " ";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (std::chrono::steady_clock::now() < deadline) {
        std::istringstream locks(read_file("/proc/locks"));
        for (std::string line; std::getline(locks, line);)
            if (line.find(" -> ") != std::string::npos && line.find(inode) != std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

struct BlockedEndCase {
    const char* name;
    int second_signal;  // 0: none
    int ended_by;
};
void PrintTo(const BlockedEndCase& c, std::ostream* out) { *out << c.name; }

class EndSignalWithTheSaveBlocked : public ::testing::TestWithParam<BlockedEndCase> {};

// The orderly end blocked where no request is looked for: the saved games'
// lock, held here for the whole test as a hung engine sharing the folder
// would hold it. SIGHUP asks for the end; the engine waits for the lock to
// save the game. The end's deadline then ends the process by SIGHUP; a
// second signal ends it at once by that one, so by SIGTERM.
TEST_P(EndSignalWithTheSaveBlocked, TheProcessEndsAllTheSame) {
    const BlockedEndCase& c = GetParam();
    EngineProcess engine(VUDU.path);
    start_uci(engine);
    engine.send(OPENING);
    engine.send("isready");
    ASSERT_FALSE(engine.read_until("readyok", 20000).empty());
    const std::string games_file = engine.folder().file(VUDU.autosave_file);
    const int held = open(games_file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(held, 0);
    ASSERT_EQ(flock(held, LOCK_EX), 0);
    engine.send_signal(SIGHUP);
    ASSERT_TRUE(lock_awaited(games_file, 20000)) << "the end does not save the game";
    if (c.second_signal != 0) engine.send_signal(c.second_signal);
    expect_ended_by(engine, c.ended_by);
    EXPECT_EQ(read_file(games_file), "");  // the lock was never had
    close(held);
}

INSTANTIATE_TEST_SUITE_P(Cases, EndSignalWithTheSaveBlocked,
                         ::testing::Values(BlockedEndCase{"at_the_deadline", 0, SIGHUP},
                                           BlockedEndCase{"by_a_second_signal", SIGTERM, SIGTERM}),
                         ::testing::PrintToStringParamName());

// The signals are handled from the program's first output on, before the
// start-up's calibration search: the lines the interface sent before the
// signal are still answered, then the process ends.
TEST(EndSignalAtStartUp, TheLinesSentBeforeAreAnsweredFirst) {
    EngineProcess engine(MORVAX_VUDU_PATH);
    engine.send("uci");
    engine.send("isready");
    ASSERT_TRUE(engine.read_line(20000)) << "no start";
    engine.send_signal(SIGTERM);
    EXPECT_FALSE(engine.read_until("uciok", 20000).empty());
    EXPECT_FALSE(engine.read_until("readyok", 20000).empty());
    expect_ended_by(engine, SIGTERM);
}

// An engine started with SIGHUP ignored (under nohup) keeps it ignored: it
// outlives the terminal, and ends only when asked by its interface.
TEST(EndSignalIgnoredByTheParent, StaysIgnored) {
    struct sigaction ignore {}, previous {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ASSERT_EQ(sigaction(SIGHUP, &ignore, &previous), 0);
    EngineProcess engine(MORVAX_SP_PATH);
    sigaction(SIGHUP, &previous, nullptr);
    engine.send("uci");
    ASSERT_FALSE(engine.read_until("uciok", 20000).empty());
    engine.send_signal(SIGHUP);
    engine.send("isready");
    EXPECT_FALSE(engine.read_until("readyok", 20000).empty());
    engine.send("quit");
    EXPECT_EQ(engine.wait_exit(20000), 0);
}

// ---- The end of the run during a game search -------------------------------

enum class SearchEnd { QUIT, INPUT_CLOSED, SIGTERM_SENT, STOP_THEN_QUIT };
struct GameSearchEnd {
    const char* name;
    SearchEnd end;
    size_t plies;  // of the saved game
};
void PrintTo(const GameSearchEnd& c, std::ostream* out) { *out << c.name; }

class EndDuringGameSearch : public ::testing::TestWithParam<GameSearchEnd> {};

// The engine searches its move on a long clock, and the run ends meanwhile
// ("quit", the input closed, SIGTERM): the search stops and still answers,
// but no interface will play that move, and the saved game ends where the
// interface left it. "stop" ends the search alone: its move is the one to
// play, and the game is saved with it.
TEST_P(EndDuringGameSearch, TheSavedGameHoldsOnlyMovesToBePlayed) {
    const GameSearchEnd& c = GetParam();
    EngineProcess engine(VUDU.path);
    start_uci(engine);
    engine.send("position startpos moves e2e4 e7e5");
    engine.send("go wtime 600000 btime 600000");
    ASSERT_TRUE(engine.read_until_prefix("info depth ", 60000)) << "no search";
    switch (c.end) {
        case SearchEnd::QUIT: engine.send("quit"); break;
        case SearchEnd::INPUT_CLOSED: engine.close_input(); break;
        case SearchEnd::SIGTERM_SENT: engine.send_signal(SIGTERM); break;
        case SearchEnd::STOP_THEN_QUIT: engine.send("stop"); break;
    }
    const auto best = engine.read_until_prefix("bestmove ", 60000);
    ASSERT_TRUE(best) << "no answer";
    EXPECT_EQ(best->find("bestmove 0000"), std::string::npos) << "no move found: " << *best;
    if (c.end == SearchEnd::STOP_THEN_QUIT) engine.send("quit");
    if (c.end == SearchEnd::SIGTERM_SENT)
        expect_ended_by(engine, SIGTERM);
    else
        EXPECT_EQ(engine.wait_exit(20000), c.end == SearchEnd::INPUT_CLOSED ? LOST_INPUT_EXIT : 0);
    const std::string games = c.end == SearchEnd::INPUT_CLOSED
                                  ? saved_games_then_loss(engine, VUDU.autosave_file)
                                  : read_file(engine.folder().file(VUDU.autosave_file));
    EXPECT_NE(games.find("1.e4 {0} e5 {0}"), std::string::npos) << games;
    EXPECT_EQ(plies_read(games), c.plies) << games;
}

INSTANTIATE_TEST_SUITE_P(Cases, EndDuringGameSearch,
                         ::testing::Values(GameSearchEnd{"quit", SearchEnd::QUIT, 2},
                                           GameSearchEnd{"input_closed", SearchEnd::INPUT_CLOSED, 2},
                                           GameSearchEnd{"sigterm", SearchEnd::SIGTERM_SENT, 2},
                                           GameSearchEnd{"stop", SearchEnd::STOP_THEN_QUIT, 3}),
                         ::testing::PrintToStringParamName());

}  // namespace
