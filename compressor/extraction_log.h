// Reading log.txt, as the extracting program writes it: line 1 the ROM path, line 2 the
// entry count, then one line per entry whose first token is the graphics file's name.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

struct LogEntry {
    std::string name;           // graphics file inside arquivos/
    uint32_t entryAddress = 0;  // LoROM address of its pointer table entry, from the name
    uint32_t newPointer = 0;    // set when the block is placed
    int line = 0;               // line of log.txt, for messages
};

struct ExtractionLog {
    std::string romPath;
    std::vector<LogEntry> entries;
};

// Parses a log's text; LF and CR LF line ends read the same. Returns 0, or 1 after a message
// naming the line when the count is not a number, lines are missing or a name is not
// "grafico_" and hexadecimal digits, or could leave arquivos/ ("/", "\\" or "..").
int parseExtractionLog(std::string_view text, ExtractionLog& log, std::ostream& out);

// Reads and parses the file; "Erro de leitura do arquivo log.txt" when it cannot be read.
int readExtractionLog(const std::string& filePath, ExtractionLog& log, std::ostream& out);
