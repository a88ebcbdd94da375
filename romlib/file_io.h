// Whole-file reads and writes, every step checked.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// A path from UTF-8 text: how the programs hold every name they are given (the command line,
// log.txt), so that one name means one file on every system. On Windows, text that is not
// UTF-8 is read as Windows-1252, as a log of an earlier Windows build holds it.
std::filesystem::path pathFromUtf8(std::string_view text);
// And back: the name as UTF-8 text, for what is written in UTF-8 (a page), whatever the system's
// code page.
std::string utf8FromPath(const std::filesystem::path& filePath);

// The text with its ASCII letters in lower case: how names are compared that the user may write
// in either case.
std::string lowerCase(std::string text);
// The path's extension, its dot included, in lower case: how the programs tell file kinds apart.
std::string lowerExtension(const std::filesystem::path& filePath);

// Reads a regular file whole into `bytes`; false (bytes untouched) when it is missing, not
// a regular file (a FIFO or a device is never opened), larger than maxSize, or reads short.
bool readWholeFile(const std::filesystem::path& filePath, std::vector<uint8_t>& bytes,
                   uintmax_t maxSize = UINTMAX_MAX);

// Creates or truncates the file and writes the bytes; false when opening, writing or closing fails.
bool writeWholeFile(const std::filesystem::path& filePath, std::span<const uint8_t> bytes);

// The name a path reaches once every symbolic link on it, the last one included, is followed
// (dangling ones too), made absolute and normal.
std::filesystem::path resolvedPath(const std::filesystem::path& filePath);

// Whether two names resolve to one name (in either case on Windows, whose names are so).
bool sameResolvedName(const std::filesystem::path& a, const std::filesystem::path& b);

// Whether writing one name changes what the other reads: the same file where both exist (one
// inode, so hard links too), else the same resolved name (in either case on Windows).
bool reachSameFile(const std::filesystem::path& a, const std::filesystem::path& b);

// A key that two names share exactly when they reach one file: the file's identity where it is
// there (device and inode on POSIX, volume and file index on Windows, so hard links too), else
// the name it resolves to. For telling many names apart at once, each name looked at once.
std::string fileIdentity(const std::filesystem::path& filePath);

// Whether an output may go to the name: not empty, and no file there yet or a regular file
// (links followed); a folder or a device is no place for one.
bool isPlaceForAFile(const std::filesystem::path& filePath);

// Whether the file may be opened to be written now: yes; no, it is read-only (its mode, or a
// read-only volume); no, another program holds it open so that nothing else may write it (on
// Windows, an emulator that keeps the ROM open); or no for another reason.
enum class WriteAccess { writable, readOnly, heldByAnother, refused };
WriteAccess writeAccessOf(const std::filesystem::path& filePath);

// A regular file's size and last write time, in the system's own units (nanoseconds since 1970
// on POSIX, 100 ns since 1601 on Windows): what tells, with no read, that a file is still as a
// run left it. None for a link, anything but a regular file, or a name not there.
struct FileStamp {
    uint64_t size = 0;
    int64_t modified = 0;
    bool operator==(const FileStamp&) const = default;
};
std::optional<FileStamp> fileStampOf(const std::filesystem::path& filePath);

// fileIdentity and isPlaceForAFile for many names in few folders, as one run asks them of all
// its inputs and outputs: each folder is listed and resolved once, and a name it does not hold
// (told apart in either case, as Windows and macOS tell them) is known to be missing from that,
// with no look of its own; a name it holds, or one that is not ASCII, is looked at once for every
// answer (on POSIX one system call when it is no link); a name asked again is answered from then.
class FileCensus {
public:
    struct Facts {
        std::string identity;   // as fileIdentity gives it
        bool placeForAFile;     // as isPlaceForAFile says
        bool missing;           // no file and no link by that name
        bool link;              // a symbolic link, to something or not
        std::optional<FileStamp> stamp;  // as fileStampOf gives it
    };
    const Facts& of(const std::filesystem::path& filePath);

private:
    struct Folder {
        std::string missingPrefix;
        bool listed = false;  // read whole, or known not to be there
        // Each name in lower case, with what the listing told of it where it tells all (Windows).
        std::map<std::string, std::optional<Facts>> entries;
    };
    const Folder& folderOf(std::basic_string_view<std::filesystem::path::value_type> folderText);
    std::map<std::filesystem::path::string_type, Folder, std::less<>> folders_;
    // Node-based, so that a Facts handed out stays where it is while others are added.
    std::unordered_map<std::filesystem::path::string_type, Facts> facts_;
};

