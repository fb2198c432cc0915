// Data folders as match managers and users leave them: several engines
// saving games and learning into one folder at the same moment, and files
// or folders the engine may not write (the engine run as an ordinary user).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "book/learning.h"
#include "book_builder.h"
#include "engine_process.h"
#include "learning_record.h"
#include "legal_game.h"
#include "platform/little_endian.h"
#include "saved_pgn.h"
#include "temp_dir.h"

namespace {

constexpr const char* PGN_FILE = "Morvax14AS.pgn";  // morvax-sp's auto-save file
constexpr const char* DATA_FOLDER = "/Documents/MORVAX Chess/EngineData";
constexpr unsigned NOBODY = 65534;

std::unique_ptr<EngineProcess> start(const EngineEnvironment& environment, const std::string& program = MORVAX_SP_PATH) {
    auto engine = std::make_unique<EngineProcess>(program, environment);
    engine->send("uci");
    return engine;
}

// Every line up to `last` (included); fails the test when it does not come.
std::vector<std::string> lines_until(EngineProcess& engine, const std::string& last, int timeout_ms = 30000) {
    std::vector<std::string> lines = engine.read_until(last, timeout_ms);
    EXPECT_FALSE(lines.empty()) << "no \"" << last << "\"";
    return lines;
}

// Every line up to the first that starts with `prefix` (included).
std::vector<std::string> lines_until_prefix(EngineProcess& engine, const std::string& prefix) {
    std::vector<std::string> lines;
    while (auto line = engine.read_line(30000)) {
        lines.push_back(*line);
        if (line->rfind(prefix, 0) == 0) return lines;
    }
    ADD_FAILURE() << "no \"" << prefix << "\"";
    return lines;
}

// Both engines told to quit at the same moment; both end well.
void quit_together(EngineProcess& a, EngineProcess& b) {
    a.send("quit");
    b.send("quit");
    EXPECT_EQ(a.wait_exit(20000), 0);
    EXPECT_EQ(b.wait_exit(20000), 0);
}

// ---- Games saved by two engines at once --------------------------------------

// The moves of a saved game in standard text: comments, tags, move numbers
// and the result left out.
std::vector<std::string> saved_moves(const std::string& game) {
    std::string text;
    bool comment = false;
    std::istringstream lines(game);
    for (std::string line; std::getline(lines, line);) {
        if (!comment && !line.empty() && line[0] == '[') continue;
        for (char c : line) {
            if (c == '{') comment = true;
            if (!comment) text += c;
            if (c == '}') comment = false;
        }
        text += ' ';
    }
    std::vector<std::string> moves;
    std::istringstream words(text);
    for (std::string word; words >> word;) {
        word.erase(0, word.find_first_not_of("0123456789."));
        if (!word.empty() && word != "*" && word != "1-0" && word != "0-1" && word != "1/2-1/2") moves.push_back(word);
    }
    return moves;
}

// Two engines on one data folder end long games at the same moment, round
// after round (a match manager running two games with "AutoSave PGN" on):
// every game and both start-up comments are found whole, each game once, as
// its engine was sent it, read back by the project's PGN reader and by
// pgn-extract.
TEST(SharedFolder, TwoEnginesSavingLongGamesAtOnceKeepEachGameWhole) {
    constexpr int ROUNDS = 10;
    constexpr int PLIES = 470;
    TempDir home;
    const std::string data = home.path() + DATA_FOLDER;
    std::filesystem::create_directories(data);
    write_file(data + "/" + PGN_FILE, "");

    std::vector<std::vector<std::string>> sent;  // each game's moves in standard text
    std::string positions[ROUNDS][2];
    for (int round = 0; round < ROUNDS; ++round) {
        for (int e = 0; e < 2; ++e) {
            std::vector<std::string> sans, moves;
            // A seed whose walk reaches the length (a few get stuck).
            for (unsigned seed = unsigned(1 + 2 * round + e); moves.empty() && seed < 1000; seed += 100)
                moves = long_legal_game(PLIES, nullptr, &sans, seed);
            ASSERT_EQ(moves.size(), size_t(PLIES));
            sent.push_back(sans);
            positions[round][e] = "position startpos moves";
            for (const std::string& move : moves) positions[round][e] += " " + move;
        }
    }
    EngineEnvironment environment;
    environment.home = home.path();
    std::unique_ptr<EngineProcess> engines[2] = {start(environment), start(environment)};
    for (auto& engine : engines) {
        lines_until(*engine, "uciok");
        engine->send("setoption name AutoSave PGN value true");
    }
    for (int round = 0; round < ROUNDS; ++round) {
        // Both games set up, then both ended by the same word at the same
        // moment: their saves run side by side.
        for (int e = 0; e < 2; ++e) engines[e]->send(positions[round][e] + "\nisready");
        for (auto& engine : engines) lines_until(*engine, "readyok");
        for (auto& engine : engines) engine->send("ucinewgame");
    }
    for (auto& engine : engines) {
        engine->send("isready");
        lines_until(*engine, "readyok");
    }
    quit_together(*engines[0], *engines[1]);

    const std::string path = data + "/" + PGN_FILE;
    std::string text = read_file(path);
    // The start-up comments, whole, and nothing else before the games.
    const std::string header = "{Morvax 14 Auto Save PGN File\ndata path=<" + data + "/>\n";
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(text.compare(0, header.size(), header), 0) << text.substr(0, 400);
        const size_t end = text.find("name=<morvax-sp>}\n\n");
        ASSERT_NE(end, std::string::npos);
        ASSERT_LT(end, text.find("[Event ")) << "a start-up comment cut";
        text.erase(0, end + std::string("name=<morvax-sp>}\n\n").size());
    }

