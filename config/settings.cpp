/*
 * Holds the settings with their defaults and resets the search settings and "go" limits to those
 * defaults; set_active_threads keeps the thread count between 1 and threads_max.
 */
#include "config/settings.h"

uint32_t engine_flags = ENGINE_FLAGS_DEFAULT;
uint32_t search_flags = ENGINE_FLAGS_DEFAULT;
uint32_t book_options = BOOK_OPTIONS_INITIAL;
uint32_t search_book_options = BOOK_OPTIONS_INITIAL;

int go_depth_limit = DEFAULT_MAX_DEPTH;
int iteration_depth_limit = DEFAULT_MAX_DEPTH;
uint64_t go_node_limit = NO_NODE_LIMIT;
int go_mate_moves = NO_MATE_LIMIT;
uint32_t time_cap_ms = DEFAULT_TIME_CAP_MS;

int threads_max = 1;
int threads_in_use = 1;
int idle_percent = 0;
int draw_value = 0;
int node_rate_limit = 0;
int tablebase_level = 4;
int selectivity_scale = 256;
int multi_pv = 1;
bool uci_chess960 = false;

int nalimov_cache_bytes = 0x2000000;
char nalimov_path[NALIMOV_PATH_CAPACITY] = "";

void reset_search_settings() {
    // The mask clears only bits 0x300 and 0x100000 (playing style, limit strength); then every
    // default bit is set, and other bits keep their values.
    search_flags = (search_flags & 0xFFEFFCFFu) | ENGINE_FLAGS_DEFAULT;
    idle_percent = 0;
    draw_value = 0;
    node_rate_limit = 0;
    selectivity_scale = 256;
    tablebase_level = 4;
    set_active_threads(threads_max);
}

void reset_go_limits() {
    time_cap_ms = DEFAULT_TIME_CAP_MS;
    go_depth_limit = iteration_depth_limit = DEFAULT_MAX_DEPTH;
    go_node_limit = NO_NODE_LIMIT;
    go_mate_moves = NO_MATE_LIMIT;
}

int set_active_threads(int n) {
    // The thread maximum is already at most MAX_THREADS.
    threads_in_use = n < 1 ? 1 : n > threads_max ? threads_max : n;
    return threads_in_use;
}
