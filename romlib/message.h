// The error policy of the whole project. A program's messages stand in one catalogue of
// Message constants, each its text in every language; an operation that can fail returns a
// Result or a Status that carries the Failure (which message, with its values); only a
// program's driver prints it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <type_traits>
#include <variant>

namespace message_detail {

// The printf conversion each value type stands for: s text, d signed, u unsigned, z size_t.
template <class T>
consteval char conversionOf()
{
    if constexpr (std::is_same_v<T, std::string> || std::is_same_v<T, const char*>) return 's';
    else if constexpr (std::is_same_v<T, int>) return 'd';
    else if constexpr (std::is_same_v<T, unsigned>) return 'u';
    else if constexpr (std::is_same_v<T, size_t>) return 'z';
    else static_assert(sizeof(T) == 0, "a message value is text, int, unsigned or size_t");
}

// Called only where a message's text does not fit its value types, or ends in the line end
// that its printer adds: no constant evaluation can call them, so the catalogue fails to compile.
void conversionDoesNotMatchTheValueType();
void theTextEndsInALineEndThePrinterAdds();

consteval bool matches(char conversion, bool sizeModifier, char expected)
{
    if (sizeModifier) return expected == 'z' && (conversion == 'u' || conversion == 'x');
    switch (conversion) {
    case 's': return expected == 's';
    case 'd': case 'c': return expected == 'd';
    case 'u': case 'x': case 'X': return expected == 'u';
    default: return false;
    }
}

// Whether the text's printf conversions, in order, are one for each value and of its type.
template <class... Values>
consteval bool fits(std::string_view text)
{
    constexpr char expected[] = {conversionOf<Values>()..., '\0'};
    size_t value = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') continue;
        if (++i < text.size() && text[i] == '%') continue;
        while (i < text.size() && (text[i] == '-' || text[i] == '0' || (text[i] >= '1' && text[i] <= '9'))) ++i;
        const bool sizeModifier = i < text.size() && text[i] == 'z';
        if (sizeModifier) ++i;
        if (i >= text.size() || value >= sizeof...(Values) || !matches(text[i], sizeModifier, expected[value])) return false;
        ++value;
    }
    return value == sizeof...(Values);
}

// The text with the values in, as printf puts them: out of line, so that a message formatted
// anywhere costs one call there.
std::string formatted(const char* text, ...);

template <class T>
auto printfArgument(const T& value)
{
    if constexpr (std::is_same_v<T, std::string>) return value.c_str();
    else return value;
}

}  // namespace message_detail

// The languages the catalogues are written in. Portuguese is the programs' own; English is for
// who asks for it (languageOfLocale).
enum class Language : unsigned char { portuguese, english };
inline constexpr size_t kLanguageCount = 2;

// The language messages are formatted in from here on: Portuguese until a program's console
// session takes the user's (so that a library used alone, and its tests, speak Portuguese).
Language messageLanguage();
void setMessageLanguage(Language language);

// A value for each language, built at compile time by `build(language)`: the texts that state
// a constant in every language (a list of names joined by the language's "or").
template <class Text>
struct InEachLanguage {
    std::array<Text, kLanguageCount> texts{};
    constexpr const Text& operator[](Language language) const { return texts[static_cast<size_t>(language)]; }
};
template <class Build>
consteval auto inEachLanguage(Build build)
{
    InEachLanguage<decltype(build(Language::portuguese))> each;
    for (size_t language = 0; language < kLanguageCount; ++language) each.texts[language] = build(static_cast<Language>(language));
    return each;
}

// How a printed message ends. A text never holds its own final line end: the printer adds what
// the message's ending says, so that every message ends one way.
enum class Ending {
    line,       // one line end: nearly every message
    paragraph,  // one line end and an empty line: the usage, which the -h lines follow so
    none,       // nothing: the few texts that the programs have always printed bare
};

// A text that is the same in every language: a name, a number's format, a line of a file.
struct AnyLanguage {
    const char* text;
};

