// Standard input: the command loop between searches, and the non-blocking
// question the search asks while it runs.
#pragma once

#include <cstdint>

#include "platform/input.h"
#include "search/services.h"  // input_mode and quit_word, which the search reads too

extern int redispatch_pending;  // the held line is dispatched again on the next call
extern char command_line[MAX_INPUT_LINE + 1];

void setup_stdio();
// Non-zero when a whole line (or the end of input) is waiting; never blocks.
int has_pending_input();
// Reads and dispatches lines until none is waiting or a stop reason is set.
void process_input();
// Runs until "quit", or until the input is lost or a signal asks for the
// end (platform/signals.h): either ends the game as "quit" does.
void run_command_loop();

// The exit code of a process whose input was lost (a closed pipe).
inline constexpr int LOST_INPUT_EXIT_CODE = -1;
// Called after the shutdown; the process exit code. When a signal asked for
// the end (also one that came after "quit" or the loss of input), ends the
// process by that signal. When the loop ended because the input was lost,
// appends the "FATAL ERROR: stdin pipe gone" line to "debug.txt" and to the
// auto-save file name in the working directory and returns
// LOST_INPUT_EXIT_CODE; after "quit" returns 0.
int end_of_run();
