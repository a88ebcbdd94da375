#include <algorithm>
#include <cassert>
#include <cstdio>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#ifdef _WIN32
#include <io.h>
#include <process.h>
#include <sys/stat.h>
#include <windows.h>
#else
#include <cerrno>
#include <csignal>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "file_io.h"
#include "file_steps.h"

namespace fs = std::filesystem;

namespace file_steps {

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

// Opens a file for writing that did not exist before, for this user alone until it is done.
std::FILE* createExclusively(const fs::path& path)
{
#ifdef _WIN32
    // With the right to rename it, so that a commit renames the file through this handle (one
    // request to Wine's server, where a rename by name takes three); shared for deletion, so that
    // an interrupt still removes it by name.
    const HANDLE handle = CreateFileW(path.c_str(), GENERIC_WRITE | DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return nullptr;
    const int descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY | _O_BINARY);
    if (descriptor < 0) {
        CloseHandle(handle);
        return nullptr;
    }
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

#ifdef _WIN32
constexpr bool kModeIsReadOnlyFlag = true;
#else
constexpr bool kModeIsReadOnlyFlag = false;
#endif

// The permissions a file created anew gets: read and write for all, less the umask.
fs::perms permissionsOfANewFile()
{
#ifdef _WIN32
    return fs::perms::owner_read | fs::perms::owner_write;
#else
    // The mask is read by setting it, so once a run: no program here changes it.
    static const mode_t mask = [] {
        const mode_t current = umask(0);
        umask(current);
        return current;
    }();
    return static_cast<fs::perms>(0666 & ~mask);
#endif
}

int processId()
{
#ifdef _WIN32
    return _getpid();
#else
    static const int pid = static_cast<int>(getpid());
    return pid;
#endif
}

// Names beside a file stay inside the 255 bytes (or UTF-16 units) that file systems allow a
// name: room is kept for this many after the part taken from the file's name.
constexpr size_t kMaxNameLength = 255;
constexpr size_t kRoomForSuffix = 64;

std::optional<size_t> plainNameAt(const fs::path& filePath)
{
    const fs::path::string_type& text = filePath.native();
#ifdef _WIN32
    if (text.find(L':') != text.npos) return std::nullopt;
    auto separator = [](wchar_t c) { return c == L'/' || c == L'\\'; };
#else
    auto separator = [](char c) { return c == '/'; };
#endif
    size_t at = text.size();
    while (at > 0 && !separator(text[at - 1])) --at;
    if (at == text.size() || (at > 1 && separator(text[at - 2]))) return std::nullopt;
    for (size_t i = at; i < text.size(); ++i)
        if (static_cast<unsigned>(text[i]) >= 0x80) return std::nullopt;
    const size_t length = text.size() - at;
    if (text[at] == '.' && (length == 1 || (length == 2 && text[at + 1] == '.'))) return std::nullopt;
    return at;
}

// The file's name as the start of the names beside it: whole when short enough, else its start
// and a hash of the whole, so that two long names still give two prefixes.
std::string nameStem(const fs::path& target, std::optional<size_t> plain)
{
    // A plain name is ASCII, the same in every encoding the name could be asked in.
    const std::string name = plain ? std::string(target.native().begin() + static_cast<std::ptrdiff_t>(*plain), target.native().end())
                                   : target.filename().string();
    if (name.size() + kRoomForSuffix <= kMaxNameLength) return name;
    uint64_t hash = 0xcbf29ce484222325;  // FNV-1a
    for (const char c : name) hash = (hash ^ static_cast<uint8_t>(c)) * 0x100000001b3;
    char digits[17];
    std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(hash));
    // Cut at a character's start, so that the stem stays valid UTF-8.
    size_t keep = kMaxNameLength - kRoomForSuffix - 17;
    while (keep > 0 && (static_cast<uint8_t>(name[keep]) & 0xC0) == 0x80) --keep;
    return name.substr(0, keep) + "~" + digits;
}

std::string nameStem(const fs::path& target)
{
    return nameStem(target, plainNameAt(target));
}

// "<target's name>.<tag>-": what every temporary file of that target and tag begins with; the
// writer's process id follows.
std::string temporaryPrefix(const fs::path& target, std::string_view tag, std::optional<size_t> plain)
{
    std::string prefix = nameStem(target, plain);
    prefix += '.';
    prefix += tag;
    prefix += '-';
    return prefix;
}

std::string temporaryPrefix(const fs::path& target, std::string_view tag)
{
    return temporaryPrefix(target, tag, plainNameAt(target));
}

// Whether the process that wrote a temporary may still be writing it: another live process.
bool writerAlive(long pid)
{
    if (pid == processId()) return false;
#ifdef _WIN32
    HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(pid));
    if (process == nullptr) return GetLastError() == ERROR_ACCESS_DENIED;
    const bool running = WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
    CloseHandle(process);
    return running;
#else
    return pid > 0 && (kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM);
#endif
}

