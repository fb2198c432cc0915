/*
 * Looks up the current position in a file of human-game positions sorted by its first key word,
 * picks a root move from the matching records by a randomly scaled weight for each Book Mode,
 * marks book moves among the root moves, and writes learned weights back into the file. A binary
 * search reads single records into the shared buffer, then refills the buffer with a window around
 * the hit. Choosing, flagging and learning then walk that buffer from the first matching record up
 * to human_book_buffer_end. Every lookup overwrites the buffer, so a record pointer it hands out
 * lasts only until the next read.
 */
#include "companion/human_book.h"

#include <new>

#include "book/book_learning.h"
#include "config/settings.h"
#include "game/game_history.h"
#include "game/repetition.h"
#include "platform/print.h"
#include "position/make.h"
#include "position/position.h"
#include "search/root.h"
#include "search/search_moves.h"
#include "search/services.h"
#include "search/random.h"

HumanBookHeader human_book_header;
HumanBookRecord* human_book_buffer = nullptr;
HumanBookRecord* human_book_buffer_end = nullptr;

namespace {

// The open book; human_book_header describes it, and close_human_book clears both together.
PositionedFile book_file;

// Half the read window lies before the record the search found.
constexpr int64_t WINDOW_LEAD = HUMAN_BOOK_BUFFER_RECORDS / 2;

// Book Mode values.
constexpr int MODE_WILD = 1;
constexpr int MODE_SURPRISE = 2;
constexpr int MODE_DYNAMIC = 3;
constexpr int MODE_TOURNAMENT = 4;

// Book Mode sits in bits 5 to 7: options 0x83 give 0x80 >> 5 = 4, Tournament.
int book_mode(uint32_t options) { return int((options & BO_BOOK_MODE) >> BO_BOOK_MODE_SHIFT); }

// The root move with the record's from/to squares, or null.
RootMove* root_move_of(const HumanBookRecord& record) {
    // Compares only the bits HUMAN_BOOK_MOVE_MASK keeps of each root move's line[1]; the first
    // match wins.
    for (int i = 0; i < root_move_count; ++i)
        if ((root_moves[i].line[1] & HUMAN_BOOK_MOVE_MASK) == human_book_move_squares(record)) return &root_moves[i];
    return nullptr;
}

void raise_last_book_ply() {
    // last_book_ply only grows; choose_human_book_move leaves the book once the game is more than
    // 8 plies past it.
    if (game_ply > last_book_ply) last_book_ply = game_ply;
}

// Weight of one book record by Book Mode; 0 never chosen.
int64_t weigh_record(const HumanBookRecord& record, int mode) {
    const bool learning = (engine_flags & EF_BOOK_LEARNING) != 0;
    const int play_class = human_book_play_class(record);
    // Without learning the base is the play class times 4, so class 3 gives 12 and class 2 gives
    // 8; with book learning on, the stored learned weight replaces it.
    int64_t g = learning ? learned_weight(record) : int64_t(play_class) * 4;
    switch (mode) {
        case MODE_TOURNAMENT: {
            // Tournament needs a base of 12: class 3 without learning gives h = 12*12+1 = 145 and
            // g = 148480; a learned weight of 13 gives power 1<<3 = 8, h = 8 + 8*1/4 = 10 and g =
            // 10240, doubled if flagged, then shifted right by 0, 2, 4 or 6 by the counter.
            if (g < 12) return 0;
            int64_t h;
            if (learning) {
                const int64_t power = int64_t(1) << (g >> 2);
                h = power + power * (g & 3) / 4;
            } else {
                h = g * g + 1;
            }
            g = h * 1024;
            if (learning) {
                if (learning_flagged(record)) g = h * 2048;
                static constexpr int COUNTER_SHIFTS[4] = {0, 2, 4, 6};
                g >>= COUNTER_SHIFTS[learning_counter(record)];
            }
            // The random factor of 1 to 64 lets a higher base win more often, but not every time.
            return g * ((next_random() & 63) + 1);
        }
        case MODE_DYNAMIC:
            if (g < 8) return 0;
            return g * ((next_random() & 63) + 1);
        case MODE_SURPRISE:
            if (g < 4) return 0;
            // Without learning, class 1 becomes 4 + 22 = 26 and class 2 becomes 8 + 20 = 28, both
            // above class 3's 12.
            if (play_class == 1) g += 22;
            if (play_class == 2) g += 20;
            return g * ((next_random() & 255) + 1);
        case MODE_WILD: {
            const uint32_t x1 = next_random();
            const uint32_t x2 = next_random();
            // Wild has no threshold: it adds 0 to 15 to the base and multiplies by 1 to 128, so
            // nearly any record can win.
            return (g + (x1 & 15)) * ((x2 & 127) + 1);
        }
        default:
            // Mode 0 weighs every record 0, so no book move is returned.
            return 0;
    }
}

// Learning writes only into a book that was loaded and found valid.
bool human_book_learnable() { return (book_options & BO_HUMAN_BOOK) != 0; }

uint32_t learn_game_move(uint32_t key_word1, uint32_t key_word2, uint32_t flags, int move) {
    return learn_human_book_move(key_word1, key_word2, flags, Move(move));
}

}  // namespace

