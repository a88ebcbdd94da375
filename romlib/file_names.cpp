/*
 * Turns names into forms that can be compared and asks the system what stands behind a name,
 * without reading any file's content. Telling files apart rests on two kinds of evidence: the
 * volume and index of a file that can be looked up, or else the text left once resolvedPath has
 * followed the links. Nothing is kept between calls, so an answer describes the file system only
 * at the moment of asking. File system errors come back as fallback values, such as the unresolved
 * path, an empty optional or a refusal.
 */
#include <cctype>
#include <cwctype>
#include <string>

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "file_io.h"
#include "file_steps.h"
#include "text_encoding.h"
#include "console_host.h"

namespace fs = std::filesystem;

#ifdef _WIN32
namespace {

// The resolved name in lower case: how Windows, whose names are in either case, tells them apart.
std::wstring caseFoldedName(const fs::path& filePath)
{
    std::wstring name = resolvedPath(filePath).wstring();
    for (wchar_t& c : name) c = static_cast<wchar_t>(std::towlower(c));
    return name;
}

}  // namespace
#endif

fs::path pathFromUtf8(std::string_view text)
{
#ifdef _WIN32
    if (!isUtf8(text)) {
        const std::u16string wide = windows1252ToUtf16(text);
        // Both character types are 16 bits wide on Windows, so copying unit by unit keeps
        // surrogate pairs whole.
        return fs::path(std::wstring(wide.begin(), wide.end()));
    }
    // A char8_t string makes the path read the bytes as UTF-8; a plain std::string would be read
    // in the system's code page.
    return fs::path(std::u8string(text.begin(), text.end()));
#else
    return fs::path(std::string(text));
#endif
}

std::string utf8FromPath(const fs::path& filePath)
{
#ifdef _WIN32
    const std::u8string text = filePath.u8string();
    return std::string(text.begin(), text.end());
#else
    return filePath.string();
#endif
}

// The last links are walked by hand because weakly_canonical resolves only the part of a path that
// exists, and would leave a dangling link under its own name.
fs::path resolvedPath(const fs::path& filePath)
{
    std::error_code error;
    fs::path path = fs::absolute(filePath, error);
    // A bounded walk: a loop of links ends it as the system would refuse it.
    for (int links = 0; links < 40 && fs::is_symlink(fs::symlink_status(path, error)); ++links) {
        const fs::path target = fs::read_symlink(path, error);
        if (error) break;
        // A relative target counts from the link's folder, not the current one: /a/b linking to c
        // gives /a/c.
        path = target.is_absolute() ? target : path.parent_path() / target;
    }
    const fs::path resolved = fs::weakly_canonical(path, error);
    return (error ? path : resolved).lexically_normal();
}

bool sameResolvedName(const fs::path& a, const fs::path& b)
{
#ifdef _WIN32
    return caseFoldedName(a) == caseFoldedName(b);
#else
    return resolvedPath(a) == resolvedPath(b);
#endif
}

bool reachSameFile(const fs::path& a, const fs::path& b)
{
    std::error_code error;
    // Hard links resolve to different names, so only the files themselves can show they are one.
    // If either is missing there is nothing to compare but the names.
    if (fs::exists(a, error) && fs::exists(b, error)) return fs::equivalent(a, b, error);
    return sameResolvedName(a, b);
}

std::string file_steps::identityOfFile(unsigned long long volume, unsigned long long index)
{
    // The separators keep pairs apart: volume 1, index 23 gives "i:1:23", and volume 12, index 3
    // gives "i:12:3". The "i:" also keeps these keys from meeting the "n:" ones made from names.
    return "i:" + std::to_string(volume) + ":" + std::to_string(index);
}

