/*
 * Chooses English or Portuguese from the first locale value that is neither null nor empty,
 * judging it only by how its text begins; the platform's default counts when none is set.
 */
#include "language.h"

#include <cstdlib>
#include <string_view>

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#endif

namespace {

bool namesEnglish(std::string_view locale)
{
    // A Windows locale name, as setlocale takes it, begins with the language's English name.
    constexpr std::string_view kWindowsName = "english";
    if (locale.size() >= kWindowsName.size()) {
        bool same = true;
        // Setting bit 0x20 lowers ASCII capitals, so "English_United States.1252" matches on its
        // first seven letters.
        for (size_t i = 0; i < kWindowsName.size(); ++i)
            same = same && (locale[i] | 0x20) == kWindowsName[i];
        if (same) return true;
    }
    // POSIX's language[_territory][.codeset][@modifier], and BCP 47's language-region.
    if (!locale.starts_with("en")) return false;
    // The size test comes first, so locale[2] is read only when it exists: "en-GB" passes, "enm"
    // does not.
    return locale.size() == 2 || locale[2] == '_' || locale[2] == '.' || locale[2] == '@' || locale[2] == '-';
}

}  // namespace

std::optional<Language> languageOfLocale(const char* lcAll, const char* lcMessages, const char* lang)
{
    // LC_ALL "C" with LANG "en_US" gives Portuguese: later values are not consulted.
    for (const char* value : {lcAll, lcMessages, lang})
        if (value != nullptr && *value != '\0') return namesEnglish(value) ? Language::english : Language::portuguese;
    return std::nullopt;
}

Language userLanguage()
{
    if (const std::optional<Language> asked =
            languageOfLocale(std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"), std::getenv("LANG")))
        return *asked;
#ifdef _WIN32
    return PRIMARYLANGID(GetUserDefaultUILanguage()) == LANG_ENGLISH ? Language::english : Language::portuguese;
#else
    return Language::portuguese;
#endif
}