    std::vector<bool> found(sent.size(), false);
    size_t at = 0;
    int games = 0;
    while (at < text.size()) {
        ASSERT_EQ(text.compare(at, 7, "[Event "), 0) << "game " << games << " does not start whole";
        const size_t next = text.find("[Event ", at + 1);
        const std::string game = text.substr(at, next == std::string::npos ? std::string::npos : next - at);
        at = next == std::string::npos ? text.size() : next;
        ++games;
        std::istringstream in(game);
        std::vector<BookRecord> records;
        const std::vector<BookBuildError> errors = add_pgn_games(in, 100000, 0, 0, &records);
        for (const BookBuildError& e : errors) ADD_FAILURE() << "game " << games << ": line " << e.line << ": " << e.message;
        EXPECT_EQ(records.size(), size_t(PLIES)) << "game " << games;
        const auto which = std::find(sent.begin(), sent.end(), saved_moves(game));
        ASSERT_NE(which, sent.end()) << "game " << games << " is no game an engine played:\n" << game.substr(0, 2000);
        EXPECT_FALSE(found[size_t(which - sent.begin())]) << "game " << games << " saved twice";
        found[size_t(which - sent.begin())] = true;
    }
    EXPECT_EQ(games, 2 * ROUNDS);

    if (access(PGN_EXTRACT_PATH, X_OK) != 0) GTEST_SKIP() << "pgn-extract is not installed";
    expect_pgn_extract_reads(path, 2 * ROUNDS);
}

// ---- Learning by two engines at once -----------------------------------------

