#include "platform/output.h"

#include <limits.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <mutex>

#include "platform/signals.h"

namespace {

// Once an end was requested, how long a full output may keep a writer
// waiting before the output is given up: a reader that is only behind
// drains it sooner.
constexpr int ENDING_OUTPUT_WAIT_MS = 1000;

// One writer at a time: the poll's room is then the writer's own, and a text
// written in several pieces is not mixed with another thread's.
std::mutex output_mutex;
bool output_dropped = false;  // under output_mutex

// Waits until a write of up to PIPE_BUF bytes can't block (or would fail at
// once, which the write reports). The descriptor is left blocking, as the
// parent shares its open file. False once an end was requested and the
// output stayed full for the wait above: nobody reads it.
bool wait_until_writable() {
    for (;;) {
        const bool ending = end_request_signal() != 0;
        pollfd requests[2] = {{STDOUT_FILENO, POLLOUT, 0}, {end_request_descriptor(), POLLIN, 0}};
        const int ready = poll(requests, ending ? 1 : 2, ending ? ENDING_OUTPUT_WAIT_MS : -1);
        if (ready < 0) {
            if (errno == EINTR) continue;
            return true;
        }
        if (requests[0].revents != 0) return true;
        if (ending) return false;
        // Woken by an end request: the output gets its last wait.
    }
}

}  // namespace

void output_write(const char* text, size_t length) {
    std::lock_guard<std::mutex> hold(output_mutex);
    while (length > 0 && !output_dropped) {
        if (!wait_until_writable()) {
            // The rest of the run (the game's end, the saves) goes on without
            // output; its end is near.
            output_dropped = true;
            return;
        }
        // A pipe or socket that polls writable has room for PIPE_BUF bytes;
        // a larger write could block part-way.
        ssize_t written = write(STDOUT_FILENO, text, std::min(length, size_t(PIPE_BUF)));
        if (written < 0) {
            if (errno == EINTR) continue;
            return;  // a closed output: the text is lost, the engine runs on until its input ends
        }
        text += written;
        length -= size_t(written);
    }
}