// Each of `outputs` a file of its own: none is one of `inputs` (what the run reads) or an output
// before it, by any name, as the census tells files apart. The first that is fails with
// kOutputIsAnotherFile, naming the other file as the run named it.
class Status;
Status checkOutputsApart(FileCensus& census, std::span<const std::filesystem::path> inputs,
                         std::span<const std::filesystem::path> outputs);

class RemovedOnInterrupt;
class PendingFile;

// How many temporaries may wait at once to be removed by a signal; one more is not written.
inline constexpr size_t kMaxPendingFiles = 8;

// Held by a driver from before it puts its outputs in place until it has said how the run
// ended: SIGINT, SIGTERM and SIGHUP then end the run with status 1 (temporaries removed, a
// half-committed pair put back), until letRunFinish(), after which they let it end as it will.
// SIGPIPE is ignored from then on: a write to a closed output fails, for the driver to see.
class InterruptScope {
public:
    InterruptScope();
    ~InterruptScope();
    InterruptScope(const InterruptScope&) = delete;
    InterruptScope& operator=(const InterruptScope&) = delete;
    void letRunFinish();

private:
    std::unique_ptr<RemovedOnInterrupt> handlers_;
};

// Replaces both targets as one: first's, then second's. When the second rename fails, or a
// signal ends the program before it, first's target gets its old content back (or goes, if it
// had none). `between` runs between the two renames (for tests).
enum class CommitOutcome { done, firstFailed, secondFailed };
CommitOutcome commitTogether(PendingFile& first, PendingFile& second, InterruptScope& scope, std::string_view tag,
                    const std::function<void()>& between = {});

// What a run found of an earlier one that was killed between the two renames of a commit of
// `firstTarget` with `tag`: commitTogether records the commit in a journal beside the first
// target before its first rename (the second target, its temporary, the first's backup). A
// journal is acted on only when its writer is gone, its lines parse and every name in it is one
// that commit writes (the backup "<first>.<tag>-<pid>-old" beside the first target, the second's
// temporary "<second>.<tag>-<pid>-<n>" beside the second, a second target that
// `acceptsSecondTarget` takes and that is not the first); any other is left where it is and named
// in `ignored`, and the first target is never removed or renamed by a recovery. A commit whose
// first rename was done is completed (the second's temporary renamed over it: `completed` names
// it, or `alreadyInPlace` when its second rename was done too); one whose was not is undone (its
// temporaries removed); then the journal and the backup go. `failed` when a rename needed fails:
// the journal and the files stay as they are.
struct CommitRecovery {
    std::optional<std::filesystem::path> completed;
    std::optional<std::filesystem::path> alreadyInPlace;
    std::vector<std::filesystem::path> ignored;
    bool failed = false;
};
CommitRecovery recoverInterruptedCommit(const std::filesystem::path& firstTarget, std::string_view tag,
                                        const std::function<bool(const std::filesystem::path&)>& acceptsSecondTarget = {});

// How far a new content is made to last: synced to the disk (the file and its folder), or only
// renamed into place, which a stopped or killed program cannot leave half done either (for many
// small files that can be written again, where a sync each would cost more than the work).
enum class Durability { synced, renameOnly };

// A new content for a file, written beside it and waiting to replace it, so that the file holds
// either its old bytes (or nothing, if it was not there) or all the new ones, never a mix. The
// constructor writes a temporary file named "<target>.<tag>-<process id>-<n>" (so that a
// leftover shows whose it is; a long target name is shortened, with a hash of it) and, unless
// `durability` says otherwise, syncs it to disk; commit() renames it over the target. An existing
// target's owner and group are kept where the process may set them, and its permission bits
// unless others are given. A symbolic link is followed to the file it names. The temporary file
// is removed when the write or the commit fails, when the object goes uncommitted, and when
// SIGINT, SIGTERM or SIGHUP end the program meanwhile.

