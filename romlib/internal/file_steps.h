// What romlib's file modules share among themselves, and the programs never see: the system's
// file steps, the names of the temporaries beside a file, and what a signal undoes.
#pragma once

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "file_io.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace file_steps {

bool syncToDisk(std::FILE* file);
// So that a rename itself survives a power cut; a no-op where directories cannot be opened.
void syncDirectory(const std::filesystem::path& directory);
// Opens a file for writing that did not exist before, for this user alone until it is done.
std::FILE* createExclusively(const std::filesystem::path& path);
// The permissions a file created anew gets: read and write for all, less the umask.
std::filesystem::perms permissionsOfANewFile();
int processId();
// fileIdentity's key of a file that is there: its device and inode on POSIX, its volume's serial
// number and its file index on Windows.
std::string identityOfFile(unsigned long long volume, unsigned long long index);

#ifndef _WIN32
// fileStampOf's stamp from what stat told.
FileStamp stampOf(const struct stat& status);
#endif

// Where the file's name starts in the path's text, when the path ends in a plain name: ASCII,
// not "." or "..", after a single separator, with no drive's root name anywhere. Such a path's
// folder and name are cut from its text rather than built as paths (a run does it per file).
std::optional<size_t> plainNameAt(const std::filesystem::path& filePath);

// The names in the folder (no "." or ".."), in the system's own form; false, with the error,
// when it could not be listed whole.
bool listNames(const std::filesystem::path& folder, std::vector<std::filesystem::path::string_type>& names, std::error_code& error);

// What a commit's journal is named after its writer's process id: "<prefix><pid>-journal". Only a
// recovery removes one, once it has read it; a removal of leftovers passes it by.
inline constexpr std::string_view kJournalSuffix = "-journal";

// The file's name as the start of the names beside it: whole when short enough, else its start
// and a hash of the whole, so that two long names still give two prefixes.
std::string nameStem(const std::filesystem::path& target);
// The same with the target's plainNameAt, found already.
std::string nameStem(const std::filesystem::path& target, std::optional<size_t> plain);
// "<target's name>.<tag>-": what every temporary file of that target and tag begins with; the
// writer's process id follows.
std::string temporaryPrefix(const std::filesystem::path& target, std::string_view tag);
std::string temporaryPrefix(const std::filesystem::path& target, std::string_view tag, std::optional<size_t> plain);
// Whether the process that wrote a temporary may still be writing it: another live process.
bool writerAlive(long pid);
// The writer's process id in a temporary's name after its prefix ("<pid>-..."); none when the
// name does not go on so.
std::optional<long> writerOf(std::string_view rest);

#ifdef _WIN32
// The one name of a file, whatever name it was given (a short 8.3 name, another path, a link): its
// final path where it is there, else its folder's so and its own name.
std::filesystem::path finalName(const std::filesystem::path& filePath);
#endif

// Held over a step on the files that a stop must not cut in two (a temporary written, a rename,
// the two renames of a pair). On Windows, where Ctrl-C comes on a thread of its own, the handler
// waits for it; a POSIX signal runs between the main thread's steps, so there it does nothing.
class FileOperation {
public:
    FileOperation();
    ~FileOperation();
    FileOperation(const FileOperation&) = delete;
    FileOperation& operator=(const FileOperation&) = delete;
};

// What a signal does to the first file of a pair being committed: nothing, rename `backup` back
// over `target` (it held the old content), or remove `target` (it had none). The names are kept
// first, in fixed buffers the handler can read; false when one is too long for them.
enum class Restore { off, renameBack, remove };
bool keepRestoreNames(const std::filesystem::path& backup, const std::filesystem::path& target);
void setRestore(Restore restore);

}  // namespace file_steps

// While it lives, a signal that would end the program removes `path` first (exit status 1).
// With no path, it only keeps the handlers set. A path is armed in one of kMaxPendingFiles
// slots; with none free it is not (armed() is false), and what would write it must not.
class RemovedOnInterrupt {
public:
    RemovedOnInterrupt();
    explicit RemovedOnInterrupt(const std::filesystem::path& path);
    ~RemovedOnInterrupt();
    RemovedOnInterrupt(const RemovedOnInterrupt&) = delete;
    RemovedOnInterrupt& operator=(const RemovedOnInterrupt&) = delete;
    bool armed() const { return slot_ != kMaxPendingFiles; }

private:
    void install();
    size_t slot_ = kMaxPendingFiles;
    bool installed_ = false;
};
