#include "platform/signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>

namespace {

constexpr int END_SIGNALS[] = {SIGTERM, SIGHUP};

// Written by the handler, on whatever thread the signal was delivered to:
// only a lock-free atomic may be touched there.
std::atomic<int> requested_signal{0};
static_assert(std::atomic<int>::is_always_lock_free);

// The self-pipe: the handler writes a byte, the input reader and a blocked
// output poll the read end beside their own descriptor. A thread blocked on
// another thread than the one the signal interrupted wakes all the same.
// Both ends never block: a full pipe already wakes the waiters, so a byte
// the handler can't write is no loss. The byte is never read: the end stays
// requested for every later wait.
int wake_pipe[2] = {-1, -1};

void set_action(int signal, void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    for (int end_signal : END_SIGNALS) sigaddset(&action.sa_mask, end_signal);
    // Interrupted reads, writes and lock waits go on by themselves: the
    // request is taken up where the program looks for it (the input, a
    // blocked output), and the deadline ends whatever else still blocks.
    action.sa_flags = SA_RESTART;
    sigaction(signal, &action, nullptr);
}

// Ends the process by `signal`'s default action at once, on this thread
// (which may be inside a handler that blocks it). Only calls that are safe
// in a signal handler.
[[noreturn]] void end_now(int signal) {
    set_action(signal, SIG_DFL);
    sigset_t unblocked;
    sigemptyset(&unblocked);
    sigaddset(&unblocked, signal);
    pthread_sigmask(SIG_UNBLOCK, &unblocked, nullptr);
    raise(signal);
    // Not reached while the default action ends the process; the shell's
    // code for a death by this signal in case it did not.
    _exit(128 + signal);
}

// The deadline of an orderly end: whatever still blocks it (a file lock
// another program holds, a terminal that stopped the output) is cut short.
extern "C" void end_at_deadline(int) { end_now(requested_signal.load()); }

extern "C" void note_end_request(int signal) {
    const int saved_errno = errno;
    int none = 0;
    // A second request means the sender will not wait for the orderly end.
    if (!requested_signal.compare_exchange_strong(none, signal)) end_now(signal);
    set_action(SIGALRM, end_at_deadline);
    alarm(END_DEADLINE_SECONDS);
    const char byte = 1;
    [[maybe_unused]] ssize_t written = write(wake_pipe[1], &byte, 1);
    errno = saved_errno;
}

}  // namespace

void install_signal_handling() {
    set_action(SIGPIPE, SIG_IGN);
    if (wake_pipe[0] < 0 && pipe2(wake_pipe, O_CLOEXEC | O_NONBLOCK) != 0) wake_pipe[0] = wake_pipe[1] = -1;
    for (int signal : END_SIGNALS) {
        // A signal the parent set to be ignored stays ignored: an engine
        // started under nohup must outlive its terminal.
        struct sigaction inherited {};
        if (sigaction(signal, nullptr, &inherited) == 0 && inherited.sa_handler == SIG_IGN) continue;
        set_action(signal, note_end_request);
    }
}

int end_request_signal() { return requested_signal.load(); }

int end_request_descriptor() { return wake_pipe[0]; }

void end_by_signal(int signal) {
    std::fflush(nullptr);
    end_now(signal);
}
