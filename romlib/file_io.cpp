#include "file_io.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>

#include <fcntl.h>
#ifdef _WIN32
#include <io.h>
#include <share.h>
#include <sys/stat.h>
#else
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace {

bool syncToDisk(std::FILE* file)
{
#ifdef _WIN32
    return _commit(_fileno(file)) == 0;
#else
    return fsync(fileno(file)) == 0;
#endif
}

// So that the rename itself survives a power cut; a no-op where directories cannot be opened.
void syncDirectory([[maybe_unused]] const fs::path& directory)
{
#ifndef _WIN32
    const int descriptor = open(directory.empty() ? "." : directory.c_str(), O_RDONLY);
    if (descriptor >= 0) {
        fsync(descriptor);
        close(descriptor);
    }
#endif
}

// Opens a file for writing that did not exist before.
std::FILE* createExclusively(const fs::path& path)
{
#ifdef _WIN32
    int descriptor = -1;
    if (_wsopen_s(&descriptor, path.c_str(), _O_CREAT | _O_EXCL | _O_WRONLY | _O_BINARY, _SH_DENYNO,
                  _S_IREAD | _S_IWRITE) != 0)
        return nullptr;
    std::FILE* file = _fdopen(descriptor, "wb");
    if (file == nullptr) _close(descriptor);
#else
    const int descriptor = open(path.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
    if (descriptor < 0) return nullptr;
    std::FILE* file = fdopen(descriptor, "wb");
    if (file == nullptr) close(descriptor);
#endif
    return file;
}

// A new file beside the target, created exclusively so that nothing else is ever overwritten.
std::FILE* createTemporaryBeside(const fs::path& target, fs::path& temporary)
{
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary = target;
        temporary += ".tmp" + std::to_string(stamp) + "-" + std::to_string(attempt);
        if (std::FILE* file = createExclusively(temporary)) return file;
    }
    return nullptr;
}

}  // namespace

bool readWholeFile(const fs::path& filePath, std::vector<uint8_t>& bytes, uintmax_t maxSize)
{
    std::error_code error;
    if (!fs::is_regular_file(filePath, error)) return false;
    const uintmax_t size = fs::file_size(filePath, error);
    if (error || size > maxSize) return false;
    std::ifstream file(filePath, std::ios::binary);
    if (!file.is_open()) return false;
    std::vector<uint8_t> content(static_cast<size_t>(size));
    file.read(reinterpret_cast<char*>(content.data()), static_cast<std::streamsize>(content.size()));
    if (static_cast<uintmax_t>(file.gcount()) != size) return false;
    bytes = std::move(content);
    return true;
}

bool writeWholeFile(const fs::path& filePath, std::span<const uint8_t> bytes)
{
    std::ofstream file(filePath, std::ios::binary | std::ios::trunc);
    if (!file.is_open()) return false;
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    file.close();
    return !file.fail();
}

bool replaceFileAtomically(const fs::path& filePath, std::span<const uint8_t> bytes)
{
    std::error_code error;
    fs::path target = filePath;
    if (fs::is_symlink(target, error)) target = fs::canonical(target, error);
    if (error) return false;
    const fs::perms permissions = fs::status(target, error).permissions();
    if (error) return false;

    fs::path temporary;
    std::FILE* file = createTemporaryBeside(target, temporary);
    if (file == nullptr) return false;
    bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    written = std::fflush(file) == 0 && written;
    written = syncToDisk(file) && written;
    written = std::fclose(file) == 0 && written;
    if (written) fs::permissions(temporary, permissions, error);
    if (written && !error) fs::rename(temporary, target, error);
    if (!written || error) {
        fs::remove(temporary, error);
        return false;
    }
    syncDirectory(target.parent_path());
    return true;
}
