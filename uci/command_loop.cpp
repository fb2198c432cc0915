#include "uci/command_loop.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "book/pgn.h"
#include "config/build_config.h"
#include "platform/fatal_error.h"
#include "platform/print.h"
#include "platform/signals.h"
#include "search/driver.h"
#include "search/threads.h"
#include "uci/dispatch.h"

int redispatch_pending = 0;
char command_line[MAX_INPUT_LINE + 1];

void setup_stdio() {
    // From here on a running search reads its input through these.
    search_services.has_pending_input = has_pending_input;
    search_services.process_input = process_input;
    if (isatty(STDIN_FILENO)) {
        input_mode = '1';
        return;
    }
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    input_mode = '2';
}

int has_pending_input() { return input_line_ready(); }

namespace {

// The errno of the read that found the input gone (0 at a plain end), once
// it has been found gone.
int lost_input_error = -1;

// Loss of input is the end of the run, but not of its work: no command
// can come any more, so the line is taken as "quit", which stops a running
// search (it answers, but no interface will play its move, so the game does
// not get it) and ends the game (book learning, the saved game); the
// shutdown then saves the learning file. The loss itself is recorded after
// that, by end_of_run. A signal that asks for the end reaches here the same
// way, as the end of input.
void take_lost_input_as_quit(int error) {
    lost_input_error = error;
    std::strcpy(command_line, "quit");
}

}  // namespace

int end_of_run() {
    // A requested end is no loss, even when the input closed at the same
    // moment: nothing is recorded, and the parent sees the signal it sent.
    if (const int signal = end_request_signal()) end_by_signal(signal);
    if (lost_input_error < 0) return 0;
    char line[64];
    std::snprintf(line, sizeof(line), "FATAL ERROR: stdin pipe gone errno=%d\n", lost_input_error);
    // Beside the other fatal failures, and beside the saved games in the
    // working directory, where the interface's user looks for them.
    log_fatal_text(line);
    record_fatal_text_beside_games(line);
    return LOST_INPUT_EXIT_CODE;
}

void process_input() {
    for (;;) {
        bool have_line = true;
        if (redispatch_pending) {
            redispatch_pending = 0;
        } else {
            size_t length = 0;
            InputStatus status = input_read_line(command_line, &length);
            if (status == InputStatus::END) take_lost_input_as_quit(input_error());
            if (status == InputStatus::TOO_LONG) {
                command_line[0] = '\0';
                have_line = false;
                uci_print("info string input line longer than %zu bytes ignored\n", MAX_INPUT_LINE);
            }
        }
        if (have_line) {
            if (std::strcmp(command_line, "stop") == 0) {
                stop_running_search();
            } else if (dispatch_command(command_line) == 2) {
                stop_running_search();
                redispatch_pending = 1;
            }
        }
        if (stop_reason != 0 || quit_word || !has_pending_input()) return;
    }
}

void run_command_loop() {
    setup_stdio();
    while (!quit_word) {
        search_mode = SEARCH_MODE_IDLE;
        process_input();
    }
}
