// Hexadecimal digits as the text files of the system write them, in either case.
#pragma once

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The digit's value, or -1 when the character is not a hexadecimal digit.
constexpr int hexDigitValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The value's lower-case digits, at least `width` of them (zeros before): printf's "%0*x", with
// none of its parsing, for the names and hashes written by the hundred each run.
inline void appendHex(std::string& text, uint32_t value, int width)
{
    char digits[8];
    int count = 0;
    do {
        digits[count++] = "0123456789abcdef"[value & 0xF];
        value >>= 4;
    } while (value != 0);
    for (int pad = count; pad < width; ++pad) text.push_back('0');
    while (count > 0) text.push_back(digits[--count]);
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

// A whole hexadecimal number of 32 bits, "0x" before it or not; none for anything else.
inline std::optional<uint32_t> parseHex32(std::string_view text)
{
    size_t at = 0;
    unsigned value = 0;
    if (!readHexNumber(text, at, value) || at != text.size()) return std::nullopt;
    const size_t firstDigit = text.find_first_not_of('0', text.size() > 1 && (text[1] == 'x' || text[1] == 'X') ? 2 : 0);
    if (firstDigit != std::string_view::npos && text.size() - firstDigit > 8) return std::nullopt;
    return value;
}

// A whole number in the base, of the type's range; false (the value unset) for anything else.
template <class Number>
bool parseWholeNumber(std::string_view text, Number& value, int base = 10)
{
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    return !text.empty() && error == std::errc{} && end == text.data() + text.size();
}
