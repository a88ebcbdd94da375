// The command lines of the three programs, each read from one table of its options.
#pragma once

#include <array>
#include <cassert>
#include <cstddef>
#include <filesystem>
#include <iosfwd>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "file_io.h"
#include "message.h"
#include "shared_messages.h"

struct Option {
    std::string_view name;    // "-p"
    unsigned values = 0;      // arguments that follow it
    Message<> usage;          // its words in the usage line: "[-p <base> <tamanho>]"
    bool matchesPrefix = false;  // any argument that begins with the name is this option
    Message<> help = {};         // what it does, for the -h text: "a região livre, em hexadecimal ..."
};

// An option bound to what it sets: `apply` takes the values of one occurrence into a program's
// settings, or fails saying why. The drivers never look at an option's name again.
template <class Settings>
struct OptionRow {
    Option option;
    Status (*apply)(Settings& settings, std::span<const std::string> values);
};

// The setter of an option that takes no value and turns a flag of the settings on.
template <class Settings, bool Settings::*Flag>
Status setFlag(Settings& settings, std::span<const std::string>)
{
    settings.*Flag = true;
    return {};
}

// The setters of an option whose one value is kept as it stands, or as a file's name.
template <class Settings, std::optional<std::string> Settings::*Field>
Status setText(Settings& settings, std::span<const std::string> values)
{
    settings.*Field = values[0];
    return {};
}

template <class Settings, std::optional<std::filesystem::path> Settings::*Field>
Status setPath(Settings& settings, std::span<const std::string> values)
{
    settings.*Field = pathFromUtf8(values[0]);
    return {};
}

// A program's options: the rows, and their Options as parseArguments and the usage read them.
template <class Settings, size_t N>
struct OptionTable {
    std::array<OptionRow<Settings>, N> rows;
    std::array<Option, N> options;
};

// Not constexpr: a table that reaches one of these in bindOptions does not compile, and the
// compiler names the function, which says what is wrong.
inline void optionTableNamesAnOptionTwice() {}
inline void optionTablePrefixRowShadowsALaterRow() {}

// The table, refused at compile time (kOptions is constexpr) when two rows share a name, or when
// a row that takes every argument beginning with its name comes before a row whose name begins
// so: findOption takes the first row that fits, and the later one could never be given.
template <class Settings, size_t N>
constexpr OptionTable<Settings, N> bindOptions(const OptionRow<Settings> (&rows)[N])
{
    for (size_t i = 0; i < N; ++i)
        for (size_t j = i + 1; j < N; ++j) {
            if (rows[i].option.name == rows[j].option.name) optionTableNamesAnOptionTwice();
            if (rows[i].option.matchesPrefix && rows[j].option.name.starts_with(rows[i].option.name))
                optionTablePrefixRowShadowsALaterRow();
        }
    OptionTable<Settings, N> table{};
    for (size_t i = 0; i < N; ++i) {
        table.rows[i] = rows[i];
        table.options[i] = rows[i].option;
    }
    return table;
}

struct Arguments {
    struct Given {
        const Option* option;
        std::vector<std::string> values;
    };
    std::vector<Given> options;         // in command-line order
    std::vector<std::string> operands;  // arguments that are no option nor an option's value
    bool help = false;                  // -h or --help
    bool version = false;               // --version
    // An option came without all its values: the reading stopped there, and the usage alone
    // answers it, since it says what each option takes.
    bool shortOfValues = false;
};


// What every program answers to --version, alone on its line: "mmx2gfx 1.1.0".
std::string versionText();

// Applies every option given, in command-line order (a later one overriding an earlier one),
// through its row: `arguments` must come from parseArguments(table.options, ...).
template <class Settings, size_t N>
Status applyOptions(const Arguments& arguments, const OptionTable<Settings, N>& table, Settings& settings)
{
    for (const Arguments::Given& given : arguments.options) {
        const auto row = static_cast<size_t>(given.option - table.options.data());
        assert(row < N);
        if (Status applied = table.rows[row].apply(settings, given.values); !applied.ok()) return applied;
    }
    return {};
}

// Reads args[1..] against the table. "-h" and "--help" set `help`, "--version" `version`;
// another argument that begins with "-" and names no option fails with kUnknownOption; an
// option without all its values sets `shortOfValues`. A lone "-" is an operand.
Result<Arguments> parseArguments(std::span<const Option> table, std::span<const std::string> args);

// What the operands are, for the usage and the -h text: {"ARQUIVO...", "cada .bin vira .png ..."}.
struct OperandsHelp {
    Message<> words = {};
    Message<> help = {};
};

// Every program starts so. For --version: the version line alone, status 0. Otherwise the
// banner (beginProgram), then for -h the usage, an empty line and a line per option, the
// operands, -h and --version (status 0); for a failure its text and the usage, for an option
// short of its values the usage alone (status 1).
// No status: the run goes on.
std::optional<int> beginRun(std::ostream& out, const Message<>& banner, const Result<Arguments>& arguments,
                            std::span<const Option> table, std::string_view usage, OperandsHelp operands = {});

// The usage's line, that kUsage prints: "<program> <each option's usage> <operands>".
std::string usageLine(std::string_view program, std::span<const Option> table, std::string_view operands = {});
