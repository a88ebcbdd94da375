// The table's and the script's readers on arbitrary text, the text split at its first NUL: a
// table it takes decodes every string of the text's bytes so that it encodes back to them, and a
// script it takes reads back the same once written again.
#include <string_view>

#include "script_file.h"
#include "script_text.h"
#include "text_table.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const size_t nul = input.find('\0');
    const std::string_view tableText = input.substr(0, nul);
    const std::string_view rest = nul == std::string_view::npos ? std::string_view{} : input.substr(nul + 1);
    const Result<TextTable> table = parseTextTable(tableText, "t.tbl");
    if (table.ok() && table->end) {
        for (const TableEntry& entry : table->entries)
            if (entry.code.empty() || entry.code.size() > kMaxCodeBytes || entry.text.empty()) __builtin_trap();
        const CodeBook book(*table);
        const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(rest.data()), rest.size());
        size_t at = 0;
        while (at < bytes.size()) {
            const std::optional<DecodedString> string = decodeString(bytes, at, book, bytes.size() - at);
            if (!string) break;
            if (string->length == 0) __builtin_trap();
            const Result<std::vector<uint8_t>> back = encodeText(string->lines, book, {"r.txt", 1});
            const size_t textLength = string->length - book.end()->bytes.size();
            if (!back.ok() || back->size() != textLength || !std::equal(back->begin(), back->end(), bytes.begin() + static_cast<std::ptrdiff_t>(at)))
                __builtin_trap();
            at += string->length;
        }
    }
    const Result<Script> script = parseScript(rest, "r.txt");
    if (script.ok()) {
        const std::string text = formatScript(*script);
        const Result<Script> again = parseScript(text, "r.txt");
        if (!again.ok() || formatScript(*again) != text) __builtin_trap();
    }
    return 0;
}
