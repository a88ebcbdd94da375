// The log.txt reader on arbitrary text.
#include <sstream>
#include <string_view>

#include "compressor/extraction_log.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ExtractionLog log;
    std::ostringstream out;
    const int status = parseExtractionLog({reinterpret_cast<const char*>(data), size}, log, out);
    if (status == 1 && out.str().empty()) __builtin_trap();  // every refusal says why
    for (const LogEntry& entry : log.entries) {
        if (entry.name.rfind("grafico_", 0) != 0) __builtin_trap();
        if (entry.name.find('/') != std::string::npos || entry.name.find('\\') != std::string::npos ||
            entry.name.find("..") != std::string::npos)
            __builtin_trap();
    }
    return 0;
}