// Positions whose searches at depth 7 store learned results (the score swung
// between the iterations), in four groups with a few others.
const std::vector<std::vector<const char*>> LEARNING_GROUPS = {
    {"r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4",
     "2rq1rk1/pp1bppbp/2np1np1/8/3NP3/1BN1BP2/PPPQ2PP/2KR3R b - - 8 11", "8/8/8/4k3/8/8/2PK4/8 w - - 0 1",
     "rnbqkbnr/pp1ppppp/8/2p5/4P3/5N2/PPPP1PPP/RNBQKB1R b KQkq - 1 2"},
    {"r2q1rk1/ppp2ppp/2n1bn2/2b1p3/4P3/2PB1N2/PP1N1PPP/R1BQ1RK1 w - - 0 8",
     "2r2rk1/1bqnbppp/p2ppn2/1p6/3NP3/1BN1BP2/PPPQ2PP/2KR3R w - - 0 13", "5k2/8/5PK1/8/8/8/8/8 w - - 0 1",
     "r1bqkbnr/pppp1ppp/2n5/1B2p3/4P3/5N2/PPPP1PPP/RNBQK2R b KQkq - 3 3"},
    {"rnb2rk1/ppq1bppp/4pn2/2pp4/3P4/2PBPN2/PP1N1PPP/R1BQK2R w KQ - 2 8",
     "r2qr1k1/1b1nbppp/p2p1n2/1pp1p3/4P3/2PP1N1P/PPBN1PP1/R1BQR1K1 w - - 0 12",
     "rnbqkbnr/ppp1pppp/8/3p4/2PP4/8/PP2PPPP/RNBQKBNR b KQkq c3 0 2",
     "rnbqkb1r/pppppp1p/5np1/8/2PP4/8/PP2PPPP/RNBQKBNR w KQkq - 0 3"},
    {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", "3r2k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1",
     "rnbqk1nr/ppppppbp/6p1/8/3PP3/8/PPP2PPP/RNBQKBNR w KQkq - 1 3",
     "rnbqkbnr/pp2pppp/3p4/2p5/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 0 3"},
};

void search_group(EngineProcess& engine, const std::vector<const char*>& group) {
    for (const char* fen : group) {
        engine.send(std::string("position fen ") + fen);
        engine.send("go depth 7");
        lines_until_prefix(engine, "bestmove");
    }
}

struct StoredRecord {
    uint32_t key_lo, key_hi;
    uint16_t move, score, counter, flags;
    auto fields() const { return std::tie(key_hi, key_lo, flags, move, score, counter); }
    bool operator<(const StoredRecord& o) const { return fields() < o.fields(); }
    bool operator==(const StoredRecord& o) const { return fields() == o.fields(); }
};

std::ostream& operator<<(std::ostream& out, const StoredRecord& r) {
    return out << std::hex << "{key " << r.key_hi << " " << r.key_lo << ", flags " << r.flags << ", move " << r.move
               << ", score " << r.score << ", counter " << r.counter << "}" << std::dec;
}

std::string learning_file_of(const std::vector<StoredRecord>& records) {
    std::string bytes(4 + records.size() * LEARN_RECORD_BYTES, '\0');
    auto* b = reinterpret_cast<uint8_t*>(bytes.data());
    put_u32(b, LEARNING_FILE_MAGIC);
    for (size_t i = 0; i < records.size(); ++i) {
        uint8_t* r = b + 4 + i * LEARN_RECORD_BYTES;
        put_u32(r, records[i].key_lo);
        put_u32(r + 4, records[i].key_hi);
        put_u16(r + 8, records[i].move);
        put_u16(r + 10, records[i].score);
        put_u16(r + 12, records[i].counter);
        put_u16(r + 14, records[i].flags);
    }
    return bytes;
}

// The learning file read field by field. The flag word's age (bits 0-3,
// cleared on load) is left out: it is the saving engine's.
std::vector<StoredRecord> stored_records(const std::string& path) {
    const std::string bytes = read_file(path);
    std::vector<StoredRecord> records;
    if (bytes.size() < 4) return records;
    const auto* b = reinterpret_cast<const uint8_t*>(bytes.data());
    EXPECT_EQ(get_u32(b), LEARNING_FILE_MAGIC);
    EXPECT_EQ((bytes.size() - 4) % LEARN_RECORD_BYTES, 0u);
    for (size_t at = 4; at + LEARN_RECORD_BYTES <= bytes.size(); at += LEARN_RECORD_BYTES)
        records.push_back({get_u32(b + at), get_u32(b + at + 4), get_u16(b + at + 8), get_u16(b + at + 10),
                           get_u16(b + at + 12), uint16_t(get_u16(b + at + 14) & 0xFFF0)});
    return records;
}

