// Texts joined at compile time, for a constant made of other constants (a help line that lists
// what a table names), so that each fact is written once and still read as a constant.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string_view>

template <size_t Capacity>
struct FixedText {
    std::array<char, Capacity> text{};
    size_t size = 0;

    consteval void append(std::string_view part)
    {
        // Past the capacity the constant fails to compile: the index is out of bounds.
        for (const char c : part) text.at(size++) = c;
    }
    constexpr std::string_view view() const { return {text.data(), size}; }
    // The text ended by a zero, for a catalogue Message; a text that fills the capacity, with no
    // room for the zero, fails to compile.
    constexpr const char* c_str() const
    {
        (void)text.at(size);
        return text.data();
    }
};

// The digits of a value, for a constant text that states a number another constant holds:
// decimal, or hexadecimal with at least `digits` digits, in lower or upper case.
consteval FixedText<24> decimalText(uint64_t value)
{
    char digits[24] = {};
    size_t count = 0;
    do {
        digits[count++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    FixedText<24> text;
    while (count > 0) text.append(std::string_view(&digits[--count], 1));
    return text;
}

consteval FixedText<24> hexText(uint64_t value, size_t minimumDigits = 1, bool upperCase = false)
{
    const char* kDigits = upperCase ? "0123456789ABCDEF" : "0123456789abcdef";
    char digits[24] = {};
    size_t count = 0;
    do {
        digits[count++] = kDigits[value % 16];
        value /= 16;
    } while (value != 0 || count < minimumDigits);
    FixedText<24> text;
    while (count > 0) text.append(std::string_view(&digits[--count], 1));
    return text;
}

template <size_t Capacity = 256>
consteval FixedText<Capacity> joinedText(std::initializer_list<std::string_view> parts)
{
    FixedText<Capacity> joined;
    for (const std::string_view part : parts) joined.append(part);
    return joined;
}

// "a, b ou c": the items of a list as a sentence names them.
template <size_t Capacity = 256, size_t N>
consteval FixedText<Capacity> listedText(const std::array<std::string_view, N>& items, std::string_view lastSeparator)
{
    FixedText<Capacity> list;
    for (size_t i = 0; i < N; ++i) {
        if (i > 0) list.append(i + 1 == N ? lastSeparator : ", ");
        list.append(items[i]);
    }
    return list;
}
