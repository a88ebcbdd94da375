// One SNES ROM image in memory: its internal header, a cursor placed by
// ROM-data offset or bus address, and little-endian reads at that cursor.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <iostream>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "layout.h"
#include "message.h"
#include "shared_messages.h"

// Flags of Rom::seek and Rom::tell; the lowest flag present decides.
using AddressMode = uint32_t;
inline constexpr AddressMode ADDR_PC = 1;     // ROM-data offset
inline constexpr AddressMode ADDR_HIROM = 2;  // HiROM bus address
inline constexpr AddressMode ADDR_LOROM = 4;  // LoROM bus address


// LoROM bus address -> ROM-data offset; bank bit 23 and address bit 15 are ignored.
uint32_t loRomToPc(uint32_t address);
// ROM-data offset -> LoROM bus address with bank bit 23 set; offsets wrap at 4 MiB.
uint32_t pcToLoRom(uint32_t offset);

// File position of the internal header that Rom::parseHeader takes: the LoROM position when
// its map-mode byte is 0x20 or 0x30, else the HiROM one with 0x21 or 0x31; none otherwise.
std::optional<size_t> findInternalHeader(std::span<const uint8_t> image, bool hasCopierHeader);

// The fields of an internal header.
struct InternalHeader {
    char title[kTitleLength + 1] = {};  // NUL-terminated
    uint8_t mapMode = 0;
    uint8_t version = 0;
    uint32_t checksumComplement = 0;
    uint32_t checksum = 0;
};
// The internal header at the place findInternalHeader gives; none when neither place has one.
std::optional<InternalHeader> readInternalHeader(std::span<const uint8_t> image, bool hasCopierHeader);

struct DictionaryEntry {
    int32_t code = 0;
    std::string text;
};

class Rom {
public:
    std::string path;
    std::string tablePath;
    std::string dictionaryPath;
    std::vector<uint8_t> image;  // the whole file, copier header included
    bool hasCopierHeader = false;
    char title[kTitleLength + 1] = {};  // always NUL-terminated
    uint8_t mapMode = 0;
    uint8_t version = 0;
    uint32_t checksumComplement = 0;
    uint32_t checksum = 0;
    std::array<uint8_t, 256> tableCodes{};
    std::array<char, 256> tableChars{};
    int32_t tableCount = 0;
    uint32_t cursor = 0;  // index into image, copier header included
    int32_t fileSize = 0;
    std::vector<DictionaryEntry> dictionary;

    // Remembers the image file's path; nothing is read yet.
    void setPath(const std::string& romPath);
    // Reads the whole file at path and finds its internal header. Returns 0, or 1 after
    // printing a message when the file cannot be opened, is not a regular file or reads short.
    int load(std::ostream& out = std::cout);
    // Copies the internal header's fields (LoROM position first); prints "Rom inválida!" when
    // neither position carries a valid map-mode byte, leaving the fields as they were.
    void parseHeader(std::ostream& out = std::cout);

    // Places the cursor at an address of the given mode, copier header accounted for.
    void seek(uint32_t address, AddressMode mode);
    // The cursor as an address of the given mode (HiROM in banks 0x80-0xBF).
    uint32_t tell(AddressMode mode) const;

    // Bytes that lie at and after the cursor inside the image.
    size_t bytesLeft() const { return cursor < image.size() ? image.size() - cursor : 0; }
    // Reads at the cursor and advance it; bytes outside the image read as 0, never out of bounds.
    uint8_t readByte();
    uint32_t readWord();
    uint32_t readLong();

    // ROM-data offset -> HiROM bus address in banks 0xC0-0xFF.
    uint32_t pcToHiRom(uint32_t offset) const;

    // Character table (lines "%x=%c"): replaces the table from the file at tablePath.
    // Returns 0, or 1 after a message when the file cannot be opened (the old table stays).
    int setTablePath(const std::string& filePath, std::ostream& out = std::cout);
    int loadTable(std::ostream& out = std::cout);
    // The table from a text in memory, as loadTable takes it from its file.
    void readTable(std::string_view text);
    // The character of the first entry with this code, or NUL.
    char lookupChar(uint8_t code) const;
    // Reloads the image, follows the 16-bit pointer at a HiROM address within its bank and
    // prints up to 32 mapped characters ending before "@", then a line end.
    void printText(uint32_t address, std::ostream& out = std::cout);
    // printText on the image as it is, without reloading it.
    void printLoadedText(uint32_t address, std::ostream& out = std::cout);

    // Dictionary (lines of a hexadecimal code and a text): appends the file's entries.
    // Returns 0, or 1 after a message when the file cannot be opened.
    int setDictionaryPath(const std::string& filePath, std::ostream& out = std::cout);
    int loadDictionary(std::ostream& out = std::cout);
    // The entries of a text in memory, appended as loadDictionary appends its file's.
    void readDictionary(std::string_view text);
    // Appends the text of the first entry with this code, or "{%04x}" when there is none.
    void encodeValue(int32_t code, std::string& output) const;

    // Copies the fields of a header found (parseHeader's work without its message).
    void takeHeader(const InternalHeader& header);

private:
    uint32_t headerBase() const { return copierHeaderBytes(hasCopierHeader); }
};

// A game image read whole, for the programs: the file at `path`, at most maxSize bytes, with its
// copier header told by its size and its internal header parsed; `headerFound` false when it has
// none (the fields stay zero). kOpenFileError when the file is missing, no regular file, larger
// or reads short. Nothing is printed: the caller says what it means.
struct LoadedRom {
    Rom rom;
    bool headerFound = false;
};
Result<LoadedRom> readRomImage(const std::filesystem::path& path, uintmax_t maxSize);
// The same for an image already in memory (the file is the layer above).
LoadedRom romFromImage(std::vector<uint8_t> image);
