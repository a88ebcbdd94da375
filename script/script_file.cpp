/*
 * Writes a script as text and reads it back, with the same prefixes on both sides. parseScript has
 * two states: until the first "@" line, "#" lines are header or comment; after it, every line
 * without "@" is text of the current entry, even one that begins with "#". The pointer table's
 * line must come before the entries, because each entry's address is checked against it as it is
 * read.
 */
#include "script_file.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <set>

#include "hex.h"
#include "script_messages.h"
#include "text_lines.h"

using namespace script_messages;

namespace {

// The whole line is compared, number included: changing it makes parseScript refuse the scripts
// already written.
constexpr std::string_view kHeading = "# mmx2gfx roteiro 1";
constexpr std::string_view kRomLine = "# rom ";
constexpr std::string_view kTablePathLine = "# tabela ";
constexpr std::string_view kPointersLine = "# ponteiros ";
constexpr std::string_view kBom = "\xEF\xBB\xBF";
// What the script says of its escapes, for whoever edits it.
constexpr std::string_view kGuide =
    "# Cada linha @ é o endereço de um ponteiro; o texto dele vem nas linhas seguintes, até a próxima @.\n"
    "# {XX} é um byte sem entrada na tabela, {{ uma chave, {} nada (antes de uma linha que começaria com @,\n"
    "# depois de uma que acaba em espaço). A quebra de linha do texto é uma linha nova; o fim não se escreve.\n";

// `digits` is a minimum, padded with zeros: 0x8000 in 6 digits is "008000", the full width
// entryAddress asks for.
std::string hex(uint32_t value, int digits)
{
    char text[16];
    std::snprintf(text, sizeof text, "%0*x", digits, static_cast<unsigned>(value));
    return text;
}

// "<a> <b> <rest>": the first `count` blank-separated fields and the rest of the line.
std::vector<std::string_view> fields(std::string_view line, size_t count)
{
    // Gives `count` + 1 pieces, or fewer when blanks are missing, which callers notice by the
    // size. The last piece keeps its blanks, so a path may have them: "1024 89abcdef my rom.sfc"
    // with 2 gives "my rom.sfc" whole.
    std::vector<std::string_view> out;
    for (size_t i = 0; i < count; ++i) {
        const size_t blank = line.find(' ');
        if (blank == std::string_view::npos) {
            out.push_back(line);
            return out;
        }
        out.push_back(line.substr(0, blank));
        line.remove_prefix(blank + 1);
    }
    out.push_back(line);
    return out;
}

// A path as the header gives it: text with no control character (a carriage return or a NUL
// would name another file, and not come back through the script).
bool isPathText(std::string_view text)
{
    // The cast matters where char is signed: the bytes of an accented UTF-8 letter would be
    // negative and pass for control characters.
    return !text.empty() && std::none_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; });
}

// "@9a8000": six hex digits.
std::optional<uint32_t> entryAddress(std::string_view line)
{
    uint32_t address = 0;
    // The size is tested first, so there is a character to step over at begin() + 1.
    if (line.size() != 7 || !std::all_of(line.begin() + 1, line.end(), [](char c) { return hexDigitValue(c) >= 0; }) ||
        !parseWholeNumber(line.substr(1), address, 16))
        return std::nullopt;
    return address;
}

}  // namespace

std::string formatScript(const Script& script)
{
    const ScriptHeader& h = script.header;
    // Appended piece by piece: GCC 12 warns falsely of chains of + on temporaries.
    std::string text;
    // The pieces are views, some of temporary strings that last only until the call ends, so they
    // must be copied here and not kept.
    auto add = [&](std::initializer_list<std::string_view> pieces) {
        for (const std::string_view piece : pieces) text += piece;
    };
    add({kHeading, "\n", kRomLine, std::to_string(h.romSize), " ", hex(h.romCrc, 8), " ", h.romPath, "\n"});
    add({kTablePathLine, h.tablePath, "\n", kPointersLine, hex(h.pointerTable, 6), " ", std::to_string(h.pointerCount), " ",
         std::to_string(h.pointerBits), "\n", kGuide});
    for (const ScriptEntry& entry : script.entries) {
        add({"@", hex(entry.pointer, 6), "\n"});
        // A line that ends in a carriage return keeps it: the reader takes one before the line end
        // as part of a CR LF.
        for (const std::string& line : entry.lines) add({line, !line.empty() && line.back() == '\r' ? "\r\n" : "\n"});
    }
    return text;
}

