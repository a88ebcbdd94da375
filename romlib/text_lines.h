// The lines of a text file read whole, with LF or CR LF line ends.
#pragma once

#include <string_view>

class TextLines {
public:
    explicit TextLines(std::string_view text) : rest_(text) {}
    // The next line without its LF or CR LF; false at the end of the text. A last line
    // without a line end is a line too.
    bool next(std::string_view& line)
    {
        if (rest_.empty()) return false;
        const size_t end = rest_.find('\n');
        line = rest_.substr(0, end);
        rest_ = end == std::string_view::npos ? std::string_view{} : rest_.substr(end + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        return true;
    }

private:
    std::string_view rest_;
};

// The text without the characters of `blanks` at either end.
inline std::string_view trimmed(std::string_view text, std::string_view blanks)
{
    const size_t first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}
