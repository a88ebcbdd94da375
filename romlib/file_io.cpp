#include "file_io.h"

#include <cctype>
#include <csignal>
#include <cstdio>
#include <cwctype>
#include <fstream>
#include <optional>
#include <string>

#include <fcntl.h>
#ifdef _WIN32
#include <io.h>
#include <process.h>
#include <share.h>
#include <sys/stat.h>
#include <windows.h>
#else
#include <cerrno>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "console.h"
#include "console_host.h"
#include "text_lines.h"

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

// Opens a file for writing that did not exist before, for this user alone until it is done.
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

// The permissions a file created anew gets: read and write for all, less the umask.
fs::perms permissionsOfANewFile()
{
#ifdef _WIN32
    return fs::perms::owner_read | fs::perms::owner_write;
#else
    const mode_t mask = umask(0);
    umask(mask);
    return static_cast<fs::perms>(0666 & ~mask);
#endif
}

int processId()
{
#ifdef _WIN32
    return _getpid();
#else
    return static_cast<int>(getpid());
#endif
}

// The temporary files being written, removed by the handler of a signal that ends the program
// meanwhile. The handler touches only fixed buffers, flags and unlink (async-signal-safe).
#ifdef _WIN32
using NativeChar = wchar_t;
#else
using NativeChar = char;
#endif
constexpr size_t kPendingSlots = 8;
NativeChar pendingPaths[kPendingSlots][4096];
volatile std::sig_atomic_t pendingArmed[kPendingSlots] = {};
constexpr int kInterruptions[] = {
    SIGINT,
    SIGTERM,
#ifndef _WIN32
    SIGHUP,
#endif
};
void (*previousHandlers[std::size(kInterruptions)])(int) = {};
size_t pendingCount = 0;

// While a pair of files is committed, what puts the first one back: 1 renames restoreFrom over
// restoreTo (its old content), 2 removes restoreTo (it had none).
NativeChar restoreFrom[4096];
NativeChar restoreTo[4096];
volatile std::sig_atomic_t restoreArmed = 0;
// Set once the run's outputs are being put in place: a signal no longer ends it.
volatile std::sig_atomic_t runFinishing = 0;

#ifdef _WIN32
int renameNative(const NativeChar* from, const NativeChar* to)
{
    return MoveFileExW(from, to, MOVEFILE_REPLACE_EXISTING) ? 0 : -1;
}
int unlinkNative(const NativeChar* path)
{
    return _wunlink(path);
}
#else
int renameNative(const NativeChar* from, const NativeChar* to)
{
    return std::rename(from, to);
}
int unlinkNative(const NativeChar* path)
{
    return unlink(path);
}
#endif

bool copyNative(const fs::path& path, NativeChar (&buffer)[4096])
{
    const auto& native = path.native();
    if (native.size() >= std::size(buffer)) return false;
    std::copy(native.begin(), native.end(), buffer);
    buffer[native.size()] = 0;
    return true;
}

// What a stopped run says, last, on a line of its own: plain ASCII, the same bytes in every code page.
constexpr char kInterrupted[] = "\nInterrompido.\n";

// Puts back a half-committed pair, removes the temporaries and says so; async-signal-safe.
void undoPending()
{
    if (restoreArmed == 1) renameNative(restoreFrom, restoreTo);
    if (restoreArmed == 2) unlinkNative(restoreTo);
    for (size_t slot = 0; slot < kPendingSlots; ++slot)
        if (pendingArmed[slot]) unlinkNative(pendingPaths[slot]);
    // After a message printed bare, the word starts a line of its own.
    const char* word = outputLineOpen() ? kInterrupted : kInterrupted + 1;
    const size_t length = sizeof kInterrupted - (outputLineOpen() ? 1 : 2);
#ifdef _WIN32
    [[maybe_unused]] const int written = _write(1, word, static_cast<unsigned>(length));
#else
    [[maybe_unused]] const ssize_t written = write(STDOUT_FILENO, word, length);
#endif
}

