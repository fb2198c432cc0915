// Writes to standard output. Every call goes out whole, not mixed with
// another thread's text, and is not buffered, so a GUI reading the pipe sees
// each answer line at once. A write waits while the reader is behind; once
// an end was requested (platform/signals.h), an output that nobody reads is
// given up for the rest of the run, so that the end is not blocked by it.
#pragma once

#include <cstddef>

void output_write(const char* text, size_t length);
