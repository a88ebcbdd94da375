#include "extract.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <vector>

#include "decompress.h"
#include "graphics_table.h"
#include "romlib/console.h"
#include "romlib/file_io.h"
#include "romlib/rom.h"

namespace {

constexpr std::string_view kBanner = "Descompressor v1.0";
constexpr std::string_view kUsage = "Uso:\ndescompressor.exe -i <rom>\n";
constexpr std::string_view kOverwriteQuestion =
    "Você já extraiu os arquivos anteriormente. Deseja sobrescrever? (s,n)";
constexpr std::string_view kRomNotFound = "Arquivo não encontrado.";
constexpr std::string_view kWrongGame = "A ROM não aparenta ser do jogo esperado!\nROMNAME:[%s]\n";
constexpr std::string_view kChecksum = "checksum: %x\n";
constexpr std::string_view kLogWriteError = "Erro de escrita.";
constexpr std::string_view kGraphicsWriteError = "Erro de escrita de %s\n";
constexpr std::string_view kEntryOutsideRom = "Entrada %06x da tabela fora da ROM.\n";
constexpr std::string_view kBlockOutsideRom = "Bloco da entrada %06x (ponteiro %06x) passa do fim da ROM.\n";
constexpr int kArgumentCount = 3;

// The path taken after the last argument that begins with "-i", if any.
std::optional<std::string> romPathArgument(std::span<const std::string> args)
{
    std::optional<std::string> romPath;
    for (size_t i = 1; i < args.size(); ++i) {
        if (args[i].size() >= 2 && args[i][0] == '-' && args[i][1] == 'i' && i + 1 < args.size()) {
            romPath = args[i + 1];
            ++i;
        }
    }
    return romPath;
}

int extract(std::span<const std::string> args, std::istream& in, std::ostream& out)
{
    Rom rom;
    beginProgram(out, kBanner);

    const std::optional<std::string> romPath = romPathArgument(args);
    if (args.size() != kArgumentCount || !romPath) {
        printLine(out, kUsage);
        return 1;
    }

    std::error_code error;
    if (std::filesystem::is_directory(kGraphicsDirectory, error)) {
        printLine(out, kOverwriteQuestion);
        out.flush();
        if (in.get() == 'n') return 1;
    }

    rom.setPath(*romPath);
    if (rom.load(out) != 0) {
        printLine(out, kRomNotFound);
        return 1;
    }
    if (std::memcmp(rom.title, kExpectedTitle, kTitleLength + 1) != 0) {
        print(out, kWrongGame, rom.title);
        return 1;
    }
    print(out, kChecksum, static_cast<unsigned>(rom.checksum));

    std::ofstream log(kLogFileName, std::ios::trunc);
    if (!log.is_open()) {
        printLine(out, kLogWriteError);
        return 1;
    }
    log << *romPath << '\n' << kTableEntries << '\n';

    std::vector<uint8_t> block;
    for (uint32_t index = 0; index < kTableEntries; ++index) {
        const uint32_t entryAddress = tableEntryAddress(index);
        rom.seek(entryAddress, ADDR_LOROM);
        if (rom.bytesLeft() < kTableEntrySize) {
            print(out, kEntryOutsideRom, static_cast<unsigned>(entryAddress));
            return 1;
        }
        const uint32_t pointer = rom.readLong();
        const auto declaredSize = static_cast<uint16_t>(rom.readWord());

        block.assign(size_t{declaredSize} + kDecodeSlack, 0);
        rom.seek(pointer, ADDR_LOROM);
        const DecodeResult decoded = decompressBlock(rom, declaredSize, block);
        if (decoded.truncated) {
            print(out, kBlockOutsideRom, static_cast<unsigned>(entryAddress), static_cast<unsigned>(pointer));
            return 1;
        }

        std::filesystem::create_directory(kGraphicsDirectory, error);
        const std::string filePath = graphicsFilePath(graphicsFileName(entryAddress));
        if (!writeWholeFile(filePath, std::span(block).first(decoded.producedLength))) {
            print(out, kGraphicsWriteError, filePath.c_str());
            return 1;
        }

        char line[80];
        std::snprintf(line, sizeof line, "grafico_%06x.bin %06x %04x %06x\n", static_cast<unsigned>(entryAddress),
                      static_cast<unsigned>(pointer), static_cast<unsigned>(decoded.blockLength),
                      static_cast<unsigned>(loRomToPc(pointer + decoded.blockLength)));
        log << line;
        if (!log) {
            printLine(out, kLogWriteError);
            return 1;
        }
    }

    log.close();
    if (log.fail()) {
        printLine(out, kLogWriteError);
        return 1;
    }
    return 0;
}

}  // namespace

int runDescompressor(std::span<const std::string> args, std::istream& in, std::ostream& out)
{
    return runReportingMemory(out, [&] { return extract(args, in, out); });
}
