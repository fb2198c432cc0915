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

// The self-pipe: the handler writes a byte, the input reader polls the read
// end beside its own descriptor. A reader blocked on another thread than
// the one the signal interrupted wakes all the same. Both ends never block:
// a full pipe already wakes the reader, so a byte the handler can't write
// is no loss.
int wake_pipe[2] = {-1, -1};

extern "C" void note_end_request(int signal) {
    const int saved_errno = errno;
    int none = 0;
    requested_signal.compare_exchange_strong(none, signal);
    const char byte = 1;
    [[maybe_unused]] ssize_t written = write(wake_pipe[1], &byte, 1);
    errno = saved_errno;
}

void set_action(int signal, void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    for (int end_signal : END_SIGNALS) sigaddset(&action.sa_mask, end_signal);
    // Interrupted reads, writes and lock waits go on by themselves: the
    // request is taken up where the program looks for it, at the input.
    action.sa_flags = SA_RESTART;
    sigaction(signal, &action, nullptr);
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
    for (int end_signal : END_SIGNALS) set_action(end_signal, end_signal == signal ? SIG_DFL : SIG_IGN);
    sigset_t unblocked;
    sigemptyset(&unblocked);
    sigaddset(&unblocked, signal);
    pthread_sigmask(SIG_UNBLOCK, &unblocked, nullptr);
    raise(signal);
    // Not reached while the default action ends the process; the shell's
    // code for a death by this signal in case it did not.
    _exit(128 + signal);
}