// Learned results of earlier runs, each set its own: exact results of depth
// 9 to 12 for either side to move, with their counters.
std::vector<StoredRecord> earlier_results(uint32_t set, int count) {
    std::vector<StoredRecord> records;
    for (int i = 0; i < count; ++i) {
        const uint32_t side = uint32_t(i & 1);
        records.push_back({0x1000u * set + uint32_t(i) * 0x3779u, 0x9E370000u + set * 0x101u + uint32_t(i) * 0x40u,
                           uint16_t(0x100 + i), uint16_t(int16_t(40 * i - 200)), uint16_t(500 + 10 * set + i),
                           uint16_t(0x10 | 0xC0 | (9 + i % 4) << 8 | side << 14)});
    }
    return records;
}

// Points the link at `target`, in one step (a new link renamed over it).
void point_link(const std::string& link, const std::string& target) {
    const std::string new_link = link + ".new";
    std::filesystem::remove(new_link);
    std::filesystem::create_symlink(target, new_link);
    std::filesystem::rename(new_link, link);
}

// Two engines learning into one file quit at the same moment (a match
// manager ending a match), round after round: every run's records are
// kept. What each engine saves is made known beforehand: it loads results
// of its own earlier runs (its learning file a link to them at its start),
// and its link is then turned to the shared file, so that its save merges
// them into that file beside what its searches learn. The file's own
// records of the earlier rounds stay as they were (the positions the searches
// learn again are updated round after round).
TEST(SharedFolder, TwoEnginesLearningAtOnceKeepEveryRunsRecords) {
    TempDir shared;
    const std::string shared_file = shared.file(LEARNING_FILE_NAME);
    std::vector<StoredRecord> expected = earlier_results(1, 5);
    write_file(shared_file, learning_file_of(expected));

    for (int round = 0; round < 2; ++round) {
        TempDir homes[2];
        std::unique_ptr<EngineProcess> engines[2];
        for (int e = 0; e < 2; ++e) {
            const std::string data = homes[e].path() + DATA_FOLDER;
            std::filesystem::create_directories(data);
            const std::vector<StoredRecord> own = earlier_results(uint32_t(2 + 2 * round + e), 6);
            write_file(homes[e].file("own.lrn"), learning_file_of(own));
            point_link(data + "/" + LEARNING_FILE_NAME, homes[e].file("own.lrn"));
            expected.insert(expected.end(), own.begin(), own.end());
            EngineEnvironment environment;
            environment.home = homes[e].path();
            engines[e] = start(environment);
        }
        for (int e = 0; e < 2; ++e) {
            lines_until(*engines[e], "uciok");
            point_link(homes[e].path() + DATA_FOLDER + "/" + LEARNING_FILE_NAME, shared_file);
        }
        // Searches that learn: each save has something new to merge.
        for (int e = 0; e < 2; ++e) {
            search_group(*engines[e], LEARNING_GROUPS[size_t(2 * e)]);
            search_group(*engines[e], LEARNING_GROUPS[size_t(2 * e + 1)]);
        }
        quit_together(*engines[0], *engines[1]);

        const std::vector<StoredRecord> stored = stored_records(shared_file);
        for (const StoredRecord& r : expected)
            EXPECT_NE(std::find(stored.begin(), stored.end(), r), stored.end()) << "round " << round << ": " << r << " lost";
        EXPECT_GT(stored.size(), expected.size()) << "round " << round << ": nothing learned";
    }
}

// ---- Files and folders the engine may not write ---------------------------------

// A copy of the engine that any user may run (the build tree may be closed
// to others), in a folder of its own.
struct ProgramCopy {
    TempDir folder;
    std::string path = folder.file("morvax-sp");
    ProgramCopy() {
        std::filesystem::copy_file(MORVAX_SP_PATH, path);
        chmod(folder.path().c_str(), 0755);
        chmod(path.c_str(), 0755);
    }
};

