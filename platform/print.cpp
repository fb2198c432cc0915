/*
 * uci_print formats into an 8192-byte stack buffer and allocates only when the text does not fit,
 * then hands the whole text to output_write in one call. append_format measures first, then
 * formats into the string's new tail. A second pass restarts the va_list with va_start, as the
 * first pass used it up.
 */
#include "platform/print.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

#include "platform/output.h"

void uci_print(const char* format, ...) {
    char text[8192];
    va_list arguments;
    va_start(arguments, format);
    int length = std::vsnprintf(text, sizeof(text), format, arguments);
    va_end(arguments);
    if (length < 0) return;
    // The length excludes the zero: a text of exactly 8192 characters was cut and takes the long
    // path.
    if (size_t(length) < sizeof(text)) {
        output_write(text, size_t(length));
        return;
    }
    // Rare long text (an option list, a very long line): format again into a
    // buffer of the right size.
    std::vector<char> long_text(size_t(length) + 1);
    va_start(arguments, format);
    std::vsnprintf(long_text.data(), long_text.size(), format, arguments);
    va_end(arguments);
    output_write(long_text.data(), size_t(length));
}

void append_format(std::string* text, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    const int length = std::vsnprintf(nullptr, 0, format, arguments);
    va_end(arguments);
    // Negative is a format error; zero adds nothing.
    if (length <= 0) return;
    const size_t at = text->size();
    // The extra byte holds vsnprintf's terminating zero, dropped again by the final resize.
    text->resize(at + size_t(length) + 1);
    va_start(arguments, format);
    std::vsnprintf(text->data() + at, size_t(length) + 1, format, arguments);
    va_end(arguments);
    text->resize(at + size_t(length));
}
