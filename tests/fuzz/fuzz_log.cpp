// The log.txt reader on arbitrary text.
#include <string_view>

#include "extraction_log.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const Result<ExtractionLog> log = parseExtractionLog({reinterpret_cast<const char*>(data), size});
    if (!log.ok()) {
        if (log.failure().text().empty()) __builtin_trap();  // every refusal says why
        return 0;
    }
    for (const LogEntry& entry : log->entries) {
        // With position 0, rfind looks for the prefix at the start of the name only.
        if (entry.name.rfind("grafico_", 0) != 0) __builtin_trap();
        // An accepted name has neither kind of path separator and no "..", so it cannot lead into
        // another directory.
        if (entry.name.find('/') != std::string::npos || entry.name.find('\\') != std::string::npos ||
            entry.name.find("..") != std::string::npos)
            __builtin_trap();
    }
    return 0;
}
