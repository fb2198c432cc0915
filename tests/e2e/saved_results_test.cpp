// Saved games as an interface plays them: a game longer than the engine's
// history, sent whole at every move, and games from a FEN whose half-move
// clock runs out. Each saved file is read back by the project's PGN reader
// and, when it is installed, by pgn-extract.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "book_builder.h"
#include "engine_process.h"
#include "legal_game.h"
#include "saved_pgn.h"
#include "temp_dir.h"

namespace {

constexpr const char* PGN_FILE = "Morvax14AS.pgn";  // morvax-sp's auto-save file

std::unique_ptr<EngineProcess> start_engine() {
    auto engine = std::make_unique<EngineProcess>(MORVAX_SP_PATH);
    engine->send("uci");
    EXPECT_FALSE(engine->read_until("uciok", 20000).empty());
    engine->send("setoption name AutoSave PGN value true");
    return engine;
}

// The moves of a saved game as the project's reader plays them; every error
// it reports fails the test.
size_t moves_read_back(const std::string& game, const std::string& name) {
    std::istringstream in(game);
    std::vector<BookRecord> moves;
    for (const BookBuildError& e : add_pgn_games(in, 100000, 0, 0, &moves))
        ADD_FAILURE() << name << ": line " << e.line << ": " << e.message;
    return moves.size();
}

// A GUI sends the whole game at every move ("position startpos moves ..."),
// the engine plays Black and searches at each of its turns (held to the
// walk's move by searchmoves). Every replay goes past the history's length
// and compacts it; the game is still saved as played: the engine as Black,
// each of its moves with the depth it searched, the last one's time, and the
// result of its score.
TEST(SavedResults, AGameLongerThanTheHistorySentWholeAtEveryMove) {
    std::vector<std::string> fens;
    const std::vector<std::string> walk = long_legal_game(540, &fens);
    ASSERT_EQ(walk.size(), 540u);

    auto engine = start_engine();
    std::vector<int> depths(walk.size(), -1);  // per ply: the depth the engine reported, -1 not the engine's
    int last_time_ms = 0;
    int last_score_cp = 0;
    std::string position = "position startpos moves";
    const std::regex depth_line("^info depth ([0-9]+) .* score cp (-?[0-9]+)");
    const std::regex time_line("^info time ([0-9]+) ");
    for (size_t ply = 0; ply < walk.size(); ++ply) {
        if (ply % 2 == 1) {
            engine->send(position);
            // The last move searches long enough for its time to show in
            // whole seconds.
            const bool last = ply + 1 == walk.size();
            engine->send(std::string(last ? "go movetime 1500" : "go depth 1") + " searchmoves " + walk[ply]);
            depths[ply] = 0;
            std::smatch found;
            for (;;) {
                const std::optional<std::string> line = engine->read_line(30000);
                ASSERT_TRUE(line) << "no bestmove at ply " << ply + 1;
                if (std::regex_search(*line, found, depth_line)) {
                    depths[ply] = std::stoi(found[1]);
                    last_score_cp = std::stoi(found[2]);
                } else if (std::regex_search(*line, found, time_line)) {
                    last_time_ms = std::stoi(found[1]);
                } else if (line->rfind("bestmove ", 0) == 0) {
                    ASSERT_EQ(line->substr(9, walk[ply].size()), walk[ply]) << "ply " << ply + 1;
                    break;
                }
            }
        }
        position += " " + walk[ply];
    }
    engine->send(position);
    engine->send("quit");
    ASSERT_EQ(engine->wait_exit(20000), 0);

    const std::string path = engine->folder().file(PGN_FILE);
    const std::vector<std::string> games = split_saved_games(read_file(path));
    ASSERT_EQ(games.size(), 1u);
    const std::string& game = games[0];
    EXPECT_NE(game.find("[White \"Player\"]\n[Black \"MORVAX"), std::string::npos) << game.substr(0, 400);

    // Saved from the position before the first ply the history keeps.
    std::smatch tag;
    ASSERT_TRUE(std::regex_search(game, tag, std::regex("\\[FEN \"[^\"]* ([wb]) [^ ]+ [^ ]+ [0-9]+ ([0-9]+)\"\\]")));
    const int first = 2 * std::stoi(tag[2]) - 2 + (tag[1] == "b" ? 1 : 0);
    ASSERT_GT(first, 0);
    ASSERT_LT(first, 540);
    EXPECT_NE(game.find("[FEN \"" + fens[size_t(first)] + "\"]"), std::string::npos) << game.substr(0, 600);

    // One comment per ply from there: the interface's moves "{0}", the
    // engine's "{seconds score/depth}" with the depth it searched.
    const std::string moves = game.substr(game.find("}\n", game.find("{CT=")) + 2);
    std::vector<std::string> comments;
    const std::regex comment("\\{([^}]*)\\}");
    for (std::sregex_iterator it(moves.begin(), moves.end(), comment), end; it != end; ++it)
        comments.push_back((*it)[1].str());
    ASSERT_EQ(comments.size(), walk.size() - size_t(first)) << moves;
    const std::regex engine_comment("^([0-9:]+) [-+]?[0-9]+\\.[0-9]{2}/([0-9]+)$");
    int searched = 0;
    for (size_t ply = size_t(first); ply < walk.size(); ++ply) {
        const std::string& text = comments[ply - size_t(first)];
        std::smatch found;
        if (depths[ply] < 0) {
            EXPECT_EQ(text, "0") << "ply " << ply + 1;
        } else {
            const bool matched = std::regex_match(text, found, engine_comment);
            EXPECT_TRUE(matched) << "ply " << ply + 1 << ": " << text;
            if (matched) {
                EXPECT_EQ(std::stoi(found[2]), depths[ply]) << "ply " << ply + 1;
            }
            if (depths[ply] > 0) ++searched;
        }
    }
    EXPECT_GT(searched, 0) << "no engine move of the saved plies searched";
    // The last move took over a second, as the engine said.
    if (last_time_ms >= 1000) {
        EXPECT_NE(comments.back().substr(0, 2), "0 ") << comments.back();
    }

    // The engine's last score (Black's view) gives the result: above two
    // pawns a win, below three quarters of one a draw.
    const int white_view = -last_score_cp;
    const std::string result = white_view > 200   ? "1-0"
                               : white_view < -200 ? "0-1"
                               : white_view > -75 && white_view < 75 ? "1/2-1/2"
                                                                     : "*";
    const bool near_a_limit = std::abs(std::abs(white_view) - 200) <= 1 || std::abs(std::abs(white_view) - 75) <= 1;
    if (!near_a_limit) {
        EXPECT_NE(game.find("[Result \"" + result + "\"]"), std::string::npos) << last_score_cp;
    }

    EXPECT_EQ(moves_read_back(game, "the long game"), walk.size() - size_t(first));
    if (access(PGN_EXTRACT_PATH, X_OK) != 0) GTEST_SKIP() << "pgn-extract is not installed";
    expect_pgn_extract_reads(path, 1);
}

// A FEN's half-move clock counts toward the fifty-move rule of the result.
TEST(SavedResults, AFensClockCountsTowardTheFiftyMoveRule) {
    // Ten quiet plies that repeat no position.
    const std::string quiet = "a1a2 e8d8 a2h2 d8c8 h2h3 c8b8 e1d1 b8a8 d1c1 a8b8";
    struct Case {
        const char* name;
        std::string fen;
        std::string moves;
        const char* result;
        size_t plies;
    } cases[] = {
        {"the clock reaches 100", "4k3/8/8/8/8/8/8/R3K3 w - - 90 60", quiet, "1/2-1/2", 10},
        {"the clock reaches 99", "4k3/8/8/8/8/8/8/R3K3 w - - 89 60", quiet, "*", 10},
        {"no clock in the FEN", "4k3/8/8/8/8/8/8/R3K3 w - -", quiet, "*", 10},
        {"a pawn move starts it again", "4k3/8/8/8/8/8/7P/R3K3 w - - 95 60",
         "a1a3 e8d8 h2h3 d8c8 a3b3 c8d7 e1d1 d7e6 d1c1 e6f5", "*", 10},
        {"past 100 from the start", "4k3/8/8/8/8/8/8/R3K3 w - - 150 60", "a1a2 e8d8", "1/2-1/2", 2},
        {"mate on the hundredth ply", "7k/8/6K1/8/8/8/8/R7 b - - 98 80", "h8g8 a1a8", "1-0", 2},
    };
    auto engine = start_engine();
    for (const Case& c : cases) {
        engine->send("position fen " + c.fen + " moves " + c.moves);
        engine->send("ucinewgame");
    }
    engine->send("quit");
    ASSERT_EQ(engine->wait_exit(20000), 0);

    const std::string path = engine->folder().file(PGN_FILE);
    const std::vector<std::string> games = split_saved_games(read_file(path));
    ASSERT_EQ(games.size(), std::size(cases));
    for (size_t i = 0; i < games.size(); ++i) {
        const Case& c = cases[i];
        const std::string& game = games[i];
        EXPECT_NE(game.find(std::string("[Result \"") + c.result + "\"]"), std::string::npos) << c.name << "\n" << game;
        EXPECT_EQ(game.substr(game.size() - std::strlen(c.result) - 2), std::string(c.result) + "\n\n") << c.name;
        EXPECT_EQ(moves_read_back(game, c.name), c.plies) << c.name;
    }
    if (access(PGN_EXTRACT_PATH, X_OK) != 0) GTEST_SKIP() << "pgn-extract is not installed";
    expect_pgn_extract_reads(path, games.size());
}

}  // namespace
