/*
 * Writes a one-record learning file: the position is set up with the engine's own FEN and move
 * code, and its two key halves, the learned move's low 12 bits, the score and a packed field with
 * the depth from bit 8 and the side to move at bit 14 follow the file's magic number,
 * little-endian.
 */
#include "learning_record.h"

#include <gtest/gtest.h>

#include <sstream>

#include "book/learning.h"
#include "game/game_history.h"
#include "platform/little_endian.h"
#include "position/position.h"
#include "uci/fen.h"
#include "uci/move_text.h"

std::string learning_file_for(const char* fen, const char* moves, const char* learned_move, int score, int depth) {
    EXPECT_EQ(parse_fen(fen), 1);
    std::istringstream words(moves);
    for (std::string word; words >> word;) EXPECT_TRUE(play_game_move(parse_move_text(word.c_str()), main_position.side));
    Move move = parse_move_text(learned_move);
    uint8_t bytes[4 + LEARN_RECORD_BYTES];
    put_u32(bytes, LEARNING_FILE_MAGIC);
    put_u32(bytes + 4, main_position.key_lo);
    put_u32(bytes + 8, main_position.key_hi);
    put_u16(bytes + 12, uint16_t(move & 0xFFF));
    // A negative score is stored in its 16-bit two's-complement form.
    put_u16(bytes + 14, uint16_t(score));
    put_u16(bytes + 16, 100);
    put_u16(bytes + 18, uint16_t(0x10 | 0xC0 | depth << 8 | main_position.side << 14));
    return std::string(reinterpret_cast<char*>(bytes), sizeof(bytes));
}
