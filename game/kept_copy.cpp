/*
 * Names, lists and picks the copies kept beside an image. newestKeptCopy takes its candidates from
 * keptCopiesBeside, which accepts the name pattern that keptCopyName builds; a change to one
 * pattern needs the same change in the other.
 */
#include "kept_copy.h"

#include <string>
#include <system_error>

#include "file_io.h"
#include "graphics_table.h"

namespace fs = std::filesystem;

fs::path keptCopyName(const fs::path& image, int n)
{
    fs::path name = image.stem();
    // For "jogo.sfc", 1 gives "jogo.original.sfc" and 2 gives "jogo.original-2.sfc".
    name += n == 1 ? ".original" : ".original-" + std::to_string(n);
    name += image.extension();
    return image.parent_path() / name;
}

std::vector<fs::path> keptCopiesBeside(const fs::path& image)
{
    const std::string stem = utf8FromPath(image.stem()) + ".original";
    const std::string extension = utf8FromPath(image.extension());
    // A bare file name has an empty parent, which cannot be listed; "." stands in for the listing,
    // while the paths returned keep the image's own form.
    const fs::path folder = image.has_parent_path() ? image.parent_path() : fs::path(".");
    std::vector<fs::path> copies;
    std::error_code error;
    for (fs::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
        const std::string name = utf8FromPath(entry->path().filename());
        // The length test keeps stem and extension from matching the same characters.
        if (name.size() < stem.size() + extension.size() || !name.starts_with(stem) || !name.ends_with(extension)) continue;
        const std::string middle = name.substr(stem.size(), name.size() - stem.size() - extension.size());
        const bool numbered = middle.size() > 1 && middle[0] == '-' && middle.find_first_not_of("0123456789", 1) == std::string::npos;
        if (!middle.empty() && !numbered) continue;
        const fs::path copy = image.parent_path() / entry->path().filename();
        std::error_code ignored;
        // symlink_status does not follow links, so a link is no copy.
        if (fs::is_regular_file(fs::symlink_status(copy, ignored)) && !reachSameFile(copy, image)) copies.push_back(copy);
    }
    return copies;
}

std::optional<KeptCopy> newestKeptCopy(const fs::path& image)
{
    std::optional<KeptCopy> newest;
    fs::file_time_type newestTime{};
    for (const fs::path& copy : keptCopiesBeside(image)) {
        std::error_code error;
        const fs::file_time_type changed = fs::last_write_time(copy, error);
        // Time is compared before the file is read, which spares reading older copies. newestTime
        // moves on only for a file that proves to be the game's.
        if (error || (newest && changed <= newestTime)) continue;
        std::vector<uint8_t> bytes;
        if (!readWholeFile(copy, bytes, kMaxRomFileSize) || !isTheGamesImage(bytes)) continue;
        newest = KeptCopy{copy, std::move(bytes)};
        newestTime = changed;
    }
    return newest;
}