// The learnable check gates on BO_HUMAN_BOOK, which load_human_book sets only after the header has
// been read.
void install_human_book_learning() { book_learner = {human_book_learnable, learn_game_move}; }

bool human_book_usable(uint32_t options) {
    // All three are needed: a nonzero Book Mode, the own-book bit and a loaded book.
    return (options & BO_BOOK_MODE) && (options & BO_OWN_BOOK) && (options & BO_HUMAN_BOOK);
}

int alloc_human_book_buffer() {
    // The buffer is allocated once and kept. Each call empties it by resetting the end pointer and
    // installs the root chooser. The call returns 0 only when allocation fails.
    if (!human_book_buffer) {
        human_book_buffer = new (std::nothrow) HumanBookRecord[HUMAN_BOOK_BUFFER_RECORDS]();
        if (!human_book_buffer) return 0;
    }
    human_book_buffer_end = human_book_buffer;
    search_services.choose_book_move = choose_human_book_move;
    return 1;
}

void free_human_book_buffer() {
    delete[] human_book_buffer;
    // Both pointers are nulled so that a later alloc allocates afresh and reads return 0.
    human_book_buffer = human_book_buffer_end = nullptr;
}

void close_human_book() {
    close_positioned_file(&book_file);
    human_book_header = HumanBookHeader{};
}

int load_human_book(const char* file_name) {
    close_human_book();
    // Cleared first, so a failed load leaves no book marked usable, even one loaded before.
    book_options &= ~BO_HUMAN_BOOK;
    search_book_options &= ~BO_HUMAN_BOOK;
    // Opened for update so learning can write; a file that opens only for reading is still used as
    // a book.
    if (!open_positioned_file_for_update(file_name, &book_file) && !open_positioned_file(file_name, &book_file))
        return 0;
    if (!read_human_book_header(book_file, &human_book_header)) {
        // A foreign or damaged file must not stay open: learning would
        // write into it.
        close_human_book();
        return 0;
    }
    uci_print("Book version=%lu positions=%lu variations=%lu games=%lu\n", (unsigned long)human_book_header.version,
              (unsigned long)human_book_header.positions, (unsigned long)human_book_header.variations,
              (unsigned long)human_book_header.games);
    // The per-search copy gets the bits too, so the next search sees the book.
    book_options |= BO_HUMAN_BOOK | BO_OWN_BOOK;
    search_book_options |= BO_HUMAN_BOOK | BO_OWN_BOOK;
    return 1;
}

uint32_t read_human_book_buffer(uint64_t first, uint32_t count) {
    if (!human_book_buffer) return 0;
    // The end pointer follows what was actually read, so a short read shortens the run the callers
    // walk. The result is 0 with no buffer or no open file.
    if (count > HUMAN_BOOK_BUFFER_RECORDS) count = HUMAN_BOOK_BUFFER_RECORDS;
    const uint32_t got =
        book_file.is_open() ? read_human_book_records(book_file, human_book_header, first, count, human_book_buffer) : 0;
    human_book_buffer_end = human_book_buffer + got;
    return got;
}