Result<Script> parseScript(std::string_view text, const std::string& name)
{
    // With the mark left on, the first line would not begin with "#" and would be refused as text
    // before an entry.
    if (text.substr(0, kBom.size()) == kBom) text.remove_prefix(kBom.size());
    Script script;
    TextLines lines(text);
    std::string_view line;
    size_t number = 0;
    bool rom = false, table = false, pointers = false, heading = false;
    ScriptEntry* entry = nullptr;
    std::set<uint32_t> seen;
    while (lines.next(line)) {
        ++number;
        if (!entry && !line.empty() && line.front() == '#') {
            ScriptHeader& h = script.header;
            // A "#" line that matches no prefix is skipped as a comment. A header line given twice
            // replaces the earlier one, and a damaged repeat clears its flag.
            if (line == kHeading) heading = true;
            if (line.substr(0, kRomLine.size()) == kRomLine) {
                const auto f = fields(line.substr(kRomLine.size()), 2);
                rom = f.size() == 3 && parseWholeNumber(f[0], h.romSize) && f[1].size() == 8 && parseWholeNumber(f[1], h.romCrc, 16) &&
                      isPathText(f[2]);
                if (rom) h.romPath = std::string(f[2]);
            } else if (line.substr(0, kTablePathLine.size()) == kTablePathLine) {
                h.tablePath = std::string(line.substr(kTablePathLine.size()));
                table = isPathText(h.tablePath);
            } else if (line.substr(0, kPointersLine.size()) == kPointersLine) {
                const auto f = fields(line.substr(kPointersLine.size()), 2);
                pointers = f.size() == 3 && f[0].size() == 6 && parseWholeNumber(f[0], h.pointerTable, 16) &&
                           parseWholeNumber(f[1], h.pointerCount) && h.pointerCount > 0 && h.pointerCount <= kMaxPointers &&
                           parseWholeNumber(f[2], h.pointerBits) && (h.pointerBits == 16 || h.pointerBits == 24);
            }
            continue;
        }
        if (!line.empty() && line.front() == '@') {
            const std::optional<uint32_t> address = entryAddress(line);
            if (!address) return Failure(kScriptLine, name, number, kBadEntryLine.format());
            if (!seen.insert(*address).second) return Failure(kScriptLine, name, number, kEntryTwice.format());
            const ScriptHeader& h = script.header;
            const uint32_t step = h.pointerBits / 8;
            // `pointers` comes first because a damaged header line can leave bits that make `step`
            // 0, and the remainder must not be taken then. For 10 pointers of 24 bits at 0x9A8000,
            // addresses 0x9A8000, 0x9A8003 and so on to 0x9A801B pass; 0x9A8004 does not.
            if (!pointers || *address < h.pointerTable || (*address - h.pointerTable) % step != 0 ||
                (*address - h.pointerTable) / step >= h.pointerCount)
                return Failure(kScriptLine, name, number, kNotOfTheDump.format());
            script.entries.push_back({*address, {}, number + 1});
            // Taken again after each push_back, which may move the entries and leave the old
            // pointer dangling.
            entry = &script.entries.back();
            continue;
        }
        if (!entry) {
            if (line.empty()) continue;
            return Failure(kScriptLine, name, number, kTextBeforeEntry.format());
        }
        entry->lines.emplace_back(line);
    }
    if (!heading || !rom || !table || !pointers) return Failure(kScriptLine, name, size_t{1}, kBadHeader.format());
    // An entry of a single empty line is an empty string, as one of none.
    for (ScriptEntry& each : script.entries)
        if (each.lines.size() == 1 && each.lines.front().empty()) each.lines.clear();
    return script;
}
