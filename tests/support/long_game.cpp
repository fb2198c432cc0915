/*
 * Plays a reproducible legal game on the engine's game history: the generator is always seeded
 * with 32, each ply tries the legal moves from a random start, and a move is kept only when
 * game_goes_on still holds after it, otherwise the walk gives up with an empty list.
 */
#include "long_game.h"

#include <random>

#include "game/game_history.h"
#include "game/repetition.h"
#include "naive_moves.h"
#include "position/position.h"
#include "search/output.h"
#include "uci/fen.h"
#include "uci/new_game.h"

namespace {

// The game on the board can go on: the side to move has a move, no position
// repeats, the fifty-move count is low and both sides keep men to mate with.
bool game_goes_on(Position* pos) {
    int men = 0;
    for (int square = 0; square < 64; ++square)
        if (pos->kind[square] != NO_KIND && pos->kind[square] != KING) ++men;
    // Pawns count among the men here, and kings do not.
    return men > 4 && pos->fifty < 90 && count_repetitions(pos) == 0 && !naive_legal_moves(pos).empty();
}

}  // namespace

std::vector<std::string> long_legal_game(int plies, std::vector<std::string>* fens) {
    start_new_game();
    Position* pos = &main_position;
    std::mt19937 random(32);
    std::vector<std::string> moves;
    for (int ply = 0; ply < plies; ++ply) {
        if (fens) fens->push_back(fen_text(capture_game_position(ply, pos->fifty)));
        const std::vector<Move> legal = naive_legal_moves(pos);
        const bool reset_due = pos->fifty >= 60;
        Move chosen = NO_MOVE;
        // Pass 0 takes only moves of the kind due, a pawn move or capture once the count reaches
        // 60 and a quiet piece move below that; pass 1 takes any move that keeps the game going.
        for (int pass = 0; pass < 2 && chosen == NO_MOVE; ++pass) {
            const size_t first = random() % legal.size();
            for (size_t k = 0; k < legal.size() && chosen == NO_MOVE; ++k) {
                const Move move = legal[(first + k) % legal.size()];
                const bool resets = pos->kind[move_from(move)] == PAWN || pos->colour[move_to(move)] != NO_COLOUR;
                if (pass == 0 && resets != reset_due) continue;
                if (!play_game_move(move, pos->side)) continue;
                if (game_goes_on(pos)) chosen = move;
                take_back_game_move();
            }
        }
        if (chosen == NO_MOVE) return {};
        std::string text = move_to_text(chosen);
        // Only the text before the first space is kept.
        moves.push_back(text.substr(0, text.find(' ')));
        play_game_move(chosen, pos->side);
    }
    return moves;
}
