#include <memory>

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

#ifdef _WIN32
UpdateLock::Outcome UpdateLock::acquire(const fs::path& filePath, std::unique_ptr<UpdateLock>& lock)
{
    // Opened with no sharing, the lock file refuses every other run; the system deletes it when
    // the handle closes, however the process ends. It is named after the file's final name, in
    // lower case as Windows compares names, so that every name of the file meets at one lock,
    // and it is no file that a commit replaces.
    fs::path lockPath = file_steps::finalName(filePath);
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
    lockPath.replace_filename(file_steps::nameStem(resolved) + ".lock");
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