std::string fileIdentity(const fs::path& filePath)
{
#ifndef _WIN32
    struct stat status {};
    if (stat(filePath.c_str(), &status) == 0)
        return file_steps::identityOfFile(status.st_dev, status.st_ino);
    return "n:" + resolvedPath(filePath).string();
#else
    // The volume and the file index where the file is there: one key for every name of it, its
    // hard links and its 8.3 name included, for one open of the file.
    HANDLE file = CreateFileW(filePath.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    // The open asks for no read or write access, and backup semantics let it take a folder too. If
    // the open or the query fails, the key comes from the name.
    if (file != INVALID_HANDLE_VALUE) {
        BY_HANDLE_FILE_INFORMATION information{};
        const bool known = GetFileInformationByHandle(file, &information) != 0;
        CloseHandle(file);
        if (known)
            return file_steps::identityOfFile(information.dwVolumeSerialNumber,
                                              (uint64_t{information.nFileIndexHigh} << 32) | information.nFileIndexLow);
    }
    const std::u8string utf8 = fs::path(caseFoldedName(filePath)).u8string();
    return "n:" + std::string(utf8.begin(), utf8.end());
#endif
}

#ifndef _WIN32
FileStamp file_steps::stampOf(const struct stat& status)
{
#ifdef __APPLE__
    const struct timespec& modified = status.st_mtimespec;
#else
    const struct timespec& modified = status.st_mtim;
#endif
    // The seconds are widened before multiplying, so a 32-bit time_t cannot overflow: 2 s and 5 ns
    // give 2000000005.
    return {static_cast<uint64_t>(status.st_size), static_cast<int64_t>(modified.tv_sec) * 1000000000 + modified.tv_nsec};
}
#endif

WriteAccess writeAccessOf(const fs::path& filePath)
{
#ifdef _WIN32
    // Everything is shared, so this open itself shuts out no other program. OPEN_EXISTING means a
    // missing file is not created but ends as refused.
    const HANDLE file = CreateFileW(filePath.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        CloseHandle(file);
        return WriteAccess::writable;
    }
    switch (GetLastError()) {
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION: return WriteAccess::heldByAnother;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT: return WriteAccess::readOnly;
    default: return WriteAccess::refused;
    }
#else
    // Without O_CREAT or O_TRUNC the probe neither makes a file nor empties one, and O_NONBLOCK
    // keeps it from waiting on a device.
    const int descriptor = open(filePath.c_str(), O_RDWR | O_CLOEXEC | O_NONBLOCK);
    if (descriptor >= 0) {
        close(descriptor);
        return WriteAccess::writable;
    }
    switch (errno) {
    case ETXTBSY: return WriteAccess::heldByAnother;
    case EACCES:
    case EPERM:
    case EROFS: return WriteAccess::readOnly;
    default: return WriteAccess::refused;
    }
#endif
}

std::optional<FileStamp> fileStampOf(const fs::path& filePath)
{
#ifdef _WIN32
    // The attributes by name, with no open: the same fields as a folder's listing gives.
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(filePath.c_str(), GetFileExInfoStandard, &data) ||
        (data.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE)) != 0)
        return std::nullopt;
    return FileStamp{(uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow,
                     static_cast<int64_t>((uint64_t{data.ftLastWriteTime.dwHighDateTime} << 32) | data.ftLastWriteTime.dwLowDateTime)};
#else
    struct stat status {};
    // lstat does not follow a link, so a link fails the regular-file test even when its target
    // would pass.
    if (filePath.empty() || lstat(filePath.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
    return file_steps::stampOf(status);
#endif
}

bool isPlaceForAFile(const fs::path& filePath)
{
    if (filePath.empty()) return false;
    std::error_code error;
    // The error is not consulted, since a missing file may set it too. A status that cannot be
    // determined has neither type below, so the answer is false.
    const fs::file_status status = fs::status(filePath, error);
    return status.type() == fs::file_type::not_found || status.type() == fs::file_type::regular;
}

std::string lowerCase(std::string text)
{
    // tolower is undefined for negative values, which a plain char above 127 may hold, hence the
    // cast.
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string lowerExtension(const fs::path& filePath)
{
    return lowerCase(filePath.extension().string());
}

#ifdef _WIN32
// The one name of a file, whatever name it was given (a short 8.3 name, another path, a link): its
// final path where it is there, else its folder's so and its own name.
fs::path file_steps::finalName(const fs::path& filePath)
{
    std::error_code error;
    const fs::path absolute = fs::absolute(filePath, error);
    HANDLE file = CreateFileW(absolute.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    // A name that cannot be opened takes its folder's final name plus its own last part, climbing
    // as far as needed. The climb ends at a root, which is its own parent.
    if (file == INVALID_HANDLE_VALUE) {
        const fs::path folder = absolute.parent_path();
        return folder == absolute ? absolute : finalName(folder) / absolute.filename();
    }
    std::wstring name(MAX_PATH, L'\0');
    DWORD length = GetFinalPathNameByHandleW(file, name.data(), static_cast<DWORD>(name.size()), FILE_NAME_NORMALIZED);
    // When the buffer is too small the call returns the size needed, so a result not below the
    // buffer's size means asking again with more room.
    if (length >= name.size()) {
        name.resize(length + 1);
        length = GetFinalPathNameByHandleW(file, name.data(), static_cast<DWORD>(name.size()), FILE_NAME_NORMALIZED);
    }
    CloseHandle(file);
    if (length == 0 || length >= name.size()) return absolute;
    // Drops the unused zeros of the buffer, which would otherwise become part of the path.
    name.resize(length);
    return fs::path(name);
}
#endif
