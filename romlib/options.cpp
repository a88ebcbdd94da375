/*
 * Turns a command line into options and operands by means of a table, and settles whether the run
 * goes on. parseArguments prints nothing and only records what it meets; beginRun takes that
 * result, prints what it calls for, and gives an exit status or nothing. The usage line and the -h
 * text come from the same table. The parsed options point into that table, so it must outlive
 * them.
 */
#include "options.h"

#include <algorithm>
#include <utility>

#include "console.h"

#ifndef MMX2GFX_VERSION
#error "the build states the version (MMX2GFX_VERSION) once, in the top CMakeLists.txt"
#endif

namespace {

// The result points into `table` itself, since applyOptions finds the row by its distance from the
// table's start.
const Option* findOption(std::span<const Option> table, std::string_view argument)
{
    for (const Option& option : table) {
        if (argument == option.name) return &option;
        // An argument shorter than the name yields a shorter substr, so it cannot match.
        if (option.matchesPrefix && argument.substr(0, option.name.size()) == option.name) return &option;
    }
    return nullptr;
}

// The -h lines: each option's words (without the usage's brackets), the operands, -h and
// --version, their texts in one column.
void printHelp(std::ostream& out, std::span<const Option> table, OperandsHelp operands)
{
    std::vector<std::pair<std::string, std::string>> lines;
    for (const Option& option : table) {
        // A row without help text is still accepted, and usageLine still shows it.
        if (option.help.pattern().empty()) continue;
        std::string_view words = option.usage.pattern();  // "[-o]" -> "-o"
        if (words.size() >= 2 && words.front() == '[' && words.back() == ']') words = words.substr(1, words.size() - 2);
        lines.emplace_back(words, option.help.pattern());
    }
    if (!operands.words.pattern().empty()) lines.emplace_back(operands.words.pattern(), operands.help.pattern());
    lines.emplace_back("-h, --help", kHelpOptionHelp.format());
    lines.emplace_back("--version", kVersionOptionHelp.format(versionText()));
    size_t column = 0;
    for (const auto& line : lines) column = std::max(column, line.first.size());
    // "-h, --help" has 10 characters and "--version" 9, so with nothing longer the latter gets one
    // space.
    for (auto& [words, help] : lines) print(out, kHelpLine, words.append(column - words.size(), ' '), help);
}

}  // namespace

std::string versionText()
{
    return kVersion.format(MMX2GFX_VERSION);
}

Result<Arguments> parseArguments(std::span<const Option> table, std::span<const std::string> args)
{
    Arguments parsed;
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& argument = args[i];
        if (argument == "-h" || argument == "--help") {
            parsed.help = true;
            continue;
        }
        if (argument == "--version") {
            parsed.version = true;
            continue;
        }
        const Option* option = findOption(table, argument);
        if (option == nullptr) {
            if (argument.size() > 1 && argument[0] == '-') return Failure(kUnknownOption, argument);
            parsed.operands.push_back(argument);
            continue;
        }
        // With 4 args and i = 2, one argument is left: an option of two values stops here.
        if (args.size() - 1 - i < option->values) {
            parsed.shortOfValues = true;
            return parsed;
        }
        Arguments::Given given{option, {}};
        // Values are taken unexamined, so "-h" or "-5" in a value's place is a value.
        for (unsigned v = 0; v < option->values; ++v) given.values.push_back(args[++i]);
        parsed.options.push_back(std::move(given));
    }
    return parsed;
}

std::optional<int> beginRun(std::ostream& out, const Message<>& banner, const Result<Arguments>& arguments,
                            std::span<const Option> table, std::string_view usage, OperandsHelp operands)
{
    // The order matters: `arguments->` is reached only when a result exists.
    const bool refused = !arguments.ok() || arguments->shortOfValues;
    // With both flags given, help wins.
    if (!refused && arguments->version && !arguments->help) {
        print(out, kVersion, MMX2GFX_VERSION);
        return 0;
    }
    beginProgram(out, banner);
    if (!refused && !arguments->help) return std::nullopt;
    // An option short of its values carries no failure text.
    if (!arguments.ok()) print(out, arguments.failure());
    print(out, kUsage, std::string(usage));
    if (refused) return 1;
    printHelp(out, table, operands);
    return 0;
}

std::string usageLine(std::string_view program, std::span<const Option> table, std::string_view operands)
{
    std::string line(program);
    for (const Option& option : table) line.append(" ").append(option.usage.pattern());
    if (!operands.empty()) line.append(" ").append(operands);
    return line;
}
