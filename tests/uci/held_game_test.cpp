#include "uci/held_game.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

std::vector<std::string> words(const char* text) {
    std::istringstream in(text);
    std::vector<std::string> list;
    for (std::string word; in >> word;) list.push_back(word);
    return list;
}

constexpr const char* RUY_LOPEZ = "r1bqkbnr/1ppp1ppp/p1n5/1B2p3/4P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 0 4";

// One rule tells a game going on from another game: the start set up, then
// the share of the held moves that the new list keeps from its start.
TEST(HeldGame, APositionGoesOnWithTheGameOrStartsAnother) {
    struct Case {
        const char* held_start;  // FEN, or nullptr for startpos
        const char* held_moves;
        int unconfirmed;         // a ponder guess at the end of the held moves
        const char* start;
        const char* moves;
        bool continues;
        const char* what;
    };
    const std::string long_game = "e2e4 e7e5 g1f3 b8c6 f1b5 a7a6 b5a4 g8f6 e1g1 f8e7 f1e1 b7b5 a4b3 d7d6 c2c3 e8g8";
    const Case cases[] = {
        {nullptr, "e2e4 e7e5", 0, nullptr, "e2e4 e7e5 g1f3", true, "the next move"},
        {nullptr, long_game.c_str(), 0, nullptr, "e2e4 e7e5 g1f3 b8c6 f1b5 a7a6 b5a4 g8f6 e1g1 f8e7 f1e1 b7b5", true,
         "a take-back in a GUI"},
        {nullptr, "e2e4 e7e5 g1f3 b8c6 f1b5", 1, nullptr, "e2e4 e7e5 g1f3 b8c6 f1c4", true,
         "a ponder miss"},
        {nullptr, "d2d4 d7d5", 1, nullptr, "d2d4 g8f6", true, "a ponder miss on the first move"},
        {nullptr, long_game.c_str(), 0, nullptr, "e2e4 e7e5", false, "a new game with the same first moves"},
        {nullptr, "e2e4 e7e5", 0, nullptr, "", false, "the start again"},
        {nullptr, "", 0, nullptr, "", true, "no move either time"},
        {nullptr, "e2e4", 0, RUY_LOPEZ, "", false, "another start"},
        {RUY_LOPEZ, "b5a4 g8f6 e1g1 f8e7", 0, RUY_LOPEZ, "b5c6 d7c6", false,
         "a short game from a FEN, then another from the same FEN"},
        {RUY_LOPEZ, "b5a4 g8f6 e1g1 f8e7", 0, RUY_LOPEZ, "b5a4 g8f6 e1g1 b7b5", true, "a take-back in a FEN game"},
        {RUY_LOPEZ, "b5a4", 0, "r1bqkbnr/1ppp1ppp/p1n5/1B2p3/4P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 7 20", "b5a4 g8f6",
         true, "the same FEN with other move counters"},
        {nullptr, "", 0, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "e2e4", true,
         "startpos and the start position's FEN"},
        {nullptr, "e7e8q", 0, nullptr, "e7e8Q", true, "a promotion letter in either case"},
    };
    for (const Case& c : cases) {
        const HeldGame held{true, start_position_text(c.held_start), words(c.held_moves)};
        EXPECT_EQ(continues_game(held, start_position_text(c.start), words(c.moves), c.unconfirmed), c.continues)
            << c.what;
    }
    // Before any "position" there is no game to go on with.
    EXPECT_FALSE(continues_game(HeldGame{}, start_position_text(nullptr), {}, 0));
}

TEST(HeldGame, TheStartIsTheBoardSideCastlingAndEnPassantOfTheFen) {
    EXPECT_EQ(start_position_text("8/8/8/4k3/8/8/8/4K3  b - - 12 40 moves e1e2"), "8/8/8/4k3/8/8/8/4K3 b - -");
    EXPECT_EQ(start_position_text("8/8/8/4k3/8/8/8/4K3"), "8/8/8/4k3/8/8/8/4K3 w - -");
    EXPECT_EQ(start_position_text("8/8/8/4k3 w - -"), "");  // fewer than eight ranks
}

}  // namespace
