/*
 * Builds the auto-save PGN text of the current game as one string. write_tags adds the header tags
 * and write_settings a brace comment listing the engine's settings. write_autosave_game then walks
 * the shared game records and adds each move's number, algebraic text and time taken, plus a score
 * and depth for records flagged as engine moves. Everything is read from the game history as it
 * stands at the call, including a compacted start.
 */
#include "uci/autosave_game.h"

#include <cstdio>
#include <cstdlib>

#include "book/book.h"
#include "book/pgn.h"
#include "config/build_config.h"
#include "config/settings.h"
#include "eval/tablebase_probe.h"
#include "game/game_history.h"
#include "platform/print.h"
#include "platform/system.h"
#include "search/hash_memory.h"
#include "search/strength.h"
#include "search/time_control.h"
#include "uci/fen.h"
#include "uci/move_text.h"

namespace {

constexpr uint16_t ENGINE_MOVE = 0x10;
constexpr uint16_t MATE_KIND = 0x500;
constexpr uint16_t KIND_MASK = 0xF00;
constexpr size_t LINE_WIDTH = 60;

// Indexed by result & 3, so any result code picks one of these four texts; 0 gives the unfinished
// "*".
const char* const RESULT_TEXTS[] = {"*", "1/2-1/2", "1-0", "0-1"};
const char* const BOOK_MODE_TEXTS[] = {"None", "Wild", "Surprise", "Dynamic", "Tournament"};
const char* const PLAYING_STYLE_TEXTS[] = {"Active", "Aggressive", "Solid", "Active"};

const char* on_off(bool on) { return on ? "on" : "off"; }
bool search_flag(uint32_t bit) { return (search_flags & bit) != 0; }

void write_tags(std::string* pgn, int side, int result) {
    const LocalTime today = local_time();
    append_format(pgn, "[Event \"%s\"]\n", "Q14 Auto Save");
    append_format(pgn, "[Site \"\"]\n");
    append_format(pgn, "[Date \"%04d.%02d.%02d\"]\n", today.year, today.month, today.day);
    append_format(pgn, "[Round \"%d\"]\n", round_counter);
    // Only side 1 makes the engine Black; any other value, -1 included, writes it as White.
    if (side == 1) {
        append_format(pgn, "[White \"Player\"]\n[Black \"%s\"]\n", ENGINE_NAME);
        if (node_rate_limit != 0) append_format(pgn, "[BlackElo \"%d\"]\n", uci_elo);
    } else {
        append_format(pgn, "[White \"%s\"]\n[Black \"Player\"]\n", ENGINE_NAME);
        if (node_rate_limit != 0) append_format(pgn, "[WhiteElo \"%d\"]\n", uci_elo);
    }
    append_format(pgn, "[Result \"%s\"]\n", RESULT_TEXTS[result & 3]);
    // A compacted history no longer holds the game's first moves: the game
    // is saved from the first position it still holds.
    const std::string fen = compacted_plies > 0 ? fen_text(compacted_start) : fen_tag_text;
    if (!fen.empty()) append_format(pgn, "[SetUp \"1\"]\n[FEN \"%s\"]\n", fen.c_str());
}

void write_settings(std::string* pgn) {
    append_format(pgn, "{CT=%d/%s/%d%% Hash=%ldMb, Retain=%s, PosLrn=%s Tbs=%d/%dMb/d=%d draw=%d mpv=%d\n",
                 threads_in_use, on_off(search_flag(EF_BUSY_THREADS)), idle_percent, long(hash_size_kb / 1024),
                 on_off(search_flag(EF_RETAIN_HASH)), on_off(search_flag(EF_POSITION_LEARNING)), tb_max_pieces,
                 nalimov_cache_bytes >> 20, tablebase_level, -draw_value, multi_pv);
    append_format(pgn, "tbs path=<%s>\n", pgn_comment_text(nalimov_path).c_str());
    // A mode above 4 would read past BOOK_MODE_TEXTS, so it is written as "None".
    const int mode = int((book_options & BO_BOOK_MODE) >> BO_BOOK_MODE_SHIFT);
    append_format(pgn, "%s Book=%s/%s Pos=%ld BkLrn=%s %d Elo=%s/%d/%d\n", pgn_comment_text(book_file_name).c_str(),
                 on_off(book_options & BO_OWN_BOOK), BOOK_MODE_TEXTS[mode <= 4 ? mode : 0], book_record_count,
                 on_off(search_flag(EF_BOOK_LEARNING)), 128, on_off(search_flag(EF_LIMIT_STRENGTH)), uci_elo,
                 uci_elo_max);
    append_format(pgn, "L=%s Sel=%ld Os=%s fp=%d comb=%s %s HM=%s swdl=%s}\n", on_off(search_flag(EF_GUI_TIME_LAG)),
                 long((search_flags & EF_SELECTIVITY) >> EF_SELECTIVITY_SHIFT),
                 on_off(search_flag(EF_OPTIMISTIC_SEARCH)), selectivity_scale / 16,
                 on_off(search_flag(EF_COMBINATIONS)),
                 PLAYING_STYLE_TEXTS[(search_flags & EF_PLAYING_STYLE) >> EF_PLAYING_STYLE_SHIFT],
                 on_off(search_flag(EF_HYPER_MODERN)), on_off(search_flag(EF_SWINDLE)));
}

// "{12", "{3:05" or "{1:02:03": the time a move took.
std::string clock_text(int32_t ms) {
    // Whole seconds, truncated: 125999 ms gives 125 s and "{2:05"; zero or negative times give
    // "{0".
    const long seconds = ms > 0 ? long(ms / 1000) : 0;
    char text[32];
    if (seconds < 60)
        std::snprintf(text, sizeof(text), "{%ld", seconds);
    else if (seconds < 3600)
        std::snprintf(text, sizeof(text), "{%ld:%02ld", seconds / 60, seconds % 60);
    else
        std::snprintf(text, sizeof(text), "{%01ld:%02ld:%02ld", seconds / 3600, seconds / 60 % 60, seconds % 60);
    return text;
}

// The move's algebraic text; a mating move ends in '#'.
std::string move_text(const GameRecord& record) {
    // The low five bits of san_depth go in with the SAN flags; the search depth sits from bit 10
    // up.
    std::string text = move_to_san(record.move, (record.san_depth & 0x1F) | SAN_NO_PADDING | SAN_ALGEBRAIC);
    // A mate in either record's kind field swaps a trailing '+' for '#', so "Qh7+" becomes "Qh7#".
    bool mate = (record.result_flags & KIND_MASK) == MATE_KIND || (record.ply_flags & KIND_MASK) == MATE_KIND;
    if (mate) {
        if (!text.empty() && text.back() == '+') text.pop_back();
        text += '#';
    }
    return text;
}

}  // namespace

