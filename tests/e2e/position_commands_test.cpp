// "position" as interfaces send it: castling in the form a Chess960
// interface writes, and the searches that follow each other on one engine.
#include <gtest/gtest.h>

#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "chess960_starts.h"
#include "engine_process.h"
#include "uci_session.h"
#include "naive_moves.h"
#include "position/geometry.h"
#include "position/make.h"
#include "position/position.h"
#include "test_board.h"

namespace {

class PositionCommands : public UciSessionTest {
protected:
    void SetUp() override { start(MORVAX_SP_PATH); }
    // Sends the lines, then a "go" with the given words; every line printed up
    // to and including "bestmove".
    std::vector<std::string> search(const std::vector<std::string>& lines, const std::string& go) {
        for (const std::string& line : lines) engine_->send(line);
        engine_->send("go " + go);
        std::vector<std::string> printed;
        while (auto line = engine_->read_line(20000)) {
            printed.push_back(*line);
            if (line->rfind("bestmove", 0) == 0) return printed;
        }
        ADD_FAILURE() << "no bestmove";
        return printed;
    }
    static std::string best_of(const std::vector<std::string>& lines) {
        std::smatch found;
        if (lines.empty() || !std::regex_search(lines.back(), found, std::regex("^bestmove (\\S+)"))) return {};
        return found[1].str();
    }
};

std::string square_text(int square) { return {char('a' + file_of(square)), char('1' + rank_of(square))}; }

// The legal moves, as from and to squares, after the moves from the FEN,
// worked out by the tests' own board and move generator. The FEN must give
// rook-file letters (a Chess960 set-up, where castling is the king taking
// its rook); castling is also listed with the king's standard destination.
std::set<std::string> legal_replies(const std::string& fen, const std::string& moves) {
    std::set<std::string> replies;
    if (!load_test_board(fen.c_str())) return replies;
    std::istringstream words(moves);
    for (std::string word; words >> word;) {
        const Move move = parse_test_move(&main_position, word.c_str());
        if (move == NO_MOVE) return {};
        make_move(&main_position, move);
    }
    for (Move move : naive_legal_moves(&main_position)) {
        const int from = move_from(move), to = move_to(move);
        replies.insert(square_text(from) + square_text(to));
        if (move_kind(move) == MK_CASTLING) replies.insert(square_text(from) + square_text(to > from ? to - to % 8 + 6 : to - to % 8 + 2));
    }
    return replies;
}

// With UCI_Chess960 the king taking its own rook is castling in every start,
// the standard one included: every move of the list is played and the
// answer is a move of the side whose turn it then is.
TEST_F(PositionCommands, Chess960CastlingIsPlayedAndTheOtherSideAnswers) {
    struct Case {
        std::string position;   // after "position "
        std::string reference;  // the same start with rook-file letters
        std::string moves;
    };
    const std::string standard = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w HAha - 0 1";
    const std::string italian = "e2e4 e7e5 g1f3 g8f6 f1c4 f8c5 ";
    const Case cases[] = {
        {"startpos", standard, italian + "e1h1"},
        {"startpos", standard, italian + "e1h1 e8h8"},
        {"fen " + chess960_castling_fen(2, false), chess960_castling_fen(2, true), "g1h1"},
        {"fen " + chess960_castling_fen(10, false), chess960_castling_fen(10, true), "g1d1 g8h8"},
        {"fen " + chess960_castling_fen(249, true), chess960_castling_fen(249, true), "c1b1 c8h8"},
        {"fen " + chess960_castling_fen(959, false), chess960_castling_fen(959, true), "b1c1"},
    };
    engine_->send("setoption name UCI_Chess960 value true");
    for (const Case& c : cases) {
        const std::vector<std::string> printed = search({"position " + c.position + " moves " + c.moves}, "depth 2");
        for (const std::string& line : printed) EXPECT_EQ(line.find("illegal"), std::string::npos) << line;
        const std::set<std::string> replies = legal_replies(c.reference, c.moves);
        ASSERT_FALSE(replies.empty()) << c.reference << " " << c.moves;
        const std::string best = best_of(printed);
        EXPECT_TRUE(replies.count(best.substr(0, 4))) << c.position << " moves " << c.moves << ": " << best;
    }
}

// The last depth line's depth, score and line, and the best move: the answer
// of a search, without the figures that the kept tables may change.
std::string answer_of(const std::vector<std::string>& lines) {
    std::string depth_line;
    for (const std::string& line : lines)
        if (line.rfind("info depth", 0) == 0) depth_line = line;
    std::smatch found;
    std::regex_search(depth_line, found, std::regex("depth (\\d+) .*(score .*)"));
    return (found.size() > 2 ? found[1].str() + " " + found[2].str() : depth_line) + " / " +
           (lines.empty() ? std::string() : lines.back());
}

// A root searched right after the same placement with the other side to move
// (as in analysis, where the side alternates) gives the answer of a fresh
// search, with the evaluation cache kept: the entries made for the other
// side, and under another playing style and swindle setting, are not read
// back. "ucinewgame" empties every table before the fresh search. At depth
// 2 the two searches share no position, so only those entries could make a
// difference.
TEST_F(PositionCommands, ARootAfterTheOtherSidesRootGetsTheFreshAnswer) {
    struct Case {
        const char* fen;                    // White to move; the other root has Black to move
        std::vector<std::string> before;    // settings for the other side's search
        std::vector<std::string> after;     // and back
    };
    const char* const fen = "r1bq1rk1/pp2bppp/2n1pn2/2pp4/3P4/2PBPN2/PP1N1PPP/R1BQ1RK1 w - - 0 8";
    const Case cases[] = {
        {fen, {}, {}},
        {fen,
         {"setoption name Playing Style value Aggressive", "setoption name Swindle Opponent value false"},
         {"setoption name Playing Style value Active", "setoption name Swindle Opponent value true"}},
    };
    for (const Case& c : cases) {
        const std::string root = std::string("position fen ") + c.fen;
        std::string other = root;
        other.replace(other.find(" w "), 3, " b ");
        const std::string fresh = answer_of(search({"ucinewgame", root}, "depth 2"));
        std::vector<std::string> first = {"ucinewgame"};
        first.insert(first.end(), c.before.begin(), c.before.end());
        first.push_back(other);
        search(first, "depth 2");
        std::vector<std::string> second = c.after;
        second.push_back(root);
        EXPECT_EQ(answer_of(search(second, "depth 2")), fresh) << c.fen;
    }
}

}  // namespace
