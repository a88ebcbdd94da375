/*
 * Keeps the current message language and expands printf patterns by measuring first, then writing.
 */
#include "message.h"

#include <cstdarg>

namespace {

Language currentLanguage = Language::portuguese;

}  // namespace

Language messageLanguage()
{
    return currentLanguage;
}

void setMessageLanguage(Language language)
{
    currentLanguage = language;
}

std::string message_detail::formatted(const char* text, ...)
{
    va_list values;
    va_start(values, text);
    // The measuring call uses up `values`, so the writing call needs its own copy.
    va_list again;
    va_copy(again, values);
    const int length = std::vsnprintf(nullptr, 0, text, values);
    va_end(values);
    std::string result;
    if (length > 0) {
        // Room for vsnprintf's final zero: "abc" takes 4, then shrinks to 3.
        result.resize(static_cast<size_t>(length) + 1);
        std::vsnprintf(result.data(), result.size(), text, again);
        result.resize(static_cast<size_t>(length));
    }
    va_end(again);
    return result;
}