// One message, its text in each language, UTF-8, with printf conversions for its values in
// order. Every language's text is checked against the value types when it is compiled, so that
// the catalogues of the two languages cannot differ in which messages they have or what they take.
template <class... Values>
class Message {
public:
    consteval Message(const char* portuguese, const char* english, Ending ending = Ending::line)
        : texts_{portuguese, english}, ending_(ending)
    {
        checkTexts();
    }
    consteval Message(AnyLanguage text, Ending ending = Ending::line) : texts_{}, ending_(ending)
    {
        for (const char*& each : texts_) each = text.text;
        checkTexts();
    }
    // Texts built at compile time, one for each language (a FixedText each).
    template <class Text>
    consteval Message(const InEachLanguage<Text>& texts, Ending ending = Ending::line) : texts_{}, ending_(ending)
    {
        for (size_t language = 0; language < kLanguageCount; ++language) texts_[language] = texts.texts[language].c_str();
        checkTexts();
    }
    // No text, in any language: a place a table fills later (constexpr, so that a table built in
    // a constexpr function may make its blanks there).
    constexpr Message() : texts_{}, ending_(Ending::line)
    {
        for (const char*& each : texts_) each = "";
    }

    Ending ending() const { return ending_; }
    // The text as written, its conversions unfilled: for what must be built at compile time.
    constexpr std::string_view pattern(Language language) const { return texts_[static_cast<size_t>(language)]; }
    // The same in the language of the messages now.
    std::string_view pattern() const { return pattern(messageLanguage()); }

    // The text with the values folded in, still UTF-8, in the language of the messages now.
    std::string format(const Values&... values) const
    {
        const char* text = texts_[static_cast<size_t>(messageLanguage())];
        if constexpr (sizeof...(Values) == 0) return std::string(text);
        else return message_detail::formatted(text, message_detail::printfArgument(values)...);
    }

private:
    // Every language's text of the values' types, and without the line end the printer adds.
    consteval void checkTexts() const
    {
        for (const char* text : texts_) {
            if (!message_detail::fits<Values...>(text)) message_detail::conversionDoesNotMatchTheValueType();
            if (std::string_view(text).ends_with('\n')) message_detail::theTextEndsInALineEndThePrinterAdds();
        }
    }

    const char* texts_[kLanguageCount];
    Ending ending_;
};

// A count with its words, in the singular for one and the plural for any other count ("1
// gráfico editado", "0 gráficos editados"): a value the messages take as text.
struct Counted {
    Message<> one;
    Message<size_t> many;
    std::string format(size_t count) const { return count == 1 ? one.format() : many.format(count); }
};

// What went wrong: which message of a catalogue, and its text with the values in (UTF-8).
class Failure {
public:
    template <class... Values>
    Failure(const Message<Values...>& message, const std::type_identity_t<Values>&... values)
        : id_(&message), text_(message.format(values...)), ending_(message.ending())
    {
    }
    template <class... Values>
    bool is(const Message<Values...>& message) const
    {
        return id_ == &message;
    }
    // The text without its ending, which the printer adds.
    const std::string& text() const { return text_; }
    Ending ending() const { return ending_; }

private:
    const void* id_;
    std::string text_;
    Ending ending_;
};

// Success, or the Failure that stopped the operation.
class [[nodiscard]] Status {
public:
    Status() = default;
    Status(Failure failure) : failure_(std::move(failure)) {}
    bool ok() const { return !failure_; }
    const Failure& failure() const { return *failure_; }

private:
    std::optional<Failure> failure_;
};

// A value, or the Failure that kept the operation from giving one.
template <class T>
class [[nodiscard]] Result {
public:
    Result(T value) : content_(std::move(value)) {}
    Result(Failure failure) : content_(std::move(failure)) {}
    bool ok() const { return content_.index() == 0; }
    T& operator*() { return std::get<0>(content_); }
    const T& operator*() const { return std::get<0>(content_); }
    T* operator->() { return &std::get<0>(content_); }
    const T* operator->() const { return &std::get<0>(content_); }
    const Failure& failure() const { return std::get<1>(content_); }
    Status status() const { return ok() ? Status() : Status(failure()); }

private:
    std::variant<T, Failure> content_;
};