size_t lines_with(const std::vector<std::string>& lines, const std::string& text) {
    return size_t(std::count_if(lines.begin(), lines.end(),
                                [&](const std::string& line) { return line.find(text) != std::string::npos; }));
}

// White takes the queen; the learning file knows what Black plays then: the
// ponder move of a one-ply search comes from it.
constexpr const char* QUEEN_TAKEN_FEN = "rnb1kbnr/pppppppp/8/8/3q4/8/PPP1PPPP/RNBQKBNR w KQkq - 0 1";

// What makes the engine save several times: positions learned, the option
// switched off (a save) and on again (a load), a new hash (a save and a
// load), the end (a save).
std::vector<std::string> learning_and_saving() {
    std::vector<std::string> commands = {"position fen " + std::string(QUEEN_TAKEN_FEN), "go depth 1"};
    for (const char* fen : LEARNING_GROUPS[0]) {
        commands.push_back(std::string("position fen ") + fen);
        commands.push_back("go depth 7");
    }
    for (const char* command : {"setoption name Position Learning value false", "setoption name Position Learning value true",
                                "setoption name Hash value 16"})
        commands.push_back(command);
    return commands;
}

struct UnwritableCase {
    const char* name;
    mode_t file_mode;    // 0: no learning file
    mode_t folder_mode;
    const char* told;    // the info string's words, told once
};

// The engine runs as an ordinary user, on a learning file it may not write or
// in a folder where no new file can be made: the file stays as it was (the
// same file, the same bytes and rights), no file is left beside it, and the
// engine says so once. A read-only file is still used.
TEST(SharedFolder, AFileOrFolderTheEngineMayNotWriteIsLeftAsItWasAndToldOnce) {
    if (!can_run_as_other_user()) GTEST_SKIP() << "not root: the engine can't be run as another user";
    const std::string learned = learning_file_for(QUEEN_TAKEN_FEN, "d1d4", "b8c6", 0, 30);
    const UnwritableCase cases[] = {
        {"a read-only file", 0444, 0755, " is read-only: its positions are used, this run's are not saved"},
        {"a read-only folder", 0644, 0555, " not saved (Permission denied): the file is left as it was"},
        {"a read-only folder without a file", 0, 0555, " not saved (Permission denied): the file is left as it was"},
    };
    ProgramCopy program;
    for (const UnwritableCase& c : cases) {
        EngineEnvironment environment;
        environment.user = NOBODY;
        const std::string file_name = LEARNING_FILE_NAME;
        environment.prepare = [&](const std::string& folder) {
            if (c.file_mode) {
                write_file(folder + "/" + file_name, learned);
                EXPECT_EQ(chown((folder + "/" + file_name).c_str(), NOBODY, NOBODY), 0);
                chmod((folder + "/" + file_name).c_str(), c.file_mode);
            }
            chmod(folder.c_str(), c.folder_mode);
        };
        // The folder is the engine's working directory and its HOME: with no
        // "MORVAX Chess" folder the data folder is the working directory.
        auto engine = std::make_unique<EngineProcess>(program.path, environment);
        const std::string folder = engine->folder().path();
        const std::string path = folder + "/" + file_name;
        struct stat before {};
        const bool had_file = stat(path.c_str(), &before) == 0;
        engine->send("uci");
        std::vector<std::string> lines = engine->read_until("uciok", 30000);
        if (lines.empty()) {
            const int code = engine->wait_exit(5000);
            if (code == 120 || code == 121 || code == 122) GTEST_SKIP() << "the engine can't be run as user " << NOBODY;
            FAIL() << c.name << ": no uciok, exit " << code;
        }
        for (const std::string& command : learning_and_saving()) {
            engine->send(command);
            // A command sent during a search would stop it.
            if (command.rfind("go ", 0) == 0)
                for (const std::string& line : lines_until_prefix(*engine, "bestmove")) lines.push_back(line);
        }
        engine->send("isready");
        for (const std::string& line : lines_until(*engine, "readyok")) lines.push_back(line);
        engine->send("quit");
        while (auto line = engine->read_line(20000)) lines.push_back(*line);
        EXPECT_EQ(engine->wait_exit(20000), 0) << c.name;

        EXPECT_EQ(lines_with(lines, "info string learning file " + path + c.told), 1u) << c.name;
        EXPECT_EQ(lines_with(lines, "info string learning file"), 1u) << c.name;
        if (had_file) {
            EXPECT_EQ(lines_with(lines, " pv d1d4 b8c6"), 1u) << c.name << ": the file was not used";
            EXPECT_EQ(read_file(path), learned) << c.name;
            struct stat after {};
            ASSERT_EQ(stat(path.c_str(), &after), 0) << c.name;
            EXPECT_EQ(after.st_ino, before.st_ino) << c.name << ": the file was replaced";
            EXPECT_EQ(after.st_mode & 07777, c.file_mode) << c.name;
        }
        EXPECT_EQ(file_names_in(folder), had_file ? std::vector<std::string>{file_name} : std::vector<std::string>{}) << c.name;
        chmod(folder.c_str(), 0755);
    }
}

