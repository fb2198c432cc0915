// Where a game ends, as interfaces end it: the saved game holds what was
// played on the board, no more and no less. The engine's own last move is
// in it although no "position" ever played it; a ponder guess is in it only
// after "ponderhit"; a "position" of another game ends the old one however
// short, one of the same game (a ponder miss) does not; and the rounds count
// the games played, not the "ucinewgame" lines around them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <iterator>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "book_builder.h"
#include "engine_process.h"
#include "saved_pgn.h"
#include "temp_dir.h"
#include "uci_session.h"

namespace {

constexpr const char* PGN_FILE = "Morvax14AS.pgn";  // morvax-sp's, in the working folder without a data folder
constexpr const char* ENGINE = "MORVAX 14 KELM";

// A saved game as its reader sees it.
struct SavedGame {
    std::string text;
    size_t plies = 0;                // as the project's PGN reader plays them
    std::vector<std::string> moves;  // the same, from and to square ("e2e4")
    size_t engine_moves = 0;         // moves with the engine's score and depth in their comment
    std::string round, result, white, black;
};

std::string tag(const std::string& game, const std::string& name) {
    std::smatch found;
    const std::regex pattern("\\[" + name + " \"([^\"]*)\"\\]");
    return std::regex_search(game, found, pattern) ? found[1].str() : std::string();
}

std::string square_name(int square) { return {char('a' + square % 8), char('1' + square / 8)}; }

std::vector<SavedGame> saved_games(const EngineProcess& engine) {
    const std::string path = engine.folder().file(PGN_FILE);
    std::vector<SavedGame> games;
    for (const std::string& text : split_saved_games(read_file(path))) {
        SavedGame game;
        game.text = text;
        std::istringstream in(text);
        std::vector<BookRecord> moves;
        for (const BookBuildError& e : add_pgn_games(in, 1000, 0, 0, &moves))
            ADD_FAILURE() << "line " << e.line << ": " << e.message << "\n" << text;
        game.plies = moves.size();
        for (const BookRecord& record : moves)
            game.moves.push_back(square_name(record.move() >> 6 & 63) + square_name(record.move() & 63));
        const std::regex engine_comment("\\{[0-9:]+ [^}]*/[0-9]+\\}");
        game.engine_moves = size_t(std::distance(std::sregex_iterator(text.begin(), text.end(), engine_comment),
                                                 std::sregex_iterator()));
        game.round = tag(text, "Round");
        game.result = tag(text, "Result");
        game.white = tag(text, "White");
        game.black = tag(text, "Black");
        games.push_back(game);
    }
    if (access(PGN_EXTRACT_PATH, X_OK) == 0 && !games.empty()) expect_pgn_extract_reads(path, games.size());
    return games;
}

class GameEndTest : public UciSessionTest {
protected:
    void SetUp() override {
        start(MORVAX_SP_PATH);
        engine_->send("setoption name AutoSave PGN value true");
    }
    // The "bestmove" line's move and ponder move.
    std::pair<std::string, std::string> best_move() {
        const std::optional<std::string> line = engine_->read_until_prefix("bestmove ", 60000);
        EXPECT_TRUE(line) << "no bestmove";
        std::istringstream words(line.value_or(""));
        std::string word, move, ponder;
        words >> word >> move >> word >> ponder;
        return {move, ponder};
    }
    // "quit", which ends the session, and the games it left saved.
    std::vector<SavedGame> quit_and_read_saved_games() {
        engine_->send("quit");
        EXPECT_EQ(engine_->wait_exit(30000), 0);
        std::vector<SavedGame> games = saved_games(*engine_);
        engine_.reset();
        return games;
    }
    // Waits until every command sent is carried out.
    void sync() {
        engine_->send("isready");
        ASSERT_FALSE(engine_->read_until("readyok", 60000).empty());
    }
    // The engine answers 1.d4 and ponders on its guess of White's next
    // move, which the interface plays into the position: the reply and the
    // guess. (An answer without a ponder move, as one from a learned result
    // may be, leaves the guess to the interface.)
    std::pair<std::string, std::string> ponder_after_d4() {
        engine_->send("position startpos moves d2d4");
        engine_->send("go wtime 4000 btime 4000");
        auto [reply, guess] = best_move();
        if (guess.empty()) guess = "g1f3";
        engine_->send("position startpos moves d2d4 " + reply + " " + guess);
        engine_->send("go ponder wtime 4000 btime 4000");
        await_search();
        return {reply, guess};
    }
    // A search of the engine's move that stops on "stop" or "ponderhit" only
    // after it has begun: its first progress line.
    void await_search() { ASSERT_TRUE(engine_->read_until_prefix("info ", 60000)); }
};

// The engine mates: the interface has no "position" left to send, and the
// game ends with "ucinewgame". Its mating move is saved, with its score,
// and the result follows from it.
TEST_F(GameEndTest, TheEnginesMatingMoveEndsTheSavedGame) {
    engine_->send("position startpos moves e2e4 e7e5 f1c4 b8c6 d1h5 g8f6");
    engine_->send("go wtime 5000 btime 5000");
    EXPECT_EQ(best_move().first, "h5f7");
    engine_->send("ucinewgame");
    sync();
    const std::vector<SavedGame> games = saved_games(*engine_);
    ASSERT_EQ(games.size(), 1u);
    EXPECT_EQ(games[0].plies, 7u);
    EXPECT_NE(games[0].text.find("Qxf7# {"), std::string::npos) << games[0].text;
    EXPECT_NE(games[0].text.find(" +M1/"), std::string::npos) << games[0].text;
    EXPECT_EQ(games[0].result, "1-0");
    EXPECT_EQ(games[0].white, ENGINE);
    EXPECT_EQ(games[0].text.substr(games[0].text.size() - 5), "1-0\n\n");
}

// A mate in two, given by the engine as Black and, mirrored, as White: each
// of its moves is searched (the interface plays the only reply between
// them), and the saved comments count the moves to the mate alike for both
// sides, two before the first move and one before the mating move.
TEST_F(GameEndTest, MateDistancesAreSavedAlikeForBothSides) {
    struct Case {
        const char* fen;
        const char* first;   // the engine's first move, a check
        const char* reply;   // the interface's only legal reply
        const char* mate;    // the engine's mating move
        const char* scores;  // the engine's two comments' scores
        const char* result;
    };
    const Case cases[] = {
        {"k3r3/4r3/8/8/8/8/5PPP/3R2K1 b - - 0 1", "e7e1", "d1e1", "e8e1", "-M2 -M1", "0-1"},
        {"3r2k1/5ppp/8/8/8/8/4R3/K3R3 w - - 0 1", "e2e8", "d8e8", "e1e8", "+M2 +M1", "1-0"},
    };
    for (const Case& c : cases) {
        engine_->send(std::string("position fen ") + c.fen);
        engine_->send("go depth 6");
        EXPECT_EQ(best_move().first, c.first) << c.fen;
        engine_->send(std::string("position fen ") + c.fen + " moves " + c.first + " " + c.reply);
        engine_->send("go depth 6");
        EXPECT_EQ(best_move().first, c.mate) << c.fen;
        engine_->send("ucinewgame");
    }
    sync();
    const std::vector<SavedGame> games = saved_games(*engine_);
    ASSERT_EQ(games.size(), std::size(cases));
    const std::regex engine_score("\\{[0-9:]+ ([^}/]*)/[0-9]+\\}");
    for (size_t i = 0; i < games.size(); ++i) {
        const std::string& text = games[i].text;
        std::string scores;
        for (std::sregex_iterator it(text.begin(), text.end(), engine_score), end; it != end; ++it) {
            if (!scores.empty()) scores += ' ';
            scores += (*it)[1].str();
        }
        EXPECT_EQ(scores, cases[i].scores) << text;
        EXPECT_EQ(games[i].moves, std::vector<std::string>({cases[i].first, cases[i].reply, cases[i].mate})) << text;
        EXPECT_NE(text.find("# {"), std::string::npos) << text;
        EXPECT_EQ(games[i].result, cases[i].result) << text;
    }
}

// A game of one move from the interface and one from the engine, then
// "quit": two plies, the engine's with the depth it searched.
TEST_F(GameEndTest, AOneMoveGameThenQuitIsSavedWithTheEnginesReply) {
    engine_->send("position startpos moves e2e4");
    engine_->send("go depth 4");
    best_move();
    const std::vector<SavedGame> games = quit_and_read_saved_games();
    ASSERT_EQ(games.size(), 1u);
    EXPECT_EQ(games[0].plies, 2u);
    EXPECT_EQ(games[0].engine_moves, 1u);
    EXPECT_NE(games[0].text.find("/4}"), std::string::npos) << games[0].text;
    EXPECT_EQ(games[0].black, ENGINE);
    EXPECT_EQ(games[0].round, "1");
}

// Analysis is no move of the game: a game whose last search was "go
// infinite" ends where the interface left it.
TEST_F(GameEndTest, AnAnalysisIsNotSavedAsAMove) {
    engine_->send("position startpos moves e2e4 e7e5 g1f3");
    engine_->send("go infinite");
    await_search();
    engine_->send("stop");
    best_move();
    engine_->send("ucinewgame");
    sync();
    const std::vector<SavedGame> games = saved_games(*engine_);
    ASSERT_EQ(games.size(), 1u);
    EXPECT_EQ(games[0].plies, 3u);
    EXPECT_EQ(games[0].engine_moves, 0u);
    EXPECT_EQ(games[0].result, "*");
}

// Pondering as an interface drives it. A guess that "ponderhit" confirms is
// played, and so is the move the engine then finds. A guess the opponent
// did not play is replaced by the move played, in the same game; a guess
// still pending when the game ends is not the game's, nor is the stopped
// ponder search's answer. Two "ucinewgame" before the first game (as
// xboard sends through polyglot) leave the first game round 1.
TEST_F(GameEndTest, APonderGuessIsPlayedOnlyOnPonderhit) {
    engine_->send("ucinewgame");
    engine_->send("ucinewgame");

    // Game 1: a ponder miss on the engine's first reply, the game going
    // on with the move played, then the engine's move.
    std::vector<std::vector<std::string>> moves;
    {
        const auto [reply, guess] = ponder_after_d4();
        engine_->send("stop");
        best_move();
        const std::string played = guess == "g1f3" ? "b1c3" : "g1f3";
        engine_->send("position startpos moves d2d4 " + reply + " " + played);
        engine_->send("go wtime 4000 btime 4000");
        moves.push_back({"d2d4", reply, played, best_move().first});
        engine_->send("ucinewgame");
    }

    // Game 2: "ponderhit", then the engine's move.
    {
        const auto [reply, guess] = ponder_after_d4();
        engine_->send("ponderhit");
        moves.push_back({"d2d4", reply, guess, best_move().first});
        engine_->send("ucinewgame");
    }

    // Game 3: the game ends while the engine ponders.
    {
        const std::string reply = ponder_after_d4().first;
        engine_->send("stop");
        best_move();
        moves.push_back({"d2d4", reply});
        engine_->send("ucinewgame");
    }
    sync();

    const std::vector<SavedGame> games = saved_games(*engine_);
    ASSERT_EQ(games.size(), 3u);
    const size_t engine_moves[] = {2, 2, 1};
    for (size_t i = 0; i < games.size(); ++i) {
        EXPECT_EQ(games[i].moves, moves[i]) << games[i].text;
        EXPECT_EQ(games[i].engine_moves, engine_moves[i]) << games[i].text;
        EXPECT_EQ(games[i].round, std::to_string(i + 1)) << games[i].text;
    }
}

// Without "ucinewgame", one game from a FEN after another from the same
// FEN: each is a game of its own, however short, and each is saved.
TEST_F(GameEndTest, TwoShortGamesFromOneFenAreSavedApart) {
    const std::string fen = "r1bqkbnr/1ppp1ppp/p1n5/1B2p3/4P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 0 4";
    engine_->send("position fen " + fen + " moves b5a4 g8f6 e1g1");
    engine_->send("go depth 3");
    best_move();
    engine_->send("position fen " + fen + " moves b5c6");
    engine_->send("go depth 3");
    best_move();
    const std::vector<SavedGame> games = quit_and_read_saved_games();
    ASSERT_EQ(games.size(), 2u);
    EXPECT_EQ(games[0].plies, 4u);
    EXPECT_EQ(games[1].plies, 2u);
    for (size_t i = 0; i < games.size(); ++i) {
        EXPECT_EQ(tag(games[i].text, "FEN"), fen);
        EXPECT_EQ(games[i].round, std::to_string(i + 1));
        EXPECT_EQ(games[i].black, ENGINE);
    }
}

// A game ends, and the interface's next "position" is refused (or none
// comes): the engine has no board of the interface's. Its "go" searches
// nothing and answers as on a finished game, in place of a move of the
// board the refusal left, which the interface would take for an illegal
// one; that answer is no move of any game, and the ended game stays ended:
// it is saved once, as played. Moves alone have no board to be played on.
// "go" after "ucinewgame" without a "position" still searches the board as
// it stands, and its move does not make the ended game current again.
TEST_F(GameEndTest, AGoAfterAnEndedGameSavesNothingAgain) {
    const std::string unreadable = "position fen 8/8/8/not a position w - - 0 1";
    const std::string impossible = "position fen 2K5/8/8/8/8/8/pppppppp/rrrkrrrr b - - 0 1";
    struct Case {
        const char* name;
        std::vector<std::string> after_game;  // what ends the game, and what follows
        const char* go;
        bool null_answer;  // "bestmove 0000", else a move of the board
    };
    const Case cases[] = {
        {"new game, unreadable FEN", {"ucinewgame", unreadable}, "go depth 4", true},
        {"impossible material", {impossible}, "go depth 3", true},
        {"impossible material, then moves alone", {impossible, "position moves d2d4"}, "go depth 3", true},
        {"new game, no position", {"ucinewgame"}, "go depth 4", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!engine_) SetUp();  // a fresh engine for each case
        engine_->send("position startpos moves e2e4");
        engine_->send("go depth 4");
        best_move();
        for (const std::string& line : c.after_game) engine_->send(line);
        engine_->send(c.go);
        const std::string answer = best_move().first;
        if (c.null_answer)
            EXPECT_EQ(answer, "0000");
        else
            EXPECT_TRUE(std::regex_match(answer, std::regex("[a-h][1-8][a-h][1-8]"))) << answer;
        const std::vector<SavedGame> games = quit_and_read_saved_games();
        ASSERT_EQ(games.size(), 1u);
        EXPECT_EQ(games[0].plies, 2u) << games[0].text;
        EXPECT_EQ(games[0].engine_moves, 1u) << games[0].text;
        EXPECT_EQ(games[0].black, ENGINE);
        EXPECT_EQ(games[0].white, "Player");
    }
}

}  // namespace
