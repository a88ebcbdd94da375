// demo_rom make OUT.smc [--header]   writes a synthetic image of the expected game, its first
//                                    entries a font, sprites and a title screen with its map
// demo_rom paleta OUT.bin            writes their palette, as an emulator dumps CGRAM
// demo_rom tabela OUT.tbl            writes the table of the font's codes, which its script uses
// demo_rom edit FILE...              inverts the first tile of each graphics file in place
#include <iostream>
#include <string>
#include <vector>

#include "checksum.h"
#include "demo_graphics.h"
#include "graphics_table.h"
#include "rom_builder.h"
#include "file_io.h"

namespace {

// Passed to buildGameRom by every make; no argument changes it.
constexpr uint32_t kDemoSeed = 2;
// One 8x8 tile at 4 bits per pixel: 8 * 8 * 4 / 8 = 32 bytes.
constexpr size_t kEditedBytes = 32;

int usage()
{
    std::cout << "uso: demo_rom make SAIDA.smc [--header] | demo_rom paleta SAIDA.bin | demo_rom tabela SAIDA.tbl | demo_rom edit ARQUIVO...\n";
    return 1;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string> args(argv, argv + argc);
    if (args.size() >= 3 && args[1] == "make") {
        GameRom game = buildGameRom(kDemoSeed, kDemoRomSize, demoGraphics());
        placeDemoText(game.image);
        writeInternalHeader(game.image, kExpectedTitle, 0x20, kLoRomHeaderOffset, romChecksum(game.image));
        const bool header = args.size() > 3 && args[3] == "--header";
        if (!writeWholeFile(args[2], header ? withCopierHeader(game.image) : game.image)) {
            std::cout << "erro de escrita: " << args[2] << '\n';
            return 1;
        }
        std::cout << "ROM de demonstração: " << args[2] << '\n';
        return 0;
    }
    if (args.size() == 3 && args[1] == "tabela") {
        const std::string table = demoTable();
        if (!writeWholeFile(args[2], std::vector<uint8_t>(table.begin(), table.end()))) {
            std::cout << "erro de escrita: " << args[2] << '\n';
            return 1;
        }
        std::cout << "tabela de demonstração: " << args[2] << '\n';
        return 0;
    }
    if (args.size() == 3 && args[1] == "paleta") {
        if (!writeWholeFile(args[2], demoPalette())) {
            std::cout << "erro de escrita: " << args[2] << '\n';
            return 1;
        }
        std::cout << "paleta de demonstração: " << args[2] << '\n';
        return 0;
    }
    if (args.size() >= 3 && args[1] == "edit") {
        for (size_t i = 2; i < args.size(); ++i) {
            std::vector<uint8_t> bytes;
            if (!readWholeFile(args[i], bytes)) {
                std::cout << "erro de leitura: " << args[i] << '\n';
                return 1;
            }
            for (size_t k = 0; k < bytes.size() && k < kEditedBytes; ++k) bytes[k] ^= 0xFF;
            if (!writeWholeFile(args[i], bytes)) {
                std::cout << "erro de escrita: " << args[i] << '\n';
                return 1;
            }
            std::cout << "editado: " << args[i] << '\n';
        }
        return 0;
    }
    return usage();
}
