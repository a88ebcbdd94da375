#include <cstdio>
#include <optional>
#include <span>
#include <utility>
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

namespace {

// A journal's lines, parsed; none when they are not a whole journal.
struct Journal {
    fs::path secondTarget;
    fs::path secondTemporary;
    fs::path backup;  // empty when the first target was not there
    bool linked = true;
};

std::optional<Journal> parseJournal(const std::vector<std::string>& lines)
{
    if (lines.size() != kJournalLines || lines[0] != kJournalHeading || lines[5] != kJournalEnd) return std::nullopt;
    if (lines[1].empty() || lines[2].empty() || (lines[4] != kBackupLinked && lines[4] != kBackupCopied)) return std::nullopt;
    return Journal{pathFromUtf8(lines[1]), pathFromUtf8(lines[2]), lines[3].empty() ? fs::path() : pathFromUtf8(lines[3]),
                   lines[4] == kBackupLinked};
}

// Whether the lines are what a journal being written holds: its heading and lines after it, or
// less, with no end yet. Only such a journal is our own cut short.
bool cutShort(std::span<const uint8_t> bytes)
{
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    const std::string heading = std::string(kJournalHeading) + '\n';
    if (text.size() < heading.size()) return heading.starts_with(text);
    return text.starts_with(heading) && text.find(std::string("\n") + std::string(kJournalEnd) + '\n') == std::string_view::npos;
}

bool isFileOrNothing(const fs::path& path)
{
    std::error_code error;
    const fs::file_status status = fs::symlink_status(path, error);
    return !fs::exists(status) || fs::is_regular_file(status);
}

fs::path folderOf(const fs::path& path) { return path.has_parent_path() ? path.parent_path() : fs::path("."); }

// Whether every name of the journal is one that commitTogether of `target` by process `writer`
// writes: the backup "<target>.<tag>-<writer>-old" beside the target, the second's temporary
// "<second>.<tag>-<writer>-<n>" beside the second, a second target that the caller accepts and
// that is not the target; each a file or nothing, none of them a link.
bool namesAreTheCommits(const Journal& journal, const fs::path& target, std::string_view tag, long writer,
                        const std::function<bool(const fs::path&)>& acceptsSecondTarget)
{
    const std::string pid = std::to_string(writer);
    if (!journal.backup.empty()) {
        if (utf8FromPath(journal.backup.filename()) != temporaryPrefix(target, tag) + pid + "-old") return false;
        if (!sameResolvedName(folderOf(journal.backup), folderOf(target)) || !isFileOrNothing(journal.backup)) return false;
    }
    const std::string temporaryName = utf8FromPath(journal.secondTemporary.filename());
    const std::string expected = temporaryPrefix(journal.secondTarget, tag) + pid + "-";
    if (!temporaryName.starts_with(expected) || temporaryName.size() == expected.size() ||
        temporaryName.find_first_not_of("0123456789", expected.size()) != std::string::npos)
        return false;
    if (!sameResolvedName(folderOf(journal.secondTemporary), folderOf(journal.secondTarget))) return false;
    if (!isFileOrNothing(journal.secondTemporary) || !isFileOrNothing(journal.secondTarget)) return false;
    if (reachSameFile(journal.secondTarget, target) || reachSameFile(journal.secondTemporary, target)) return false;
    return !acceptsSecondTarget || acceptsSecondTarget(journal.secondTarget);
}

}  // namespace

CommitRecovery recoverInterruptedCommit(const fs::path& firstTarget, std::string_view tag,
                                        const std::function<bool(const fs::path&)>& acceptsSecondTarget)
{
    CommitRecovery recovery;
    std::error_code error;
    fs::path target = firstTarget;
    if (fs::is_symlink(fs::symlink_status(target, error))) target = fs::canonical(target, error);
    const std::string prefix = temporaryPrefix(target, tag);
    const fs::path directory = folderOf(target);
    std::vector<std::pair<fs::path, long>> journals;
    for (fs::directory_iterator entry(directory, error), end; !error && entry != end; entry.increment(error)) {
        const std::string name = entry->path().filename().string();
        if (name.size() <= prefix.size() + kJournalSuffix.size() || name.compare(0, prefix.size(), prefix) != 0 ||
            !std::string_view(name).ends_with(kJournalSuffix))
            continue;
        const std::string_view rest = std::string_view(name).substr(prefix.size());
        const std::optional<long> writer = writerOf(rest);
        // Only "<prefix><pid>-journal" is a journal: any other name is some other leftover.
        if (!writer || rest != std::to_string(*writer) + std::string(kJournalSuffix)) continue;
        if (!writerAlive(*writer)) journals.emplace_back(target.parent_path() / entry->path().filename(), *writer);
    }
    for (const auto& [journalPath, writer] : journals) {
        std::error_code ignored;
        std::vector<uint8_t> bytes;
        if (!isFileOrNothing(journalPath) || !readWholeFile(journalPath, bytes, 1 << 16)) {
            recovery.ignored.push_back(journalPath);
            continue;
        }
        std::vector<std::string> lines;
        TextLines text(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
        for (std::string_view line; text.next(line);) lines.emplace_back(line);
        const std::optional<Journal> journal = parseJournal(lines);
        if (!journal) {
            // Cut short, it was being written, before the first rename: nothing was replaced.
            if (cutShort(bytes)) fs::remove(journalPath, ignored);
            else recovery.ignored.push_back(journalPath);
            continue;
        }
        // Acted on only when every name in it is one the commit of this target writes: a journal
        // that names other files (planted, or carried in from another folder) is left to the user.
        if (!namesAreTheCommits(*journal, target, tag, writer, acceptsSecondTarget)) {
            recovery.ignored.push_back(journalPath);
            continue;
        }
        const fs::path& secondTarget = journal->secondTarget;
        const fs::path& secondTemporary = journal->secondTemporary;
        const fs::path& backup = journal->backup;
        // The first rename was done when the target is no longer the file kept as its backup (the
        // same file, for a hard link; the same bytes, for a copy, where either way the pair is in step).
        bool firstDone = fs::exists(target, ignored);
        if (!backup.empty() && fs::exists(backup, ignored)) {
            std::vector<uint8_t> now, old;
            firstDone = journal->linked ? !reachSameFile(target, backup)
                                        : !(readWholeFile(target, now) && readWholeFile(backup, old) && now == old);
        }
        if (firstDone) {
            if (fs::exists(secondTemporary, ignored)) {
                fs::rename(secondTemporary, secondTarget, ignored);
                if (ignored) {
                    recovery.failed = true;
                    return recovery;
                }
                syncDirectory(folderOf(secondTarget));
                recovery.completed = secondTarget;
            } else {
                // Killed after its second rename too: only the journal and the backup were left.
                recovery.alreadyInPlace = secondTarget;
            }
        } else {
            fs::remove(secondTemporary, ignored);
        }
        fs::remove(journalPath, ignored);
        if (!backup.empty()) fs::remove(backup, ignored);
    }
    return recovery;
}
