// Chess960 start positions by their number in the standard numbering scheme
// (0 BBQNNRKR .. 959 RKRNNQBB, 518 the standard array).
#pragma once

#include <string>

// White's back rank, a-file first, in upper-case letters.
std::string chess960_back_rank(int number);

// A FEN of that start with only the kings, the rooks and the pawns left, so
// that either side may castle on either wing at once. The castling field in
// KQkq letters (as most interfaces write it) or in rook-file letters.
std::string chess960_castling_fen(int number, bool rook_file_letters);
