// Hexadecimal digits as the text files of the system write them, in either case.
#pragma once

#include <string_view>

// The digit's value, or -1 when the character is not a hexadecimal digit.
constexpr int hexDigitValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Reads the hexadecimal digits at text[at] on, after an optional "0x" prefix, into `value`
// (modulo 2^32) and moves `at` past them. False, `at` unmoved, when there are none.
inline bool readHexNumber(std::string_view text, size_t& at, unsigned& value)
{
    size_t digits = at;
    if (text.substr(digits, 2) == "0x" || text.substr(digits, 2) == "0X") digits += 2;
    const size_t start = digits;
    unsigned number = 0;
    for (; digits < text.size() && hexDigitValue(text[digits]) >= 0; ++digits)
        number = (number << 4) | static_cast<unsigned>(hexDigitValue(text[digits]));
    if (digits == start) return false;
    value = number;
    at = digits;
    return true;
}
