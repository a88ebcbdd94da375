// The command lines of the three programs, each read from one table of its options.
#pragma once

#include <iosfwd>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "message.h"

struct Option {
    std::string_view name;    // "-p"
    unsigned values = 0;      // arguments that follow it
    std::string_view usage;   // its words in the usage line: "[-p <base> <tamanho>]"
    bool matchesPrefix = false;  // any argument that begins with the name is this option
};

struct Arguments {
    struct Given {
        const Option* option;
        std::vector<std::string> values;
    };
    std::vector<Given> options;         // in command-line order
    std::vector<std::string> operands;  // arguments that are no option nor an option's value
    bool help = false;                  // -h or --help

    bool has(std::string_view name) const { return last(name) != nullptr; }
    // The values of the option's last occurrence, a later one overriding; none when not given.
    const std::vector<std::string>* last(std::string_view name) const
    {
        for (auto given = options.rbegin(); given != options.rend(); ++given)
            if (given->option->name == name) return &given->values;
        return nullptr;
    }
};

inline constexpr Message<std::string> kUnknownOption = "Opção desconhecida: %s\n";
// An option short of its values: the usage text that follows says what it needs.
inline constexpr Message<> kMissingValue = "";
// The usage text as usageText() gives it.
inline constexpr Message<std::string> kUsageText = "%s";

// Reads args[1..] against the table. "-h" and "--help" set `help`; another argument that
// begins with "-" and names no option fails with kUnknownOption; an option without all its
// values fails with kMissingValue. A lone "-" is an operand.
Result<Arguments> parseArguments(std::span<const Option> table, std::span<const std::string> args);

// When the arguments failed or asked for help: prints the failure, if any, then the usage text
// as a line, and returns true. The exit status is then 0 for help, 1 for a failure.
bool printUsageIfAsked(const Result<Arguments>& arguments, std::string_view usage, std::ostream& out);

// "Uso:\n<program> <each option's usage> <operands>\n".
std::string usageText(std::string_view program, std::span<const Option> table, std::string_view operands = {});
