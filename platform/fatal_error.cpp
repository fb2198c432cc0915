#include "platform/fatal_error.h"

#include <unistd.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>

#include "platform/files.h"

namespace {

std::atomic<FatalErrorHandler> handler{nullptr};
std::atomic<bool> ending{false};
thread_local bool ending_here = false;

// The first fatal failure owns the end of the process. One met while it
// ends (in the handler, or on another thread at the same moment) must not
// run the handler again.
void claim_the_end() {
    if (ending.exchange(true)) {
        if (ending_here) _exit(1);
        for (;;) pause();
    }
    ending_here = true;
}

[[noreturn]] void end_process(const char* message) {
    if (FatalErrorHandler run = handler.load()) run(message);
    std::fflush(stdout);
    _exit(1);
}

}  // namespace

std::string fatal_text_line(const char* message) {
    std::string line = message;
    if (line.empty() || line.back() != '\n') line += '\n';
    return line;
}

void log_fatal_text(const char* message) { append_text(DEBUG_LOG_FILE_NAME, fatal_text_line(message)); }

void set_fatal_error_handler(FatalErrorHandler new_handler) { handler.store(new_handler); }

void fatal_error(const char* format, ...) {
    claim_the_end();
    char message[1024];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(message, sizeof(message), format, arguments);
    va_end(arguments);

    log_fatal_text(message);
    end_process(message);
}

void end_after_logged_fatal_error(const char* message) {
    claim_the_end();
    end_process(message);
}