std::string pgn_score_text(int v, int depth) {
    char text[48];
    // Exactly ±7800 prints "MATE N" with no count; beyond it the count is in moves: v = 8189,
    // three plies off, gives (8193 - 8189) / 2 = 2, "+M2".
    if (v == 7800 || v == -7800) {
        std::snprintf(text, sizeof(text), " MATE N/%d} ", depth);
    } else if (v > 7800 || v < -7800) {
        // A mate p plies away scores 8192 - p for the side that gives it:
        // the same count of moves to it whichever side that is.
        std::snprintf(text, sizeof(text), " %cM%d/%d} ", v > 0 ? '+' : '-', (8193 - std::abs(v)) / 2, depth);
    } else {
        // Scores run 128 to a pawn; k is hundredths and l whole pawns, both truncated toward zero.
        // For v = -200, k = -156 and l = -1, giving " -1.56". For v = -64, l is 0 but the sign is
        // printed by hand, giving " -0.50".
        const int k = v * 100 / 128;
        const int l = v * 100 / 12800;
        if (k < 0)
            std::snprintf(text, sizeof(text), " -%d.%02d/%d} ", -l, l * 100 - k, depth);
        else
            std::snprintf(text, sizeof(text), " %d.%02d/%d} ", l, k - l * 100, depth);
    }
    return text;
}

std::string write_autosave_game(int side, int result) {
    std::string pgn;
    write_tags(&pgn, side, result);
    write_settings(&pgn);

    std::string line;
    bool first = true;
    // Clamped so the index stays inside game_records even after game_ply passes its size.
    const int last = game_ply < GAME_RECORD_COUNT ? game_ply : GAME_RECORD_COUNT - 1;
    // Records 0 and 1 are not written. Numbering uses the absolute ply p, which adds ply_base and
    // the plies dropped by compaction.
    for (int i = 2; i <= last; ++i) {
        const GameRecord& record = game_records[i];
        const PlyClock* clock = get_ply_clock(i);
        const int p = i + ply_base + compacted_plies;
        char number[24] = "";
        // An even p starts a White move, "n."; an odd p gets "n..." only as the first move
        // written, e.g. p = 3 gives "1...".
        if (p % 2 == 0)
            std::snprintf(number, sizeof(number), "%d.", p / 2);
        else if (first)
            std::snprintf(number, sizeof(number), "%d...", p / 2);
        first = false;
        line += number;
        line += move_text(record);
        line += ' ';
        line += clock_text(clock->move_ms);
        if (record.result_flags & ENGINE_MOVE) {
            // Negated when the mover's low bit is set, so every written score is from the one side
            // pgn_score_text expects.
            const int v = (record.mover & 1) ? -record.score : record.score;
            line += pgn_score_text(v, record.san_depth >> 10);
        } else {
            // Other moves only close the comment that clock_text opened.
            line += "} ";
        }
        // A line is flushed only after it passes 60 characters, so no move is split and lines may
        // run longer.
        if (line.size() > LINE_WIDTH) {
            append_format(&pgn, "%s\n", line.c_str());
            line.clear();
        }
    }
    // The last partial line, possibly empty, is followed by the result token that ends the
    // movetext.
    append_format(&pgn, "%s ", line.c_str());
    append_format(&pgn, "%s\n\n", RESULT_TEXTS[result & 3]);
    return pgn;
}
