// Whole decimal numbers, as the command line and a picture's notes give them.
#pragma once

#include <charconv>
#include <optional>
#include <string_view>

// The number that the whole text spells in decimal; none for anything else (blanks, a sign, no
// digits, a value past the type).
template <class Number>
std::optional<Number> parseNumber(std::string_view text)
{
    Number value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return value;
}
