// A long legal game for tests of long games: the engine's own move
// generation and game history drive a fixed random walk that no rule ends.
#pragma once

#include <string>
#include <vector>

// A legal game of `plies` plies from the start position that no rule ends
// early: quiet piece moves at random while the fifty-move count is low, a
// pawn move or a capture when it runs high, never a move after which a
// position repeats or the opponent has no move. `fens` (when given) gets
// the FEN of the position before each ply; the moves come in coordinate
// text. Empty when the walk gets stuck. The game history is left holding
// the game.
std::vector<std::string> long_legal_game(int plies, std::vector<std::string>* fens = nullptr);
