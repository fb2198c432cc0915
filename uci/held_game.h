// The game an interface plays, as its "position" commands show it: the
// start position they set up and the moves they list. One rule decides from
// it whether a "position" goes on with the game held or starts another: the
// old game is then ended and saved, and the search driver's per-game state
// starts again.
#pragma once

#include <string>
#include <vector>

struct HeldGame {
    bool known = false;
    std::string start;               // the start position's FEN fields (start_position_text)
    std::vector<std::string> moves;  // the move words as sent
};

// The placement, side to move, castling and en-passant fields of the FEN at
// `text` (a "moves" part after it is ignored), joined by single blanks, the
// absent ones as a FEN writes them ("w", "-", "-"); the move counters are
// left out: a game's later FEN counts on from the same start. The standard
// start position's for "startpos" (text null). Empty for a FEN with fewer
// than eight ranks or an unreadable field.
std::string start_position_text(const char* fen);

// Whether a "position" that sets up `start` and plays `moves` goes on with
// the game held. Another start is another game. After the same start, the
// moves decide: the game goes on while the leading moves both lists share
// are at least two thirds of the moves held, so that a take-back or a ponder
// miss keeps the game, and another game from the same position does not.
// The last `unconfirmed` held moves (a ponder guess without "ponderhit")
// were never the game's and are not counted.
bool continues_game(const HeldGame& held, const std::string& start, const std::vector<std::string>& moves,
                    int unconfirmed);
