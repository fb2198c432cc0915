/*
 * Splits command text into words at separators. skip_separators, take_word and skip_word move a
 * cursor forward through the same text. match_keyword compares a word with a keyword, ignoring
 * case. read_wide_number reads a leading decimal number without wrapping.
 */
#include "uci/command_words.h"

#include <cctype>
#include <cstring>

const char* skip_separators(const char* cursor) {
    while (is_word_separator(*cursor)) ++cursor;
    return cursor;
}

Word take_word(const char** cursor) {
    const char* start = skip_separators(*cursor);
    size_t length = 0;
    while (start[length] && !is_word_separator(start[length])) ++length;
    *cursor = start + length;
    return Word{start, length};
}

const char* skip_word(const char* cursor) {
    take_word(&cursor);
    return skip_separators(cursor);
}

int match_keyword(const char* keyword, const char** cursor) {
    if (!cursor || !*cursor) return 0;
    const char* text = *cursor;
    size_t i = 0;
    for (; keyword[i]; ++i) {
        if (std::tolower(static_cast<unsigned char>(text[i])) !=
            std::tolower(static_cast<unsigned char>(keyword[i])))
            return 0;
    }
    // The keyword must end its word: "go" does not match "gone".
    if (text[i] && !is_word_separator(text[i])) return 0;
    *cursor = skip_separators(text + i);
    return 1;
}

std::string printable_text(const char* text, size_t length) {
    std::string printable(text, length);
    // Bytes above 0x7F pass through unchanged; only bytes below 0x20 and DEL are replaced.
    for (char& c : printable)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
    return printable;
}

std::string printable_text(const char* text) { return printable_text(text, std::strlen(text)); }

int64_t read_wide_number(const char* text) {
    const char* cursor = skip_separators(text);
    bool negative = *cursor == '-';
    if (*cursor == '-' || *cursor == '+') ++cursor;
    // Gathered as a negative number: its range reaches one further, to the
    // smallest 64-bit value.
    int64_t value = 0;
    for (; *cursor >= '0' && *cursor <= '9'; ++cursor) {
        const int digit = *cursor - '0';
        // Truncating division makes this bound the smallest value that can still take the digit,
        // so value * 10 - digit never goes below INT64_MIN.
        if (value < (INT64_MIN + digit) / 10) {
            value = INT64_MIN;  // saturated; the digits after it change nothing
            continue;
        }
        value = value * 10 - digit;
    }
    if (negative) return value;
    // Negating INT64_MIN would overflow, so a positive number that large becomes INT64_MAX.
    return value == INT64_MIN ? INT64_MAX : -value;
}