int find_human_book_record(uint32_t key_word1, int64_t* index, HumanBookRecord** record) {
    // Signed 64-bit bounds: hi = mid - 1 may go below zero, and a book may
    // hold any 32-bit record count.
    int64_t lo = 0;
    // An empty book gives hi = -1; the loop never runs and the lookup misses with index 0.
    int64_t hi = int64_t(human_book_header.positions) - 1;
    while (lo <= hi) {
        const int64_t mid = lo + (hi - lo) / 2;
        // A file shorter than its header says: what is missing is not found.
        if (read_human_book_buffer(uint64_t(mid), 1) == 0) break;
        const uint32_t found = human_book_buffer[0].key_word1;
        if (found == key_word1) {
            // With a lead of L, a hit at record 10 where 10 <= L reads from 0 with at = 10; a hit
            // at 1000 reads from 1000 - L with at = L. The backing-up below finds the first equal
            // key only within this window.
            const int64_t start = mid > WINDOW_LEAD ? mid - WINDOW_LEAD : 0;
            const uint32_t got = read_human_book_buffer(uint64_t(start), HUMAN_BOOK_BUFFER_RECORDS);
            int64_t at = mid - start;
            // A read too short to reach the hit counts as a miss.
            if (at >= int64_t(got)) break;
            while (at > 0 && human_book_buffer[at - 1].key_word1 == key_word1) --at;
            *index = start + at;
            *record = &human_book_buffer[at];
            return 1;
        }
        if (key_word1 < found)
            hi = mid - 1;
        else
            lo = mid + 1;
    }
    *index = lo;
    *record = nullptr;
    // On a miss, index holds lo, the place where the key would sort, and record is null.
    return 0;
}

// The first word, built from the low key and side to move, is the file's sort key; the second is
// the high key, compared record by record.
uint32_t position_key_word1() { return human_book_key_word1(main_position.key_lo, main_position.side); }
uint32_t position_key_word2() { return main_position.key_hi; }

Move choose_human_book_move(uint32_t options, int side) {
    (void)side;
    const int shown = multi_pv < root_move_count ? multi_pv : root_move_count;
    // The shown root moves' scores are reset before any early return.
    for (int i = 0; i < shown; ++i) root_moves[i].score = -256;
    if (!human_book_usable(options)) return NO_MOVE;
    // A last hit at ply 10 still allows ply 18 but not ply 19; -1 means the book has had no hit
    // yet.
    if (last_book_ply != -1 && game_ply > last_book_ply + 8) return NO_MOVE;

    const uint32_t key1 = position_key_word1();
    const uint32_t key2 = position_key_word2();
    int64_t index;
    HumanBookRecord* record;
    if (!find_human_book_record(key1, &index, &record)) return NO_MOVE;
    // Recorded on every key hit, even when no move is chosen afterwards.
    raise_last_book_ply();

    Position* pos = &main_position;
    const int mode = book_mode(options);
    RootMove* best = nullptr;
    int64_t best_weight = 0;
    for (; record < human_book_buffer_end && record->key_word1 == key1; ++record) {
        // A different second word is skipped while the walk goes on through the whole first-word
        // run.
        if (record->key_word2 != key2) continue;
        RootMove* rm = root_move_of(*record);
        if (!rm) continue;
        const Move move = rm->line[1] & MOVE_IDENTITY_MASK;
        make_move(pos, move);
        // Playing the move and taking it back rejects moves that leave the own king attacked or
        // repeat a position; a checking move gets MOVE_GIVES_CHECK in its root line.
        const bool usable = !mover_king_attacked(pos) && count_repetitions(pos) == 0;
        if (usable && (current_ply_record(pos)->flags & PLY_IN_CHECK)) rm->line[1] |= MOVE_GIVES_CHECK;
        unmake_move(pos);
        if (!usable) continue;
        const int64_t weight = weigh_record(*record, mode);
        // Strict comparison: on equal weights the earlier record stays.
        if (!best || weight > best_weight) {
            best = rm;
            best_weight = weight;
        }
    }
    // There is no book move with MultiPV above 1 or a best weight of 0, for instance in Tournament
    // mode with only class-2 records and no learning.
    if (!best || multi_pv != 1 || best_weight <= 0) return NO_MOVE;
    return best->line[1];
}

