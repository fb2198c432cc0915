// A learning file made by hand for the end-to-end tests: one record that an
// engine loads and plays by.
#pragma once

#include <string>

// A learning file of one record: the position after `moves` (coordinate
// text) from `fen`, its learned move, exact score and depth. The position's
// key is worked out by the engine's own code in the test process.
std::string learning_file_for(const char* fen, const char* moves, const char* learned_move, int score, int depth);