// The writer's process id in a temporary's name after its prefix ("<pid>-..."); none when the
// name does not go on so.
std::optional<long> writerOf(std::string_view rest)
{
    long pid = 0;
    size_t digits = 0;
    while (digits < rest.size() && digits < 10 && rest[digits] >= '0' && rest[digits] <= '9')
        pid = pid * 10 + (rest[digits++] - '0');
    if (digits == 0 || digits >= rest.size() || rest[digits] != '-') return std::nullopt;
    return pid;
}

bool listNames(const fs::path& folder, std::vector<fs::path::string_type>& names, std::error_code& error)
{
    names.clear();
    error.clear();
#ifdef _WIN32
    for (fs::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error))
        names.push_back(entry->path().filename().native());
    return !error;
#else
    // readdir's names as they are: no path is built for each entry, as an iterator builds one.
    DIR* directory = opendir(folder.c_str());
    if (directory == nullptr) {
        error = std::error_code(errno, std::generic_category());
        return false;
    }
    for (;;) {
        errno = 0;
        const dirent* entry = readdir(directory);
        if (entry == nullptr) {
            if (errno != 0) error = std::error_code(errno, std::generic_category());
            break;
        }
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..") names.emplace_back(name);
    }
    closedir(directory);
    return !error;
#endif
}

}  // namespace file_steps

using namespace file_steps;

namespace {

// Removes the regular files of `directory` whose names begin with a prefix that `matches`
// accepts and whose writer is gone.
// `names`: the folder's, listed already.
template <class Matches>
void removeDeadWritersFiles(const fs::path& directory, const std::vector<fs::path::string_type>& names, Matches matches)
{
    for (const fs::path::string_type& native : names) {
#ifdef _WIN32
        const std::string name = fs::path(native).string();
#else
        const std::string& name = native;
#endif
        const std::optional<size_t> rest = matches(name);
        if (!rest || std::string_view(name).ends_with(kJournalSuffix)) continue;
        const std::optional<long> writer = writerOf(std::string_view(name).substr(*rest));
        std::error_code ignored;
        const fs::path file = directory / native;
        if (writer && !writerAlive(*writer) && fs::is_regular_file(file, ignored)) fs::remove(file, ignored);
    }
}

// A new file beside the target, created exclusively so that nothing else is ever overwritten.
// Each name is armed for removal before the file is created, so that no signal finds the file
// there and the handler not yet set; a name that is taken is disarmed again (it carries this
// process's id, so at worst it was a dead run's leftover).
std::FILE* createTemporaryBeside(const fs::path& target, std::string_view tag, fs::path& temporary,
                                 std::unique_ptr<RemovedOnInterrupt>& removed)
{
    const std::optional<size_t> plain = plainNameAt(target);
    std::string name = temporaryPrefix(target, tag, plain);
    name.append(std::to_string(processId())).push_back('-');
    const size_t stem = name.size();
    for (int attempt = 0; attempt < 100; ++attempt) {
        name.resize(stem);
        name.append(std::to_string(attempt));
        if (plain) {
            fs::path::string_type text = target.native().substr(0, *plain);
            text.append(name.begin(), name.end());  // ASCII: the prefix is the plain name's
            temporary = fs::path(std::move(text));
        } else {
            temporary = target;
            temporary.replace_filename(name);
        }
        removed = std::make_unique<RemovedOnInterrupt>(temporary);
        // A temporary no signal would remove is not made: with every slot taken, the write fails.
        if (!removed->armed()) break;
        if (std::FILE* file = createExclusively(temporary)) return file;
        removed.reset();
    }
    removed.reset();
    temporary.clear();
    return nullptr;
}

// Owner and group as the target's where this process may set them; another owner than its own
// needs privileges a run usually lacks, and then the new file is simply the user's.
void keepOwner([[maybe_unused]] std::FILE* file, [[maybe_unused]] const fs::path& target)
{
#ifndef _WIN32
    struct stat status {};
    if (stat(target.c_str(), &status) == 0 && fchown(fileno(file), status.st_uid, status.st_gid) != 0) {
        // Not allowed to this process: the new file is then its user's own.
    }
#endif
}

}  // namespace