// ---- A data folder on a file system that refuses locks -----------------------

// The engine with its data folder on a file system that refuses every lock
// (an NFS mount without a lock service answers ENOLCK to each flock; here a
// library preloaded into the engine does) writes each of its files all the
// same: the start-up comment and the game into the saved games, what its
// searches learned into a new learning file (not an empty one), and, its
// input lost, the fatal line beside the saved games and into "debug.txt".
TEST(SharedFolder, AFileSystemThatRefusesLocksStillGetsEveryWrite) {
    EngineEnvironment environment;  // the engine's folder is its HOME
    environment.prepare = [](const std::string& folder) {
        std::filesystem::create_directories(folder + DATA_FOLDER);
        write_file(folder + DATA_FOLDER + "/" + PGN_FILE, "");
    };
    // The address sanitizer's runtime, where the engine has it, no longer
    // comes first among the libraries: its check of that is turned off.
    const char* sanitizer_options = std::getenv("ASAN_OPTIONS");
    environment.variables = {
        {"LD_PRELOAD", MORVAX_REFUSE_LOCKS_PRELOAD},
        {"ASAN_OPTIONS", std::string(sanitizer_options ? sanitizer_options : "") + ":verify_asan_link_order=0"}};
    auto engine = start(environment);
    lines_until(*engine, "uciok");
    engine->send("setoption name AutoSave PGN value true");
    search_group(*engine, LEARNING_GROUPS[0]);
    engine->send("position startpos moves e2e4 e7e5 g1f3");
    engine->close_input();
    EXPECT_EQ(engine->wait_exit(20000), 255);

    const std::string data = engine->folder().path() + DATA_FOLDER;
    const std::string text = read_file(data + "/" + PGN_FILE);
    EXPECT_EQ(text.rfind("{Morvax 14 Auto Save PGN File\ndata path=<" + data + "/>\n", 0), 0u) << text;
    const std::vector<std::string> games = split_saved_games(text);
    ASSERT_EQ(games.size(), 1u) << text;
    EXPECT_NE(games[0].find("1.e4 {0} e5 {0} 2.Nf3 {0}"), std::string::npos) << games[0];

    const std::string loss = "FATAL ERROR: stdin pipe gone errno=0\n";
    EXPECT_EQ(read_file(engine->folder().file(PGN_FILE)), loss + "\n");
    EXPECT_EQ(read_file(engine->folder().file("debug.txt")), loss);

    EXPECT_FALSE(stored_records(data + "/" + LEARNING_FILE_NAME).empty()) << "nothing learned, or an empty file";
    EXPECT_EQ(file_names_in(data), (std::vector<std::string>{LEARNING_FILE_NAME, PGN_FILE}));
}

}  // namespace
