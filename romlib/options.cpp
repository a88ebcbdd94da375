#include "options.h"

#include "console.h"

namespace {

const Option* findOption(std::span<const Option> table, std::string_view argument)
{
    for (const Option& option : table) {
        if (argument == option.name) return &option;
        if (option.matchesPrefix && argument.substr(0, option.name.size()) == option.name) return &option;
    }
    return nullptr;
}

}  // namespace

Result<Arguments> parseArguments(std::span<const Option> table, std::span<const std::string> args)
{
    Arguments parsed;
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& argument = args[i];
        if (argument == "-h" || argument == "--help") {
            parsed.help = true;
            continue;
        }
        const Option* option = findOption(table, argument);
        if (option == nullptr) {
            if (argument.size() > 1 && argument[0] == '-') return Failure(kUnknownOption, argument);
            parsed.operands.push_back(argument);
            continue;
        }
        if (args.size() - 1 - i < option->values) return Failure(kMissingValue);
        Arguments::Given given{option, {}};
        for (unsigned v = 0; v < option->values; ++v) given.values.push_back(args[++i]);
        parsed.options.push_back(std::move(given));
    }
    return parsed;
}

bool printUsageIfAsked(const Result<Arguments>& arguments, std::string_view usage, std::ostream& out)
{
    if (arguments.ok() && !arguments->help) return false;
    if (!arguments.ok()) print(out, arguments.failure());
    printLine(out, kUsageText, std::string(usage));
    return true;
}

std::string usageText(std::string_view program, std::span<const Option> table, std::string_view operands)
{
    std::string text = "Uso:\n";
    text.append(program);
    for (const Option& option : table) text.append(" ").append(option.usage);
    if (!operands.empty()) text.append(" ").append(operands);
    return text.append("\n");
}
