#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "file_io.h"
#include "file_steps.h"
#include "text_lines.h"

namespace fs = std::filesystem;
using namespace file_steps;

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
        if (error || !keepRestoreNames(backup, target)) {
            fs::remove(backup, error);
            return CommitOutcome::firstFailed;
        }
    } else if (!keepRestoreNames(fs::path(), target)) {
        return CommitOutcome::firstFailed;
    }
    const fs::path journal = journalPathOf(target, tag);
    RemovedOnInterrupt journalRemoved(journal);  // after a signal's put-back, the journal goes too
    if (!writeJournal(journal, second.target_, second.temporary_, backup, linked)) {
        fs::remove(journal, error);
        fs::remove(backup, error);
        return CommitOutcome::firstFailed;
    }
    setRestore(replacing ? Restore::renameBack : Restore::remove);
    auto putBack = [&] {
        setRestore(Restore::off);
        std::error_code ignored;
        if (replacing) fs::rename(backup, target, ignored);
        else fs::remove(target, ignored);
        syncDirectory(target.parent_path());
        fs::remove(journal, ignored);
    };
    if (!first.commit()) {
        setRestore(Restore::off);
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
    setRestore(Restore::off);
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
