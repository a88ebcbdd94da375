// The files through which the two programs meet: the graphics files in arquivos/, named
// after their table entry, and log.txt, which lists them:
//   line 1   the ROM path
//   line 2   the entry count, in decimal
//   then     one line per entry: "grafico_%06x.bin %06x %04x %06x", the file's name (its
//            digits the entry address), the pointer read, the block length and the ROM-data
//            offset after the block. Readers use the name alone.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "message.h"
#include "shared_messages.h"

inline constexpr const char* kGraphicsDirectory = "arquivos";
inline constexpr const char* kLogFileName = "log.txt";

// "grafico_86fa01.bin": the graphics file of the table entry at that address.
std::string graphicsFileName(uint32_t entryAddress);
// The file inside arquivos/, with this platform's separator.
std::filesystem::path graphicsFilePath(std::string_view fileName);

// log.txt is a text file: its lines end as this platform's do.
#ifdef _WIN32
inline constexpr std::string_view kLogLineEnd = "\r\n";
#else
inline constexpr std::string_view kLogLineEnd = "\n";
#endif

// Lines 1 and 2, each with its line end.
std::string formatLogHead(std::string_view romPath, uint32_t entryCount);
// An entry line, without its line end.
std::string formatLogEntry(uint32_t entryAddress, uint32_t pointer, uint32_t blockLength);

struct LogEntry {
    std::string name;           // graphics file inside arquivos/
    uint32_t entryAddress = 0;  // LoROM address of its pointer table entry, from the name
    int line = 0;               // line of log.txt, for messages
    // What descompressor noted after the name, when the line has it: the pointer it read and
    // the block's length. Only for showing; nothing relies on them.
    std::optional<uint32_t> pointer;
    std::optional<uint32_t> blockLength;
};

struct ExtractionLog {
    std::string romPath;
    std::vector<LogEntry> entries;
};


// Parses a log's text; LF and CR LF line ends read the same. Fails, naming the line, when the
// count is not a number of 0 or more, lines are missing, a line that is not blank follows the
// last entry, a name is not one that descompressor writes for a table entry (the case of its
// hexadecimal digits aside) or an entry stands twice.
Result<ExtractionLog> parseExtractionLog(std::string_view text);

// Reads and parses the file; kLogReadError when it is no regular file or cannot be read.
Result<ExtractionLog> readExtractionLog(const std::filesystem::path& filePath);
