// Formatted output to the interface: each call builds its text whole and
// writes it in one piece.
#pragma once

#include <string>

void uci_print(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Adds the formatted text to the end of `text`: for texts built whole in
// memory before they are written out in one piece.
void append_format(std::string* text, const char* format, ...) __attribute__((format(printf, 2, 3)));
