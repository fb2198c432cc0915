// Reading back the auto-save file of a test's engine run: its games one by
// one, and the file as pgn-extract reads it (where it is installed).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

inline constexpr const char* PGN_EXTRACT_PATH = "/usr/games/pgn-extract";

// The saved games of a PGN text, one text each from its "[Event " tag.
std::vector<std::string> split_saved_games(const std::string& text);

// The games of the file as pgn-extract writes them out, run with `options`
// (a game filter, say); its report of the run in `report`. A gtest failure
// when it does not run. The caller skips it when pgn-extract is absent.
std::string pgn_extract_output(const std::string& path, const std::string& options, std::string* report);

// Checks (gtest expectations) that pgn-extract reads the whole file as
// `games` legal games. The caller skips it when pgn-extract is absent.
void expect_pgn_extract_reads(const std::string& path, size_t games);
