#include "text_run.h"

#include <algorithm>
#include <filesystem>
#include <vector>

#include "checksum.h"
#include "console.h"
#include "file_io.h"
#include "graphics_table.h"
#include "layout.h"
#include "rom.h"
#include "rom_text.h"
#include "script_file.h"
#include "script_text.h"
#include "text_table.h"
#include "texto_command_line.h"
#include "texto_messages.h"

namespace fs = std::filesystem;

namespace {

using namespace texto_messages;

constexpr const char* kDefaultScript = "roteiro.txt";
constexpr const char* kTemporaryTag = "texto-tmp";
// No script texto writes comes near this: 65536 strings of a bank each would, but no game has them.
constexpr uintmax_t kMaxScriptFile = uintmax_t{64} << 20;

Result<LoadedRom> loadRom(const std::string& name)
{
    std::error_code error;
    const fs::path path = pathFromUtf8(name);
    if (!fs::is_regular_file(path, error)) return Failure(kRomNotFound, name);
    Result<LoadedRom> loaded = readRomImage(path, kMaxRomFileSize);
    if (!loaded.ok()) return Failure(kRomNotFound, name);
    return loaded;
}

// The script of the ROM's strings: each pointer's entry, its string as the table shows it.
Result<Script> dumpScript(const LoadedRom& loaded, const TextTable& table, const ScriptHeader& header)
{
    const std::span<const uint8_t> data = romData(loaded.rom.image);
    const BusMapping mapping = mappingOf(data, loaded.rom.hasCopierHeader, loaded.rom.image);
    Result<std::vector<PointedString>> pointers = readPointers(data, mapping, header);
    if (!pointers.ok()) return pointers.failure();
    const CodeBook book(table);
    Script script;
    script.header = header;
    for (const PointedString& pointer : *pointers) {
        const std::optional<DecodedString> string = decodeString(data, pointer.at, book, kMaxStringBytes);
        if (!string) return Failure(kStringWithoutEnd, pointer.pointer, pointer.target);
        script.entries.push_back({pointer.pointer, string->lines, 0});
    }
    return script;
}

// The script written, unless a file of that name holds another text: that may be the user's
// work, which no dump replaces.
Status writeScript(const std::string& name, const std::string& text, bool& unchanged)
{
    const fs::path path = pathFromUtf8(name);
    std::error_code error;
    if (fs::exists(fs::symlink_status(path, error))) {
        std::vector<uint8_t> there;
        if (!fs::is_regular_file(fs::symlink_status(path, error)) || !readWholeFile(path, there, kMaxScriptFile) ||
            std::string(there.begin(), there.end()) != text)
            return Failure(kScriptExists, name);
        unchanged = true;
        return {};
    }
    if (!writeFileAtomically(path, {reinterpret_cast<const uint8_t*>(text.data()), text.size()}, kTemporaryTag))
        return Failure(kScriptWriteFailed, name);
    return {};
}

int dump(const TextOptions& options, std::ostream& out)
{
    const Result<LoadedRom> loaded = loadRom(*options.dumpRom);
    if (!loaded.ok()) return reportFailure(out, loaded.failure());
    const Result<TextTable> table = readTextTable(*options.table);
    if (!table.ok()) return reportFailure(out, table.failure());
    if (!table->end) return reportFailure(out, Failure(kTableWithoutEnd, *options.table));
    ScriptHeader header;
    header.romSize = loaded->rom.image.size();
    header.romCrc = crc32Of(loaded->rom.image);
    header.romPath = *options.dumpRom;
    header.tablePath = *options.table;
    header.pointerTable = *options.pointerTable;
    header.pointerCount = *options.pointerCount;
    header.pointerBits = options.longPointers ? 24 : 16;
    const Result<Script> script = dumpScript(*loaded, *table, header);
    if (!script.ok()) return reportFailure(out, script.failure());
    const std::string name = options.scriptOut.value_or(kDefaultScript);
    bool unchanged = false;
    if (Status written = writeScript(name, formatScript(*script), unchanged); !written.ok()) return reportFailure(out, written.failure());
    std::vector<size_t> strings;
    {
        const BusMapping mapping = mappingOf(romData(loaded->rom.image), loaded->rom.hasCopierHeader, loaded->rom.image);
        const Result<std::vector<PointedString>> pointers = readPointers(romData(loaded->rom.image), mapping, header);
        for (const PointedString& pointer : *pointers) strings.push_back(pointer.at);
        std::sort(strings.begin(), strings.end());
        strings.erase(std::unique(strings.begin(), strings.end()), strings.end());
    }
    if (unchanged) print(out, kScriptUnchanged, name);
    else print(out, kScriptWritten, name, script->entries.size(), strings.size());
    return 0;
}

int run(std::span<const std::string> args, std::ostream& out)
{
    TextOptions options;
    if (const std::optional<int> status = readCommandLine(args, out, options)) return *status;
    return dump(options, out);
}

}  // namespace

int runTexto(std::span<const std::string> args, std::ostream& out)
{
    return runReportingMemory(out, [&] {
        InterruptScope interrupts;
        return run(args, out);
    });
}
