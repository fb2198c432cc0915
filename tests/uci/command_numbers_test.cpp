// Numbers in command lines: read as atoi reads them, but wide and never
// wrapped.
#include <gtest/gtest.h>

#include <cstdint>

#include "uci/command_words.h"

namespace {

TEST(ReadWideNumber, ReadsAsAtoiWithoutWrapping) {
    struct Case {
        const char* text;
        int64_t value;
    };
    const Case cases[] = {
        {"0", 0},
        {"42", 42},
        {"-42", -42},
        {"+42", 42},
        {"  \t17 btime 5", 17},                       // separators first, the next word left alone
        {"2147483647", 2147483647},                   // the largest 32-bit value
        {"2147483648", 2147483648LL},                 // one past it: no wrap to the negative
        {"3000000000", 3000000000LL},                 // a client's "no limit"
        {"-3000000000", -3000000000LL},
        {"4294967296", 4294967296LL},                 // 2^32: no wrap to 0
        {"9223372036854775807", INT64_MAX},
        {"9223372036854775808", INT64_MAX},           // past 64 bits: saturated
        {"99999999999999999999999999", INT64_MAX},
        {"-9223372036854775808", INT64_MIN},
        {"-9223372036854775809", INT64_MIN},
        {"-99999999999999999999999999", INT64_MIN},
        {"000000000000000000000000123", 123},         // leading zeros are no overflow
        {"12abc", 12},                                // digits up to the first other byte
        {"1e9", 1},
        {"0x10", 0},
        {"abc", 0},                                   // no digits: 0, as atoi
        {"", 0},
        {"-", 0},
        {"+-5", 0},
        {"- 5", 0},
        {"\xA0" "5", 0},                              // not a separator
    };
    for (const Case& c : cases) EXPECT_EQ(read_wide_number(c.text), c.value) << "<" << c.text << ">";
}

}  // namespace
