// Texts joined at compile time, for a constant made of other constants (a help line that lists
// what a table names), so that each fact is written once and still read as a constant.
#pragma once

#include <array>
#include <cstddef>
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
};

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