extern "C" void removePendingAndExit(int)
{
    if (runFinishing) return;
    undoPending();
    _exit(1);
}

#ifdef _WIN32
// Windows delivers Ctrl-C on a thread of its own, while the main thread goes on: each step on
// the files that a stop must not cut in two (a temporary written, a rename, the two renames of a
// pair) holds this, and the handler waits for it, so that it undoes only what is whole.
CRITICAL_SECTION fileOperations;
const bool fileOperationsReady = (InitializeCriticalSection(&fileOperations), true);

// Ctrl-C, Ctrl-Break and the console's window closed reach a console program here: once the
// main thread's step on the files is done, the run ends as a signal ends it. One whose files are
// in place (a pair's second rename included) is let finish.
BOOL WINAPI consoleInterrupted(DWORD event)
{
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT) return FALSE;
    EnterCriticalSection(&fileOperations);
    if (runFinishing) {
        LeaveCriticalSection(&fileOperations);
        // A closed window ends the process once this returns: wait for the run to end first.
        if (event == CTRL_CLOSE_EVENT) Sleep(INFINITE);
        return TRUE;
    }
    undoPending();
    _exit(1);
}

// Held by the main thread over a step the handler must not cut (recursive: a pair's commit
// holds it over the commits of its files).
class FileOperation {
public:
    FileOperation() { EnterCriticalSection(&fileOperations); }
    ~FileOperation() { LeaveCriticalSection(&fileOperations); }
    FileOperation(const FileOperation&) = delete;
    FileOperation& operator=(const FileOperation&) = delete;
};
#else
// A POSIX signal runs on the main thread, between its steps: nothing to wait for.
class FileOperation {
public:
    FileOperation() {}
    ~FileOperation() {}
    FileOperation(const FileOperation&) = delete;
    FileOperation& operator=(const FileOperation&) = delete;
};
#endif

}  // namespace

// While it lives, a signal that would end the program removes `path` first (exit status 1).
// With no path, it only keeps the handlers set.
class RemovedOnInterrupt {
public:
    RemovedOnInterrupt() { install(); }
    explicit RemovedOnInterrupt(const fs::path& path)
    {
        for (size_t slot = 0; slot < kPendingSlots && slot_ == kPendingSlots; ++slot)
            if (!pendingArmed[slot] && copyNative(path, pendingPaths[slot])) slot_ = slot;
        if (slot_ == kPendingSlots) return;
        pendingArmed[slot_] = 1;
        install();
    }
    ~RemovedOnInterrupt()
    {
        if (!installed_) return;
        if (slot_ != kPendingSlots) pendingArmed[slot_] = 0;
        if (--pendingCount == 0) {
            for (size_t i = 0; i < std::size(kInterruptions); ++i) std::signal(kInterruptions[i], previousHandlers[i]);
#ifdef _WIN32
            SetConsoleCtrlHandler(consoleInterrupted, FALSE);
#endif
            runFinishing = 0;
        }
    }
    RemovedOnInterrupt(const RemovedOnInterrupt&) = delete;
    RemovedOnInterrupt& operator=(const RemovedOnInterrupt&) = delete;

private:
    void install()
    {
        installed_ = true;
        if (pendingCount++ != 0) return;
        for (size_t i = 0; i < std::size(kInterruptions); ++i)
            previousHandlers[i] = std::signal(kInterruptions[i], removePendingAndExit);
#ifdef _WIN32
        SetConsoleCtrlHandler(consoleInterrupted, TRUE);
#endif
    }
    size_t slot_ = kPendingSlots;
    bool installed_ = false;
};