bool readWholeFile(const fs::path& filePath, std::vector<uint8_t>& bytes, uintmax_t maxSize)
{
    std::error_code error;
    // file_size reports anything but a regular file as an error: one look for both.
    const uintmax_t size = fs::file_size(filePath, error);
    if (error || size > maxSize) return false;
    // A C stream with no buffer of its own: one read into the bytes, none of a stream's set-up
    // (a re-extraction reads every graphics file).
#ifdef _WIN32
    std::FILE* file = _wfopen(filePath.c_str(), L"rb");
#else
    std::FILE* file = std::fopen(filePath.c_str(), "rb");
#endif
    if (file == nullptr) return false;
    std::setvbuf(file, nullptr, _IONBF, 0);
    std::vector<uint8_t> content(static_cast<size_t>(size));
    const size_t read = content.empty() ? 0 : std::fread(content.data(), 1, content.size(), file);
    std::fclose(file);
    if (read != content.size()) return false;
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

#ifdef _WIN32
namespace {

// Renames the file open as `file` to `target`, replacing what is there: false when the volume
// or the name does not allow it.
bool renameOpenFile(std::FILE* file, const fs::path& target)
{
    if (file == nullptr) return false;
    std::error_code error;
    const std::wstring full = fs::absolute(target, error).wstring();
    if (error) return false;
    std::vector<unsigned char> buffer(sizeof(FILE_RENAME_INFO) + full.size() * sizeof(wchar_t));
    auto* information = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
    information->ReplaceIfExists = TRUE;
    information->RootDirectory = nullptr;
    information->FileNameLength = static_cast<DWORD>(full.size() * sizeof(wchar_t));
    std::copy(full.begin(), full.end(), information->FileName);
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)));
    return handle != INVALID_HANDLE_VALUE &&
           SetFileInformationByHandle(handle, FileRenameInfo, information, static_cast<DWORD>(buffer.size())) != 0;
}

}  // namespace
#endif

PendingFile::PendingFile(const fs::path& filePath, std::span<const uint8_t> bytes, std::string_view tag,
                         std::optional<fs::perms> permissions, Durability durability, bool knownMissing)
    : durability_(durability)
{
    const FileOperation step;
    std::error_code error;
    target_ = filePath;
    // One look at the name when it is no link: it tells whether a file is replaced, and its mode.
    fs::file_status status = knownMissing ? fs::file_status(fs::file_type::not_found) : fs::symlink_status(target_, error);
    if (status.type() == fs::file_type::not_found) error.clear();  // no error here: it is created
    if (fs::is_symlink(status)) {
        target_ = fs::canonical(target_, error);
        if (!error) status = fs::status(target_, error);
    }
    if (error) return;
    const bool replacing = status.type() != fs::file_type::not_found;
    if (!permissions) permissions = replacing ? status.permissions() : permissionsOfANewFile();

    std::FILE* file = createTemporaryBeside(target_, tag, temporary_, removed_);
    if (file == nullptr) return;
    if (replacing) keepOwner(file, target_);
    bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    written = std::fflush(file) == 0 && written;
    if (durability_ == Durability::synced) written = syncToDisk(file) && written;
#ifdef _WIN32
    open_ = file;  // closed once renamed through it, or discarded
#else
    written = std::fclose(file) == 0 && written;
#endif
    // On Windows a mode is only the read-only attribute, and a new file is writable already:
    // one call fewer a file where it would change nothing.
    const bool changesNothing = kModeIsReadOnlyFlag && (*permissions & fs::perms::owner_write) != fs::perms::none;
    if (written && !changesNothing) fs::permissions(temporary_, *permissions, error);
    if (!written || error) {
        discard();
        return;
    }
    ready_ = true;
}