void flag_human_book_moves(int side, uint32_t options) {
    (void)side;
    if (!human_book_usable(options)) return;
    const uint32_t key1 = position_key_word1();
    const uint32_t key2 = position_key_word2();
    int64_t index;
    HumanBookRecord* record;
    if (!find_human_book_record(key1, &index, &record)) return;
    raise_last_book_ply();
    for (; record < human_book_buffer_end && record->key_word1 == key1 && record->key_word2 == key2; ++record) {
        RootMove* rm = root_move_of(*record);
        if (!rm) continue;
        // Each book move gets depth 63, score 0 and RM_BOOK, with its play class plus 1 in second.
        rm->depth = 63;
        rm->score = 0;
        rm->second = human_book_play_class(*record) + 1;
        rm->flags = RM_BOOK;
    }
}

uint32_t learn_human_book_move(uint32_t key_word1, uint32_t key_word2, uint32_t flags, Move move) {
    // Only a valid book is ever written.
    if (!(book_options & BO_HUMAN_BOOK)) return flags;
    // From the read of the records to the write of the changed one: two
    // programs learning into one book never undo each other's record.
    const PositionedFileLock lock(book_file);
    int64_t index;
    HumanBookRecord* record;
    if (!find_human_book_record(key_word1, &index, &record)) return flags;

    HumanBookRecord* played = nullptr;
    int64_t played_index = 0;
    int highest = 0;
    bool settled = true;
    bool flagged = true;
    // The played record is the first one with the move's squares. For the others this loop tracks
    // the highest weight. settled turns false if any of them has a learning byte whose low 7 bits
    // lie in 12..31. flagged turns false if any has weight 12 or more without the flag.
    for (HumanBookRecord* r = record; r < human_book_buffer_end && r->key_word1 == key_word1; ++r) {
        if (r->key_word2 != key_word2) continue;
        if (human_book_move_squares(*r) == (move & HUMAN_BOOK_MOVE_MASK)) {
            if (!played) {
                played = r;
                played_index = index + (r - record);
            }
            continue;
        }
        const int weight = learned_weight(*r);
        if (weight > highest) highest = weight;
        const int low7 = r->learning & 0x7F;
        if (low7 >= 12 && low7 <= 31) settled = false;
        if (weight >= 12 && !learning_flagged(*r)) flagged = false;
    }
    if (!played) return flags;

    // A low byte of 64 is neutral: 60 with a stored weight of 20 gives e = -4 and f = 16, and f is
    // clamped to 12..31.
    const int e = int(flags & 0xFF) - 64;
    int f = learned_weight(*played) + e;
    f = f < 12 ? 12 : f > 31 ? 31 : f;

    // With e < 0 the low byte steps up by 1, or 2 when f is below highest, never past 64 (61
    // becomes 62, then 63); with e > 0 it steps down the same way, never below 64.
    if (e < 0 && highest > 11 && !(settled && (flags & 0x4000))) {
        flags += 1;
        if (f < highest && (flags & 0xFF) < 63) flags += 1;
    }
    if (e > 0 && highest > 11 && !(flagged && (flags & 0x8000))) {
        flags -= 1;
        if ((flags & 0xFF) > 65 && f < highest) flags -= 1;
    }
    // Nothing is written when the weight is unchanged and none of bits 0xE000 is set.
    if (f == learned_weight(*played) && !(flags & 0xE000)) return flags;

    // The stored byte's top three bits are kept and the new weight goes in the low five, since f
    // is at most 31.
    uint8_t byte = uint8_t((played->learning & 0xE0) | f);
    if (flags & 0x8000) byte |= LEARNING_FLAG;
    if (flags & 0x4000) {
        if (!settled) flags &= ~0x4000u;
        const int counter = (byte & LEARNING_COUNTER_MASK) >> LEARNING_COUNTER_SHIFT;
        // The counter stops at 3; 0x4000 is dropped from the returned flags while another record
        // is unsettled.
        if (counter != 3) byte = uint8_t((byte & ~LEARNING_COUNTER_MASK) | (counter + 1) << LEARNING_COUNTER_SHIFT);
    }
    if (byte != played->learning) {
        // The buffer holds the record as stored (statistics still
        // enciphered): only the learning byte changes in the file.
        played->learning = byte;
        // played_index is the hit's file index plus the record's offset from it in the buffer.
        write_human_book_record(book_file, uint64_t(played_index), *played);
    }
    return flags;
}
