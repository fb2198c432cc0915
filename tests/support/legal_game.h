// Long legal games for the end-to-end tests, played on the engine's own game
// history in the test process: no rule ends them early, so that an engine
// sent one in a "position" command keeps the whole game.
#pragma once

#include <string>
#include <vector>

// A legal game of `plies` plies from the start position: quiet piece moves
// at random (seeded by `seed`) while the fifty-move count is low, a pawn move
// or a capture when it runs high, never a move after which a position
// repeats or the opponent has no move. The moves in coordinate text; `fens`
// (when given) gets the FEN of the position before each ply, `sans` (when
// given) each move in standard algebraic text. Empty when the walk came
// to a position without such a move (another seed may do).
std::vector<std::string> long_legal_game(int plies, std::vector<std::string>* fens = nullptr,
                                         std::vector<std::string>* sans = nullptr, unsigned seed = 32);
