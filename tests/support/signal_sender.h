// Sends a signal to this process from a thread of its own, for tests of
// waits that must wake though the signal interrupted another thread.
#pragma once

#include <chrono>
#include <thread>

// Blocks `signal` on the calling thread, and so on every thread it starts
// from now on, then starts a thread that unblocks it and sends it to the
// process after `delay`: that thread is the only one it can be delivered to.
std::thread send_signal_from_another_thread(int signal, std::chrono::milliseconds delay);