PendingFile::~PendingFile()
{
    discard();
}

bool PendingFile::commit()
{
    const FileOperation step;
    if (!ready_) return false;
    std::error_code error;
#ifdef _WIN32
    // Through the open handle where the volume allows it, else the move itself (the library's
    // rename looks at the target first, which under Wine scans the whole folder for a name in the
    // other case when the target is new). The bytes were flushed to the system before.
    if (!renameOpenFile(open_, target_)) {
        std::fclose(open_);
        open_ = nullptr;
        if (!MoveFileExW(temporary_.c_str(), target_.c_str(), MOVEFILE_REPLACE_EXISTING))
            error = std::error_code(static_cast<int>(GetLastError()), std::system_category());
    }
    if (open_ != nullptr) std::fclose(open_);
    open_ = nullptr;
#else
    fs::rename(temporary_, target_, error);
#endif
    if (error) {
        discard();
        return false;
    }
    ready_ = false;
    temporary_.clear();
    removed_.reset();
    if (durability_ == Durability::synced) syncDirectory(target_.parent_path());
    return true;
}

void PendingFile::discard()
{
    const FileOperation step;
    std::error_code error;
#ifdef _WIN32
    if (open_ != nullptr) std::fclose(open_);
    open_ = nullptr;
#endif
    if (!temporary_.empty()) fs::remove(temporary_, error);
    temporary_.clear();
    removed_.reset();
    ready_ = false;
}

bool writeFileAtomically(const fs::path& filePath, std::span<const uint8_t> bytes, std::string_view tag,
                         std::optional<fs::perms> permissions, Durability durability)
{
    removeLeftovers(filePath, tag);
    PendingFile pending(filePath, bytes, tag, permissions, durability);
    return pending.commit();
}

void syncFolder(const fs::path& folder)
{
    syncDirectory(folder);
}

void removeLeftovers(const fs::path& filePath, std::string_view tag)
{
    std::error_code error;
    fs::path target = filePath;
    if (fs::is_symlink(fs::symlink_status(target, error))) target = fs::canonical(target, error);
    const std::string prefix = temporaryPrefix(target, tag);
    const fs::path directory = target.has_parent_path() ? target.parent_path() : fs::path(".");
    std::vector<fs::path::string_type> names;
    listNames(directory, names, error);  // what could be listed, even when not all of it
    removeDeadWritersFiles(directory, names, [&](const std::string& name) -> std::optional<size_t> {
        if (name.size() > prefix.size() && name.compare(0, prefix.size(), prefix) == 0) return prefix.size();
        return std::nullopt;
    });
}

void removeLeftoversIn(const fs::path& directory, std::string_view tag, std::string_view subfolders)
{
    std::string marker = ".";
    marker.append(tag).push_back('-');
    std::error_code error;
    std::vector<fs::path::string_type> names;
    listNames(directory, names, error);  // what could be listed, even when not all of it
    removeDeadWritersFiles(directory, names, [&](const std::string& name) -> std::optional<size_t> {
        const size_t at = name.rfind(marker);
        if (at == std::string::npos || at == 0) return std::nullopt;
        return at + marker.size();
    });
    if (subfolders.empty()) return;
    assert(std::all_of(subfolders.begin(), subfolders.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }));
    const fs::path::string_type wanted(subfolders.begin(), subfolders.end());
    for (const fs::path::string_type& native : names) {
        if (native.compare(0, wanted.size(), wanted) != 0) continue;
        const fs::path folder = directory / native;
        std::error_code ignored;
        if (fs::is_directory(fs::symlink_status(folder, ignored))) removeLeftoversIn(folder, tag);
    }
}
