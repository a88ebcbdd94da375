// Which language the programs speak to the user: English for who asks for it, Portuguese for
// everyone else.
#pragma once

#include <optional>

#include "message.h"

// The language a locale's variables ask for, as POSIX reads them: the first of LC_ALL,
// LC_MESSAGES and LANG that is set (and not empty) decides; English when it names an English
// locale ("en", "en_US.UTF-8", "en_GB@euro", "English_United States.1252"), Portuguese for any
// other (C, POSIX, pt_BR, ...). Nothing when none is set. A null pointer is a variable not set.
std::optional<Language> languageOfLocale(const char* lcAll, const char* lcMessages, const char* lang);

// The user's language: that of the environment's locale variables; with none set, on Windows
// the user's interface language (English or not); elsewhere Portuguese.
Language userLanguage();