namespace {

// Names beside a file stay inside the 255 bytes (or UTF-16 units) that file systems allow a
// name: room is kept for this many after the part taken from the file's name.
constexpr size_t kMaxNameLength = 255;
constexpr size_t kRoomForSuffix = 64;

// The file's name as the start of the names beside it: whole when short enough, else its start
// and a hash of the whole, so that two long names still give two prefixes.
std::string nameStem(const fs::path& target)
{
    const std::string name = target.filename().string();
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

// "<target's name>.<tag>-": what every temporary file of that target and tag begins with; the
// writer's process id follows.
std::string temporaryPrefix(const fs::path& target, std::string_view tag)
{
    std::string prefix = nameStem(target);
    prefix += '.';
    prefix += tag;
    prefix += '-';
    return prefix;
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

// Removes the regular files of `directory` whose names begin with a prefix that `matches`
// accepts and whose writer is gone.
template <class Matches>
void removeDeadWritersFiles(const fs::path& directory, Matches matches)
{
    std::error_code error;
    for (fs::directory_iterator entry(directory, error), end; !error && entry != end; entry.increment(error)) {
        const std::string name = entry->path().filename().string();
        const std::optional<size_t> rest = matches(name);
        if (!rest) continue;
        const std::optional<long> writer = writerOf(std::string_view(name).substr(*rest));
        std::error_code ignored;
        if (writer && !writerAlive(*writer) && entry->is_regular_file(ignored)) fs::remove(entry->path(), ignored);
    }
}

// A new file beside the target, created exclusively so that nothing else is ever overwritten.
// Each name is armed for removal before the file is created, so that no signal finds the file
// there and the handler not yet set; a name that is taken is disarmed again (it carries this
// process's id, so at worst it was a dead run's leftover).
std::FILE* createTemporaryBeside(const fs::path& target, std::string_view tag, fs::path& temporary,
                                 std::unique_ptr<RemovedOnInterrupt>& removed)
{
    std::string name = temporaryPrefix(target, tag);
    name.append(std::to_string(processId())).push_back('-');
    const size_t stem = name.size();
    for (int attempt = 0; attempt < 100; ++attempt) {
        name.resize(stem);
        name.append(std::to_string(attempt));
        temporary = target;
        temporary.replace_filename(name);
        removed = std::make_unique<RemovedOnInterrupt>(temporary);
        if (std::FILE* file = createExclusively(temporary)) return file;
        removed.reset();
    }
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

#ifdef _WIN32
namespace {

// The resolved name in lower case: how Windows, whose names are in either case, tells them apart.
std::wstring caseFoldedName(const fs::path& filePath)
{
    std::wstring name = resolvedPath(filePath).wstring();
    for (wchar_t& c : name) c = static_cast<wchar_t>(std::towlower(c));
    return name;
}

bool isUtf8(std::string_view text)
{
    for (size_t i = 0; i < text.size();) {
        const auto lead = static_cast<uint8_t>(text[i]);
        const size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
        if (length == 0 || i + length > text.size()) return false;
        for (size_t k = 1; k < length; ++k)
            if ((static_cast<uint8_t>(text[i + k]) & 0xC0) != 0x80) return false;
        i += length;
    }
    return true;
}

}  // namespace
#endif

fs::path pathFromUtf8(std::string_view text)
{
#ifdef _WIN32
    if (!isUtf8(text)) {
        const std::u16string wide = windows1252ToUtf16(text);
        return fs::path(std::wstring(wide.begin(), wide.end()));
    }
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

fs::path resolvedPath(const fs::path& filePath)
{
    std::error_code error;
    fs::path path = fs::absolute(filePath, error);
    // A bounded walk: a loop of links ends it as the system would refuse it.
    for (int links = 0; links < 40 && fs::is_symlink(fs::symlink_status(path, error)); ++links) {
        const fs::path target = fs::read_symlink(path, error);
        if (error) break;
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
    if (fs::exists(a, error) && fs::exists(b, error)) return fs::equivalent(a, b, error);
    return sameResolvedName(a, b);
}

std::string fileIdentity(const fs::path& filePath)
{
#ifndef _WIN32
    struct stat status {};
    if (stat(filePath.c_str(), &status) == 0)
        return "i:" + std::to_string(status.st_dev) + ":" + std::to_string(status.st_ino);
    return "n:" + resolvedPath(filePath).string();
#else
    // The volume and the file index where the file is there: one key for every name of it, its
    // hard links and its 8.3 name included, for one open of the file.
    HANDLE file = CreateFileW(filePath.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        BY_HANDLE_FILE_INFORMATION information{};
        const bool known = GetFileInformationByHandle(file, &information) != 0;
        CloseHandle(file);
        if (known)
            return "i:" + std::to_string(information.dwVolumeSerialNumber) + ":" +
                   std::to_string((uint64_t{information.nFileIndexHigh} << 32) | information.nFileIndexLow);
    }
    const std::u8string utf8 = fs::path(caseFoldedName(filePath)).u8string();
    return "n:" + std::string(utf8.begin(), utf8.end());
#endif
}

bool isPlaceForAFile(const fs::path& filePath)
{
    if (filePath.empty()) return false;
    std::error_code error;
    const fs::file_status status = fs::status(filePath, error);
    return status.type() == fs::file_type::not_found || status.type() == fs::file_type::regular;
}

std::string lowerCase(std::string text)
{
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string lowerExtension(const fs::path& filePath)
{
    return lowerCase(filePath.extension().string());
}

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

PendingFile::PendingFile(const fs::path& filePath, std::span<const uint8_t> bytes, std::string_view tag,
                         std::optional<fs::perms> permissions, Durability durability)
    : durability_(durability)
{
    const FileOperation step;
    std::error_code error;
    target_ = filePath;
    const fs::file_status link = fs::symlink_status(target_, error);
    if (link.type() == fs::file_type::not_found) error.clear();  // no error here: it is created
    if (fs::is_symlink(link)) target_ = fs::canonical(target_, error);
    if (error) return;
    const bool replacing = fs::exists(target_, error);
    if (!permissions) permissions = replacing ? fs::status(target_, error).permissions() : permissionsOfANewFile();
    if (error) return;

    std::FILE* file = createTemporaryBeside(target_, tag, temporary_, removed_);
    if (file == nullptr) return;
    if (replacing) keepOwner(file, target_);
    bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    written = std::fflush(file) == 0 && written;
    if (durability_ == Durability::synced) written = syncToDisk(file) && written;
    written = std::fclose(file) == 0 && written;
    if (written) fs::permissions(temporary_, *permissions, error);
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
    fs::rename(temporary_, target_, error);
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

void letWritesFailInsteadOfSignalling()
{
#ifndef _WIN32
    std::signal(SIGXFSZ, SIG_IGN);
#endif
}

InterruptScope::InterruptScope() : handlers_(std::make_unique<RemovedOnInterrupt>())
{
#ifndef _WIN32
    // A closed output (a pipe whose reader went away) fails the write instead of ending the run
    // where it stands: the drivers look at their output before they put anything in place.
    std::signal(SIGPIPE, SIG_IGN);
#endif
}

InterruptScope::~InterruptScope() = default;

void InterruptScope::letRunFinish()
{
    runFinishing = 1;
}

namespace {

// The journal of a commit of two files, "<first's prefix><pid>-journal" beside the first: its
// heading, the second target, the second's temporary, the first's backup (empty when the first
// was not there) and whether that is a hard link of it or a copy, and an end line, so that a
// journal cut short reads as none.
constexpr std::string_view kJournalHeading = "mmx2gfx commit 1";
constexpr std::string_view kJournalEnd = "fim";
constexpr std::string_view kJournalSuffix = "-journal";
constexpr std::string_view kBackupLinked = "link";
constexpr std::string_view kBackupCopied = "copia";
constexpr size_t kJournalLines = 6;

fs::path journalPathOf(const fs::path& target, std::string_view tag)
{
    fs::path journal = target;
    journal.replace_filename(temporaryPrefix(target, tag) + std::to_string(processId()) + std::string(kJournalSuffix));
    return journal;
}

// Written whole and synced before the first rename, so that a run killed between the two
// renames leaves what the next run needs to finish it.
bool writeJournal(const fs::path& journal, const fs::path& secondTarget, const fs::path& secondTemporary,
                  const fs::path& backup, bool linked)
{
    const std::string lines[] = {std::string(kJournalHeading), utf8FromPath(secondTarget), utf8FromPath(secondTemporary),
                                 utf8FromPath(backup), std::string(linked ? kBackupLinked : kBackupCopied),
                                 std::string(kJournalEnd)};
    static_assert(sizeof lines / sizeof lines[0] == kJournalLines);
    std::string text;
    for (const std::string& line : lines) text += line + '\n';
#ifdef _WIN32
    std::FILE* file = _wfopen(journal.c_str(), L"wb");
#else
    std::FILE* file = std::fopen(journal.c_str(), "wb");
#endif
    if (file == nullptr) return false;
    bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    written = std::fflush(file) == 0 && written;
    written = syncToDisk(file) && written;
    written = std::fclose(file) == 0 && written;
    if (written) syncDirectory(journal.parent_path());
    return written;
}

}  // namespace

CommitOutcome commitTogether(PendingFile& first, PendingFile& second, InterruptScope& scope, std::string_view tag,
                    const std::function<void()>& between)
{
    // A Ctrl-C meanwhile waits until both renames are done, or the first is put back.
    const FileOperation step;
    if (!first.ready()) return CommitOutcome::firstFailed;
    if (!second.ready()) return CommitOutcome::secondFailed;
    std::error_code error;
    const fs::path& target = first.target_;
    const bool replacing = fs::exists(target, error);
    // The first target's old content stays reachable, under a temporary name, until the second
    // file is in place: a hard link where the file system has them, else a copy.
    fs::path backup;
    bool linked = true;
    std::unique_ptr<RemovedOnInterrupt> backupRemoved;
    if (replacing) {
        backup = target;
        backup.replace_filename(temporaryPrefix(target, tag) + std::to_string(processId()) + "-old");
        backupRemoved = std::make_unique<RemovedOnInterrupt>(backup);
        fs::remove(backup, error);
        fs::create_hard_link(target, backup, error);
        if (error) {
            error.clear();
            linked = false;
            fs::copy_file(target, backup, fs::copy_options::overwrite_existing, error);
        }
        if (error || !copyNative(backup, restoreFrom) || !copyNative(target, restoreTo)) {
            fs::remove(backup, error);
            return CommitOutcome::firstFailed;
        }
    } else if (!copyNative(target, restoreTo)) {
        return CommitOutcome::firstFailed;
    }
    const fs::path journal = journalPathOf(target, tag);
    RemovedOnInterrupt journalRemoved(journal);  // after a signal's put-back, the journal goes too
    if (!writeJournal(journal, second.target_, second.temporary_, backup, linked)) {
        fs::remove(journal, error);
        fs::remove(backup, error);
        return CommitOutcome::firstFailed;
    }
    restoreArmed = replacing ? 1 : 2;
    auto putBack = [&] {
        restoreArmed = 0;
        std::error_code ignored;
        if (replacing) fs::rename(backup, target, ignored);
        else fs::remove(target, ignored);
        syncDirectory(target.parent_path());
        fs::remove(journal, ignored);
    };
    if (!first.commit()) {
        restoreArmed = 0;
        fs::remove(journal, error);
        fs::remove(backup, error);
        return CommitOutcome::firstFailed;
    }
    if (between) between();
    // From the last rename on the run is done but for saying so: a signal may no longer stop it.
    scope.letRunFinish();
    if (!second.commit()) {
        putBack();
        return CommitOutcome::secondFailed;
    }
    restoreArmed = 0;
    // The journal goes before the backup it names: a run killed here leaves only a leftover.
    fs::remove(journal, error);
    if (replacing) fs::remove(backup, error);
    return CommitOutcome::done;
}

CommitRecovery recoverInterruptedCommit(const fs::path& firstTarget, std::string_view tag)
{
    CommitRecovery recovery;
    std::error_code error;
    fs::path target = firstTarget;
    if (fs::is_symlink(fs::symlink_status(target, error))) target = fs::canonical(target, error);
    const std::string prefix = temporaryPrefix(target, tag);
    const fs::path directory = target.has_parent_path() ? target.parent_path() : fs::path(".");
    std::vector<fs::path> journals;
    for (fs::directory_iterator entry(directory, error), end; !error && entry != end; entry.increment(error)) {
        const std::string name = entry->path().filename().string();
        if (name.size() <= prefix.size() + kJournalSuffix.size() || name.compare(0, prefix.size(), prefix) != 0 ||
            !std::string_view(name).ends_with(kJournalSuffix))
            continue;
        const std::optional<long> writer = writerOf(std::string_view(name).substr(prefix.size()));
        if (writer && !writerAlive(*writer)) journals.push_back(entry->path());
    }
    for (const fs::path& journal : journals) {
        std::vector<uint8_t> bytes;
        std::vector<std::string> lines;
        if (readWholeFile(journal, bytes, 1 << 16)) {
            TextLines text(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
            for (std::string_view line; text.next(line);) lines.emplace_back(line);
        }
        std::error_code ignored;
        // Cut short, it was being written, before the first rename: nothing was replaced.
        if (lines.size() != kJournalLines || lines[0] != kJournalHeading || lines[5] != kJournalEnd) {
            fs::remove(journal, ignored);
            continue;
        }
        const fs::path secondTarget = pathFromUtf8(lines[1]);
        const fs::path secondTemporary = pathFromUtf8(lines[2]);
        const fs::path backup = lines[3].empty() ? fs::path() : pathFromUtf8(lines[3]);
        // The first rename was done when the target is no longer the file kept as its backup (the
        // same file, for a hard link; the same bytes, for a copy, where either way the pair is in step).
        bool firstDone = fs::exists(target, ignored);
        if (!backup.empty() && fs::exists(backup, ignored)) {
            std::vector<uint8_t> now, old;
            firstDone = lines[4] == kBackupLinked ? !reachSameFile(target, backup)
                                                  : !(readWholeFile(target, now) && readWholeFile(backup, old) && now == old);
        }
        if (firstDone) {
            if (fs::exists(secondTemporary, ignored)) {
                fs::rename(secondTemporary, secondTarget, ignored);
                if (ignored) {
                    recovery.failed = true;
                    return recovery;
                }
                syncDirectory(secondTarget.parent_path());
            }
            recovery.completed = secondTarget;
        } else {
            fs::remove(secondTemporary, ignored);
        }
        fs::remove(journal, ignored);
        if (!backup.empty()) fs::remove(backup, ignored);
    }
    return recovery;
}

void removeLeftovers(const fs::path& filePath, std::string_view tag)
{
    std::error_code error;
    fs::path target = filePath;
    if (fs::is_symlink(fs::symlink_status(target, error))) target = fs::canonical(target, error);
    const std::string prefix = temporaryPrefix(target, tag);
    const fs::path directory = target.has_parent_path() ? target.parent_path() : fs::path(".");
    removeDeadWritersFiles(directory, [&](const std::string& name) -> std::optional<size_t> {
        if (name.size() > prefix.size() && name.compare(0, prefix.size(), prefix) == 0) return prefix.size();
        return std::nullopt;
    });
}

void removeLeftoversIn(const fs::path& directory, std::string_view tag)
{
    std::string marker = ".";
    marker.append(tag).push_back('-');
    removeDeadWritersFiles(directory, [&](const std::string& name) -> std::optional<size_t> {
        const size_t at = name.rfind(marker);
        if (at == std::string::npos || at == 0) return std::nullopt;
        return at + marker.size();
    });
}

#ifdef _WIN32
// The one name of a file, whatever name it was given (a short 8.3 name, another path, a link): its
// final path where it is there, else its folder's so and its own name.
fs::path finalName(const fs::path& filePath)
{
    std::error_code error;
    const fs::path absolute = fs::absolute(filePath, error);
    HANDLE file = CreateFileW(absolute.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const fs::path folder = absolute.parent_path();
        return folder == absolute ? absolute : finalName(folder) / absolute.filename();
    }
    std::wstring name(MAX_PATH, L'\0');
    DWORD length = GetFinalPathNameByHandleW(file, name.data(), static_cast<DWORD>(name.size()), FILE_NAME_NORMALIZED);
    if (length >= name.size()) {
        name.resize(length + 1);
        length = GetFinalPathNameByHandleW(file, name.data(), static_cast<DWORD>(name.size()), FILE_NAME_NORMALIZED);
    }
    CloseHandle(file);
    if (length == 0 || length >= name.size()) return absolute;
    name.resize(length);
    return fs::path(name);
}

UpdateLock::Outcome UpdateLock::acquire(const fs::path& filePath, std::unique_ptr<UpdateLock>& lock)
{
    // Opened with no sharing, the lock file refuses every other run; the system deletes it when
    // the handle closes, however the process ends. It is named after the file's final name, in
    // lower case as Windows compares names, so that every name of the file meets at one lock,
    // and it is no file that a commit replaces.
    fs::path lockPath = finalName(filePath);
    std::wstring lower = lockPath.filename().wstring();
    CharLowerBuffW(lower.data(), static_cast<DWORD>(lower.size()));
    lockPath.replace_filename(lower + L".lock");
    HANDLE handle = CreateFileW(lockPath.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                                FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return GetLastError() == ERROR_SHARING_VIOLATION ? Outcome::busy : Outcome::failed;
    lock.reset(new UpdateLock);
    lock->handle_ = handle;
    return Outcome::locked;
}

UpdateLock::~UpdateLock()
{
    CloseHandle(handle_);
}
#else
namespace {

// flock on the file `lockPath` names, made when `create` says so, once the path still names the
// file locked (another run may replace or remove it between the open and the lock: then it is
// taken again). The descriptor, or -1 with `busy` set when another process holds it.
int lockNamedFile(const fs::path& lockPath, bool create, bool& busy)
{
    busy = false;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const int flags = create ? O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW : O_RDONLY | O_CLOEXEC | O_NONBLOCK;
        const int descriptor = open(lockPath.c_str(), flags, 0600);
        if (descriptor < 0) return -1;
        if (flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
            busy = errno == EWOULDBLOCK;
            close(descriptor);
            return -1;
        }
        struct stat locked {};
        struct stat named {};
        if (fstat(descriptor, &locked) == 0 && stat(lockPath.c_str(), &named) == 0 && locked.st_dev == named.st_dev &&
            locked.st_ino == named.st_ino)
            return descriptor;
        close(descriptor);
    }
    return -1;
}

}  // namespace

UpdateLock::Outcome UpdateLock::acquire(const fs::path& filePath, std::unique_ptr<UpdateLock>& lock)
{
    // Two locks, both held to the end. "<file>.lock", beside the name every link of the file
    // resolves to, made for the purpose and removed again by the holder: a commit, which renames
    // a new file over the old, never replaces it, so the run holds the file until its last rename
    // or put-back is done. And the file itself where it is there, so that a hard link of it, by
    // whatever name, is held too.
    const fs::path resolved = resolvedPath(filePath);
    fs::path lockPath = resolved;
    lockPath.replace_filename(nameStem(resolved) + ".lock");
    auto removed = std::make_unique<RemovedOnInterrupt>(lockPath);
    bool busy = false;
    const int named = lockNamedFile(lockPath, true, busy);
    if (named < 0) return busy ? Outcome::busy : Outcome::failed;
    std::unique_ptr<UpdateLock> taken(new UpdateLock);
    taken->descriptor_ = named;
    taken->lockFile_ = lockPath;
    taken->removed_ = std::move(removed);
    std::error_code error;
    if (fs::exists(resolved, error)) {
        taken->fileDescriptor_ = lockNamedFile(resolved, false, busy);
        if (taken->fileDescriptor_ < 0) return busy ? Outcome::busy : Outcome::failed;
    }
    lock = std::move(taken);
    return Outcome::locked;
}

UpdateLock::~UpdateLock()
{
    // Removed while still held, so that no other run takes a lock on a name about to go.
    if (!lockFile_.empty()) unlink(lockFile_.c_str());
    if (fileDescriptor_ >= 0) close(fileDescriptor_);
    close(descriptor_);
}
#endif
