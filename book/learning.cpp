#include "book/learning.h"

#include <cstring>
#include <unordered_map>
#include <vector>

#include "book/data_paths.h"
#include "config/build_config.h"
#include "config/settings.h"
#include "platform/files.h"
#include "platform/little_endian.h"
#include "platform/print.h"
#include "position/position.h"
#include "search/tt.h"

LearningCounts learning_counts{};
int learn_record_count = 0;

namespace {

// Learning needs a table large enough to keep the learned entries apart.
constexpr int LEARNING_MIN_TT_KB = 1024;

LearnRecord learn_records[LEARN_RECORD_CAPACITY];

// The companion build keeps no learning file: it is neither read nor written,
// whatever the option says.
bool learning_table_ready() { return !COMPANION_BUILD && tt_allocated() && tt_share_kb >= LEARNING_MIN_TT_KB; }

LearnRecord decode_record(const uint8_t* b) {
    return LearnRecord{get_u32(b), get_u32(b + 4), get_u16(b + 8), int16_t(get_u16(b + 10)), get_u16(b + 12),
                       get_u16(b + 14)};
}

void encode_record(const LearnRecord& r, uint8_t* b) {
    put_u32(b, r.key_lo);
    put_u32(b + 4, r.key_hi);
    put_u16(b + 8, r.move);
    put_u16(b + 10, uint16_t(r.score));
    put_u16(b + 12, r.counter);
    put_u16(b + 14, r.flags);
}

// The largest learning file worth reading: the magic and a full set of
// records.
constexpr size_t LEARNING_FILE_MAX_BYTES = 4 + size_t(LEARN_RECORD_CAPACITY) * LEARN_RECORD_BYTES;

// Takes a learning file's records into learn_records: their number, or -1
// when the bytes are not a learning file.
int parse_learning_file(const std::string& bytes) {
    if (bytes.size() < 4 || get_u32(reinterpret_cast<const uint8_t*>(bytes.data())) != LEARNING_FILE_MAGIC) return -1;
    int count = 0;
    for (size_t at = 4; count < LEARN_RECORD_CAPACITY && at + LEARN_RECORD_BYTES <= bytes.size(); at += LEARN_RECORD_BYTES)
        learn_records[count++] = decode_record(reinterpret_cast<const uint8_t*>(bytes.data()) + at);
    return count;
}

// What the interface is told about the learning file, each once in the
// process: a text kept until the interface has asked for UCI.
bool interface_listens = false;
std::string waiting_notices;
bool read_only_told = false;
bool save_failure_told = false;

void tell_once(bool* told, const std::string& text) {
    if (*told) return;
    *told = true;
    if (interface_listens)
        uci_print("%s", text.c_str());
    else
        waiting_notices += text;
}

// A file this process may not write is the user's to keep as it is: read
// and used, never replaced.
void tell_read_only() {
    tell_once(&read_only_told, "info string learning file " + learning_file_path() +
                                   " is read-only: its positions are used, this run's are not saved\n");
}

void tell_save_failure(int error) {
    tell_once(&save_failure_told, "info string learning file " + learning_file_path() + " not saved (" +
                                      std::strerror(error) + "): the file is left as it was\n");
}

int record_side(const LearnRecord& r) { return (r.flags & LEARN_SIDE_BIT) ? 1 : 0; }
int record_depth(uint32_t flags) { return int((flags >> 8) & 0x3F); }

// The records of this save by position and side to move.
struct RecordIndex {
    std::unordered_map<uint64_t, int> by_key[2];

