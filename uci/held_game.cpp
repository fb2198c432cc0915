/*
 * Reduces a FEN or "startpos" to a start key without move counters, and compares a new start and
 * move list with the held game.
 */
#include "uci/held_game.h"

#include <algorithm>
#include <cctype>

#include "uci/fen.h"

namespace {

// This has the same four-field form the FEN branch builds, so "startpos" and the same FEN give
// equal keys.
constexpr const char* STANDARD_START = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -";

// Move words name one move whatever the case of a promotion letter.
bool same_move_word(const std::string& a, const std::string& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

}  // namespace

std::string start_position_text(const char* fen) {
    if (!fen) return STANDARD_START;
    FenFields fields;
    if (split_fen_fields(clean_fen_text(fen).c_str(), &fields) < 8) return "";
    std::string start;
    for (int rank = 0; rank < 8; ++rank) {
        start += fields.field[rank];
        start += rank < 7 ? '/' : ' ';
    }
    start += fields.count > 8 ? fields.field[8] : "w";
    start += ' ';
    start += fields.count > 9 ? fields.field[9] : "-";
    start += ' ';
    start += fields.count > 10 ? fields.field[10] : "-";
    return start;
}

bool continues_game(const HeldGame& held, const std::string& start, const std::vector<std::string>& moves,
                    int unconfirmed) {
    if (!held.known || held.start != start) return false;
    // The unconfirmed ponder moves drop out of the held count; a negative count drops none, and a
    // larger one leaves zero.
    const size_t counted = held.moves.size() - std::min(held.moves.size(), size_t(std::max(unconfirmed, 0)));
    size_t shared = 0;
    while (shared < counted && shared < moves.size() && same_move_word(held.moves[shared], moves[shared])) ++shared;
    // With 9 moves counted, 6 shared gives 9 and the game goes on, while 5 gives 7 and it does
    // not; with none counted it always goes on.
    return shared * 3 / 2 >= counted;
}
