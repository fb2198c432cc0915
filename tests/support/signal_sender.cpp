/*
 * The signal is blocked before the thread starts so the new thread inherits the mask; only the new
 * thread unblocks it before sending.
 */
#include "signal_sender.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

std::thread send_signal_from_another_thread(int signal, std::chrono::milliseconds delay) {
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    pthread_sigmask(SIG_BLOCK, &only, nullptr);
    return std::thread([signal, delay, only] {
        pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
        std::this_thread::sleep_for(delay);
        kill(getpid(), signal);
    });
}