class PendingFile {
public:
    // `knownMissing`: the caller found no file and no link by that name (a FileCensus), and the
    // name is not looked at again; where a name costs a look of its own (Wine scans the folder
    // for a name in the other case), that is half of what a new file costs.
    PendingFile(const std::filesystem::path& filePath, std::span<const uint8_t> bytes, std::string_view tag,
                std::optional<std::filesystem::perms> permissions = std::nullopt,
                Durability durability = Durability::synced, bool knownMissing = false);
    ~PendingFile();
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;
    // The new content is written and waits for commit().
    bool ready() const { return ready_; }
    // Replaces the target; false, the target as it was, when not ready or the rename fails.
    bool commit();

private:
    friend CommitOutcome commitTogether(PendingFile&, PendingFile&, InterruptScope&, std::string_view,
                               const std::function<void()>&);
    void discard();
    std::filesystem::path target_;
    std::filesystem::path temporary_;
    std::unique_ptr<RemovedOnInterrupt> removed_;
    Durability durability_ = Durability::synced;
    bool ready_ = false;
#ifdef _WIN32
    std::FILE* open_ = nullptr;  // the temporary, kept open to be renamed through its handle
#endif
};

// A PendingFile committed at once, after the leftovers of dead writers of the same target and
// tag are removed: true when the file holds the new bytes.
bool writeFileAtomically(const std::filesystem::path& filePath, std::span<const uint8_t> bytes, std::string_view tag,
                         std::optional<std::filesystem::perms> permissions = std::nullopt,
                         Durability durability = Durability::synced);

// Syncs a folder, so that the renames into it survive a power cut: what a run that wrote many
// files with Durability::renameOnly does once at its end. A no-op where folders cannot be opened.
void syncFolder(const std::filesystem::path& folder);

// Removes the temporary files of writeFileAtomically(filePath, ..., tag) that a killed run left:
// those whose writer, named in them by its process id, is no longer running.
void removeLeftovers(const std::filesystem::path& filePath, std::string_view tag);
// The same for every file of the folder, and of each folder in it whose name starts with
// `subfolders` (ASCII; none when it is empty), from one listing.
void removeLeftoversIn(const std::filesystem::path& directory, std::string_view tag, std::string_view subfolders = {});

// Makes a write past a file-size limit fail with an error (SIGXFSZ ignored) instead of ending
// the program, so that a run can say so and remove its temporaries.
void letWritesFailInsteadOfSignalling();

// One process's exclusive right to update a file, there yet or not, by any of its names, from
// before the run reads it until its last rename or put-back is done; released when destroyed or
// when the process ends in any way. The lock is "<file>.lock" beside the file's one name (links
// followed on POSIX; on Windows its final long name, in lower case), which no commit replaces: on
// POSIX held with flock and removed by the holder, a file that is there locked as well (its hard
// links); on Windows held open with no sharing and deleted on close.
class UpdateLock {
public:
    // The lock file of a file: to name it when it is refused.
    static std::filesystem::path lockFileOf(const std::filesystem::path& filePath);
    enum class Outcome { locked, busy, failed, notALock };
    // Takes the lock without waiting: busy when another process holds it, failed when the file
    // (or the lock file) cannot be opened, notALock when a file of the lock's name is there that
    // is no lock (a lock says "mmx2gfx lock <pid>", or is empty): it is left as it is. After taking it, checks that the path still names the
    // locked file (a run that replaced it meanwhile makes the lock be taken again, on the new file).
    static Outcome acquire(const std::filesystem::path& filePath, std::unique_ptr<UpdateLock>& lock);
    ~UpdateLock();
    UpdateLock(const UpdateLock&) = delete;
    UpdateLock& operator=(const UpdateLock&) = delete;

private:
    UpdateLock() = default;
#ifdef _WIN32
    void* handle_ = nullptr;
#else
    int descriptor_ = -1;                        // of the lock file
    int fileDescriptor_ = -1;                    // of the file, where it is there
    std::filesystem::path lockFile_;
    std::unique_ptr<RemovedOnInterrupt> removed_;  // and removed should a signal end the run
#endif
};
