// The signals the engine answers. SIGPIPE is ignored: a reader that goes
// away shows up as a failed write or the end of input, not as a sudden
// death. SIGTERM (how interfaces, service managers and scripts ask a
// program to end) and SIGHUP (the terminal or session gone) ask for an
// orderly end: the handler only notes the request and wakes the input
// reader, which takes it as the end of input, and a write blocked on an
// output nobody reads (platform/output.h); the program then ends the game as
// "quit" does and at last ends itself by that signal. The orderly end has a
// deadline: whatever still blocks it then, the process ends by the signal.
// A second end signal ends the process at once, by that second signal.
#pragma once

// From the first end request to the end of the process at the latest: ample
// for the orderly end, which takes a moment unless something blocks it.
inline constexpr unsigned END_DEADLINE_SECONDS = 10;

// Installs the handling above; the handlers stay for the whole run. Called
// once at the start, before any work a signal should not cut short. An end
// signal that the parent started the process ignoring stays ignored (nohup).
// SIGALRM is taken for the deadline once an end was requested.
void install_signal_handling();

// The first signal that asked for the end, 0 while none came.
int end_request_signal();

// A descriptor that becomes readable when an end is requested (and stays
// so), to wait on beside the input or output; -1 before
// install_signal_handling.
int end_request_descriptor();

// Ends the process as a program that cleaned up after `signal` does: the
// default action is restored and the signal raised again, so the parent
// sees the process ended by it.
[[noreturn]] void end_by_signal(int signal);