    static uint64_t key(uint32_t lo, uint32_t hi) { return uint64_t(hi) << 32 | lo; }
    int find(int side, uint32_t lo, uint32_t hi) const {
        auto it = by_key[side].find(key(lo, hi));
        return it == by_key[side].end() ? -1 : it->second;
    }
    void add(int i) { by_key[record_side(learn_records[i])][key(learn_records[i].key_lo, learn_records[i].key_hi)] = i; }
    void remove(int i) {
        by_key[record_side(learn_records[i])].erase(key(learn_records[i].key_lo, learn_records[i].key_hi));
    }
};

// Copies a learned entry into a record; a record that stays keeps (and
// ages) its counter.
void update_learning_record(const TtEntry& e, uint32_t move_word, LearnRecord* r, int side, bool is_new,
                            uint32_t key_lo, uint32_t key_hi) {
    if (is_new || record_depth(e.w2) >= record_depth(r->flags)) {
        r->flags = uint16_t((e.w2 & 0xFFFF & ~uint32_t(LEARN_SIDE_BIT)) | uint32_t(side) << 14);
        r->move = uint16_t(move_word & 0xFFF);
        r->score = int16_t(int(e.w2 >> 16) - TT_SCORE_BIAS);
        r->key_lo = key_lo;
        r->key_hi = key_hi;
        if (is_new) {
            r->counter = uint16_t(e.w3 >> 16);
            ++learning_counts.added;
            return;
        }
        ++learning_counts.updated;
    }
    if (e.w2 & TT_REFRESHED) {
        int counter = r->counter + LEARN_COUNTER_STEP;
        r->counter = uint16_t(counter > LEARN_COUNTER_MAX ? LEARN_COUNTER_MAX : counter);
        ++learning_counts.refreshed;
    } else if (r->counter > 0) {
        --r->counter;
    }
}

// Finds or adds the record of one learned entry. With the records full, an
// entry met again in this run takes the place of the record with the
// smallest counter; others are dropped.
void find_learning_record(int side, const TtEntry& e, uint32_t index, RecordIndex* records) {
    const uint32_t key_lo = tt_learned_key_lo<TT_LAYOUT>(e);
    const uint32_t key_hi = tt_learned_key_hi<TT_LAYOUT>(e, index);
    const uint32_t move_word = tt_entry_move_word<TT_LAYOUT>(e);
    const int found = records->find(side, key_lo, key_hi);
    if (found >= 0) {
        update_learning_record(e, move_word, &learn_records[found], side, false, key_lo, key_hi);
        return;
    }
    int slot = learn_record_count;
    if (learn_record_count == LEARN_RECORD_CAPACITY) {
        if (!(e.w2 & TT_REFRESHED)) return;
        slot = 0;
        for (int i = 1; i < learn_record_count; ++i)
            if (learn_records[i].counter < learn_records[slot].counter) slot = i;
        records->remove(slot);
    } else {
        ++learn_record_count;
    }
    update_learning_record(e, move_word, &learn_records[slot], side, true, key_lo, key_hi);
    records->add(slot);
}

void collect_learned_entries(RecordIndex* records) {
    for (int side = 0; side < 2; ++side)
        for (uint32_t index = 0; index < tt_size.entries; ++index) {
            const TtEntry e = tt_read_entry(side, index);
            if (e.w2 & TT_LEARNED) find_learning_record(side, e, index, records);
        }
}

std::string learning_file_bytes() {
    std::string bytes(4 + size_t(learn_record_count) * LEARN_RECORD_BYTES, '\0');
    auto* out = reinterpret_cast<uint8_t*>(bytes.data());
    put_u32(out, LEARNING_FILE_MAGIC);
    for (int i = 0; i < learn_record_count; ++i) encode_record(learn_records[i], out + 4 + i * LEARN_RECORD_BYTES);
    return bytes;
}

}  // namespace

std::string learning_file_path() { return data_paths.data + LEARNING_FILE_NAME; }

int load_position_learning() {
    if (!learning_table_ready()) return 0;
    const std::string path = learning_file_path();
    std::string bytes;
    const int count = read_regular_file(path, LEARNING_FILE_MAX_BYTES, &bytes) ? parse_learning_file(bytes) : -1;
    if (file_exists_read_only(path)) tell_read_only();
    learn_record_count = count > 0 ? count : 0;
    if (count > 0) {
        // The table is keyed by the position: each record is inserted as the
        // main position with the record's key and side to move.
        Position* pos = &main_position;
        const uint32_t key_lo = pos->key_lo, key_hi = pos->key_hi;
        const int side = pos->side;
        for (int i = 0; i < count; ++i) {
            LearnRecord& r = learn_records[i];
            pos->key_lo = r.key_lo;
            pos->key_hi = r.key_hi;
            pos->side = record_side(r);
            r.flags &= uint16_t(~(0xFu | LEARN_SIDE_BIT | LEARN_REFRESHED_BIT));
            tt_insert(pos, r.flags & 0xF0u, r.score, record_depth(r.flags), 1, Move(r.move & 0xFFF), r.counter);
        }
        pos->key_lo = key_lo;
        pos->key_hi = key_hi;
        pos->side = side;
    }
    learned_entries_changed = 0;
    return 1;
}

int save_position_learning() {
    if (!learning_table_ready()) return 0;
    // The records of the file as it is when this save's turn comes: with
    // the file locked from this read to the rename of the merged file, a
    // save of another engine sharing the folder comes wholly before or after
    // this one, and each run's records are kept.
    int error = 0;
    const FileUpdate update = update_file(
        learning_file_path(), LEARNING_FILE_MAX_BYTES,
        [](const std::string* old_content, std::string* new_content) {
            learning_counts = {};
            const int count = old_content ? parse_learning_file(*old_content) : -1;
            learn_record_count = count > 0 ? count : 0;
            RecordIndex records;
            for (int i = 0; i < learn_record_count; ++i) records.add(i);
            collect_learned_entries(&records);
            if (learn_record_count == 0) return false;
            *new_content = learning_file_bytes();
            return true;
        },
        &error);
    if (update == FileUpdate::NOT_WRITABLE) tell_read_only();
    if (update == FileUpdate::FAILED) tell_save_failure(error);
    learned_entries_changed = 0;
    return 1;
}

void learning_notices_to_interface() {
    interface_listens = true;
    if (!waiting_notices.empty()) uci_print("%s", waiting_notices.c_str());
    waiting_notices.clear();
}

void reload_position_learning() {
    if (engine_flags & EF_POSITION_LEARNING) load_position_learning();
}

void save_position_learning_at_exit() {
    if ((engine_flags & EF_POSITION_LEARNING) && learned_entries_changed) save_position_learning();
}
