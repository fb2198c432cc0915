/*
 * Splits an auto-save text into its games and runs pgn-extract over a saved file through the
 * shell. Its output and its report go to two files beside the saved file, and both are read back
 * after the run. The check looks in that report for the matched-game count and for any move error.
 */
#include "saved_pgn.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "temp_dir.h"

std::vector<std::string> split_saved_games(const std::string& text) {
    std::vector<std::string> games;
    for (size_t at = text.find("[Event "); at != std::string::npos;) {
        // Searching from at + 1 skips the tag just found, so each game runs up to the next tag or
        // to the end of the text; any text before the first tag is dropped.
        const size_t next = text.find("[Event ", at + 1);
        games.push_back(text.substr(at, next == std::string::npos ? std::string::npos : next - at));
        at = next;
    }
    return games;
}

std::string pgn_extract_output(const std::string& path, const std::string& options, std::string* report) {
    const std::string output_file = path + ".pgn-extract.pgn";
    const std::string report_file = path + ".pgn-extract.txt";
    // Standard output goes to the .pgn file and standard error, where the report is written, goes
    // to the .txt file.
    const std::string command = std::string(PGN_EXTRACT_PATH) + " " + options + " '" + path + "' > '" + output_file +
                                "' 2> '" + report_file + "'";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    *report = read_file(report_file);
    return read_file(output_file);
}

void expect_pgn_extract_reads(const std::string& path, size_t games) {
    std::string log;
    pgn_extract_output(path, "", &log);
    // For games 1 the line looked for is "1 game matched out of 1."; for 3 it is "3 games matched
    // out of 3.".
    const std::string count = std::to_string(games) + (games == 1 ? " game" : " games");
    EXPECT_NE(log.find(count + " matched out of " + std::to_string(games) + "."), std::string::npos) << log;
    EXPECT_EQ(log.find("Failed to make move"), std::string::npos) << log;
    EXPECT_EQ(log.find("Illegal"), std::string::npos) << log;
}
