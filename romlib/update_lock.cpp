#include <memory>
#include <string>
#include <string_view>

#include <fcntl.h>
#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "file_io.h"
#include "file_steps.h"

namespace fs = std::filesystem;

namespace {
// What a lock file holds, the holder's process id after it.
constexpr std::string_view kLockContentStart = "mmx2gfx lock ";
}  // namespace

#ifdef _WIN32
// Named after the file's final name, in lower case as Windows compares names, so that every name
// of the file meets at one lock, and it is no file that a commit replaces.
fs::path UpdateLock::lockFileOf(const fs::path& filePath)
{
    fs::path lockPath = file_steps::finalName(filePath);
    std::wstring lower = lockPath.filename().wstring();
    CharLowerBuffW(lower.data(), static_cast<DWORD>(lower.size()));
    lockPath.replace_filename(lower + L".lock");
    return lockPath;
}

UpdateLock::Outcome UpdateLock::acquire(const fs::path& filePath, std::unique_ptr<UpdateLock>& lock)
{
    // Opened with no sharing, the lock file refuses every other run; the system deletes it when
    // the handle closes, however the process ends.
    const fs::path lockPath = lockFileOf(filePath);
    HANDLE handle = INVALID_HANDLE_VALUE;
    for (int attempt = 0; attempt < 100 && handle == INVALID_HANDLE_VALUE; ++attempt) {
        handle = CreateFileW(lockPath.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                             FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
        if (handle != INVALID_HANDLE_VALUE) break;
        if (GetLastError() == ERROR_SHARING_VIOLATION || GetLastError() == ERROR_ACCESS_DENIED) return Outcome::busy;
        if (GetLastError() != ERROR_FILE_EXISTS) return Outcome::failed;
        // A file of that name that no process holds: a lock left where the system could not
        // delete it is ours by its content, and goes; anything else is the user's, left alone.
        HANDLE found = CreateFileW(lockPath.c_str(), GENERIC_READ | DELETE, 0, nullptr, OPEN_EXISTING,
                                   FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
        if (found == INVALID_HANDLE_VALUE)
            return GetLastError() == ERROR_SHARING_VIOLATION ? Outcome::busy : Outcome::failed;
        BY_HANDLE_FILE_INFORMATION information{};
        char text[257] = {};
        DWORD read = 0;
        const bool ours = GetFileInformationByHandle(found, &information) &&
                          !(information.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) &&
                          information.nNumberOfLinks == 1 && information.nFileSizeHigh == 0 &&
                          information.nFileSizeLow <= 256 && ReadFile(found, text, 256, &read, nullptr) &&
                          (read == 0 || std::string_view(text, read).starts_with(kLockContentStart));
        if (!ours) {
            CloseHandle(found);
            return Outcome::notALock;
        }
        FILE_DISPOSITION_INFO disposition{TRUE};
        const bool deleted = SetFileInformationByHandle(found, FileDispositionInfo, &disposition, sizeof disposition);
        CloseHandle(found);
        if (!deleted) return Outcome::failed;
    }
    if (handle == INVALID_HANDLE_VALUE) return Outcome::failed;
    const std::string text = std::string(kLockContentStart) + std::to_string(file_steps::processId()) + "\n";
    DWORD written = 0;
    WriteFile(handle, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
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

// Whether the locked file is a lock file of ours: empty (just made, or left by a run killed as
// it made it) or saying so. Anything else is some file of the user's that happens to bear the
// name, and is neither used nor removed.
bool holdsALock(int descriptor)
{
    struct stat status {};
    if (fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode) || status.st_nlink != 1) return false;
    if (status.st_size == 0) return true;
    if (status.st_size > 256) return false;
    std::string text(static_cast<size_t>(status.st_size), '\0');
    return pread(descriptor, text.data(), text.size(), 0) == static_cast<ssize_t>(text.size()) &&
           text.starts_with(kLockContentStart);
}

// The lock file says whose it is, so that the next run knows it for a lock.
bool markAsOurs(int descriptor)
{
    const std::string text = std::string(kLockContentStart) + std::to_string(file_steps::processId()) + "\n";
    return ftruncate(descriptor, 0) == 0 && pwrite(descriptor, text.data(), text.size(), 0) == static_cast<ssize_t>(text.size());
}

}  // namespace

// Beside the name every link of the file resolves to.
fs::path UpdateLock::lockFileOf(const fs::path& filePath)
{
    fs::path lockPath = resolvedPath(filePath);
    lockPath.replace_filename(file_steps::nameStem(lockPath) + ".lock");
    return lockPath;
}

UpdateLock::Outcome UpdateLock::acquire(const fs::path& filePath, std::unique_ptr<UpdateLock>& lock)
{
    // Two locks, both held to the end. "<file>.lock", beside the name every link of the file
    // resolves to, made for the purpose and removed again by the holder: a commit, which renames
    // a new file over the old, never replaces it, so the run holds the file until its last rename
    // or put-back is done. And the file itself where it is there, so that a hard link of it, by
    // whatever name, is held too.
    const fs::path resolved = resolvedPath(filePath);
    const fs::path lockPath = lockFileOf(filePath);
    std::error_code error;
    const fs::file_status there = fs::symlink_status(lockPath, error);
    if (fs::exists(there) && !fs::is_regular_file(there)) return Outcome::notALock;
    bool busy = false;
    const int named = lockNamedFile(lockPath, true, busy);
    if (named < 0) return busy ? Outcome::busy : Outcome::failed;
    if (!holdsALock(named) || !markAsOurs(named)) {
        close(named);
        return Outcome::notALock;
    }
    auto removed = std::make_unique<RemovedOnInterrupt>(lockPath);
    std::unique_ptr<UpdateLock> taken(new UpdateLock);
    taken->descriptor_ = named;
    taken->lockFile_ = lockPath;
    taken->removed_ = std::move(removed);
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

