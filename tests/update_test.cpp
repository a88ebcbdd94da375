// compressor against other processes: two runs on one image at once, a run ended by a signal
// in the middle of its write, and what a killed run leaves behind.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <map>
#include <set>
#include <sstream>

#ifdef _WIN32
#include <windows.h>
#else
#include <csignal>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "console.h"
#include "file_io.h"
#include "reference/patch_apply.h"
#include "insert.h"
#include "layout.h"
#include "rom_builder.h"
#include "support/program_texts.h"
#include "update_messages.h"
#include "support/workspace.h"

namespace fs = std::filesystem;

namespace {

// The words that tell a finished run's completion from the other texts of a recovery: the text
// between its two names.
std::string completedWords()
{
    const std::string text = saidBare(update_messages::kCommitCompleted, "\x01", "\x02");
    return text.substr(text.find('\x01') + 1, text.find('\x02') - text.find('\x01') - 1);
}

const Bytes kImageBytes = {1, 2, 3, 4};

class Update : public Workspace {
protected:
    void SetUp() override
    {
        Workspace::SetUp();
        writeBytes("rom.smc", buildGameRom(11).image);
        ASSERT_EQ(extractWithoutRecord({"-i", "rom.smc"}).status, 0);
    }

    // For the tests of a bare image and patch: the folder with nothing the fixture made.
    static void emptyTheFolder()
    {
        fs::remove_all("arquivos");
        fs::remove("log.txt");
        fs::remove("rom.smc");
    }
};

}  // namespace

// Whatever name a run gives the image (another path to it, a link; on Windows another case or
// its 8.3 short name), it meets the lock of every other run on that file.
TEST_F(Update, EveryNameOfTheImageMeetsAtOneLock)
{
    writeBytes("a long image name.smc", kImageBytes);
    std::unique_ptr<UpdateLock> first;
    ASSERT_EQ(UpdateLock::acquire("a long image name.smc", first), UpdateLock::Outcome::locked);
    std::vector<fs::path> names = {"./a long image name.smc", fs::absolute("a long image name.smc")};
#ifdef _WIN32
    names.push_back("A LONG IMAGE NAME.SMC");
    std::wstring shortName(MAX_PATH, L'\0');
    const DWORD length = GetShortPathNameW(L"a long image name.smc", shortName.data(), MAX_PATH);
    if (length > 0 && length < MAX_PATH) {
        shortName.resize(length);
        if (shortName != L"a long image name.smc") names.push_back(fs::path(shortName));
    }
#else
    fs::create_symlink("a long image name.smc", "link.smc");
    names.push_back("link.smc");
    fs::create_hard_link("a long image name.smc", "hard.smc");
    names.push_back("hard.smc");
#endif
    for (const fs::path& name : names) {
        SCOPED_TRACE(name.string());
        std::unique_ptr<UpdateLock> second;
        EXPECT_EQ(UpdateLock::acquire(name, second), UpdateLock::Outcome::busy);
    }
    first.reset();
    std::unique_ptr<UpdateLock> again;
    EXPECT_EQ(UpdateLock::acquire(names.back(), again), UpdateLock::Outcome::locked);
}

TEST_F(Update, ALeftoverOfAKilledRunIsRemovedByTheNext)
{
    writeText("rom.smc.compressor-tmp-999999999-0", "half of an image");
    writeText("rom.smc.bak", "the user's");
    writeText("other.smc.compressor-tmp-999999999-0", "another image's");
    // The locks a killed run left, of the ROM and of a new -s file: taken and removed.
    writeText("rom.smc.lock", "mmx2gfx lock 999999999\n");
    writeText("new.smc.lock", "");
    ASSERT_EQ(insert({}).status, 0);
    ASSERT_EQ(insert({"-s", "new.smc"}).status, 0);
    EXPECT_FALSE(fs::exists("rom.smc.lock"));
    EXPECT_FALSE(fs::exists("new.smc.lock"));
    EXPECT_FALSE(fs::exists("rom.smc.compressor-tmp-999999999-0"));
    EXPECT_TRUE(fs::exists("rom.smc.bak"));
    EXPECT_TRUE(fs::exists("other.smc.compressor-tmp-999999999-0"));
}

// A file that bears a lock's name and is not a lock is the user's: every program that would
// take that lock refuses, naming it, and leaves it as it is.
TEST_F(Update, AFileNamedAsALockThatIsNoneIsLeftAlone)
{
    const Snapshot rom = snapshot("rom.smc");
    struct Case {
        const char* what;
        std::string lock;
        std::function<Outcome()> run;
    };
    const Case cases[] = {
        {"compressor in place", "rom.smc.lock", [] { return insert({}); }},
        {"compressor's patch", "p.bps.lock", [] { return insert({"-s", "n.smc", "-b", "p.bps"}); }},
        {"descompressor", "rom.smc.lock", [] { return extract({"-i", "rom.smc"}, "s\n"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeText(c.lock, "as notas do usu\xe1rio");
        const Outcome run = c.run();
        EXPECT_EQ(run.status, 1) << run.output;
        EXPECT_NE(run.output.find("tem o nome da trava de"), std::string::npos) << run.output;
        EXPECT_NE(run.output.find(c.lock + "]"), std::string::npos) << run.output;
        EXPECT_EQ(readText(c.lock), "as notas do usu\xe1rio");
        expectUnchanged("rom.smc", rom);
        EXPECT_FALSE(fs::exists("n.smc"));
        fs::remove(c.lock);
    }
}

#ifndef _WIN32  // processes made with fork
namespace {

// Runs compressor with these arguments in a child process, which starts when `start` is
// readable; returns its pid. Its output goes to `outputFile`.
pid_t startCompressor(const std::vector<std::string>& arguments, int start, const std::string& outputFile)
{
    const pid_t pid = fork();
    if (pid != 0) return pid;
    char go = 0;
    if (read(start, &go, 1) != 1) _exit(3);
    std::vector<std::string> args{"compressor"};
    args.insert(args.end(), arguments.begin(), arguments.end());
    std::ostringstream out;
    const int status = runCompressor(args, out);
    writeText(outputFile, out.str());
    _exit(status);
}

int exitStatus(pid_t pid)
{
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

TEST_F(Update, TwoRunsAtOnceNeverLoseAnUpdate)
{
    // Two regions: whatever order the runs take, an update that is applied leaves its region's
    // blocks in the image, and one that is not says so.
    const Bytes original = readBytes("rom.smc");
    const std::string busy = said(kRomBusy, "rom.smc");
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        writeBytes("rom.smc", original);
        int gate[2];
        ASSERT_EQ(pipe(gate), 0);
        const pid_t first = startCompressor({"-p", "D0000", "6D800"}, gate[0], "first.txt");
        const pid_t second = startCompressor({"-p", "140000", "60000"}, gate[0], "second.txt");
        ASSERT_EQ(write(gate[1], "gg", 2), 2);
        close(gate[0]);
        close(gate[1]);
        const int firstStatus = exitStatus(first);
        const int secondStatus = exitStatus(second);
        const Bytes rom = readBytes("rom.smc");
        for (const auto& [status, output, base] : {std::tuple{firstStatus, readText("first.txt"), 0xD0000},
                                                   std::tuple{secondStatus, readText("second.txt"), 0x140000}}) {
            if (status == 0) {
                EXPECT_EQ(hashOf(rom, base, kPackedLength), kPackedHash) << "an update reported as done is lost";
            } else {
                EXPECT_EQ(status, 1);
                EXPECT_EQ(output, kCompressorBannerLine + busy);
            }
        }
        EXPECT_TRUE(firstStatus == 0 || secondStatus == 0);
    }
}

TEST_F(Update, TwoRunsWritingOneNewImageAndPatchTakeTurns)
{
    // Neither output is there before: each run locks both, so whichever run wrote last wrote
    // both, and the patch gives the image.
    const Bytes original = readBytes("rom.smc");
    const std::string busy = said(kRomBusy, "new.smc");
    const std::string patchBusy = said(update_messages::kPatchBusy, "new.bps");
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        fs::remove("new.smc");
        fs::remove("new.bps");
        int gate[2];
        ASSERT_EQ(pipe(gate), 0);
        const pid_t first = startCompressor({"-s", "new.smc", "-b", "new.bps", "-p", "D0000", "6D800"}, gate[0], "first.txt");
        const pid_t second = startCompressor({"-s", "new.smc", "-b", "new.bps", "-p", "140000", "60000"}, gate[0], "second.txt");
        ASSERT_EQ(write(gate[1], "gg", 2), 2);
        close(gate[0]);
        close(gate[1]);
        const int statuses[] = {exitStatus(first), exitStatus(second)};
        const std::string outputs[] = {readText("first.txt"), readText("second.txt")};
        for (int i = 0; i < 2; ++i)
            if (statuses[i] != 0) {
                EXPECT_EQ(statuses[i], 1);
                EXPECT_TRUE(outputs[i] == kCompressorBannerLine + busy || outputs[i] == kCompressorBannerLine + patchBusy)
                    << outputs[i];
            }
        ASSERT_TRUE(statuses[0] == 0 || statuses[1] == 0);
        const std::optional<reference::BpsResult> applied = reference::applyBps(original, readBytes("new.bps"));
        ASSERT_TRUE(applied);
        EXPECT_EQ(applied->target, readBytes("new.smc")) << "the patch is another run's";
        EXPECT_FALSE(fs::exists("new.smc.lock") || fs::exists("new.bps.lock"));
    }
    EXPECT_EQ(readBytes("rom.smc"), original);
}

TEST_F(Update, ASignalDuringTheWriteLeavesNoTemporaryFile)
{
    // An image of 8 MiB makes the write long enough to be caught in the middle.
    Bytes big = readBytes("rom.smc");
    big.resize(0x800000, 0);
    writeBytes("rom.smc", big);
    const Snapshot before = snapshot("rom.smc");
    auto temporaryFile = [] {
        for (const auto& entry : fs::directory_iterator("."))
            if (entry.path().filename().string().rfind("rom.smc.compressor-tmp-", 0) == 0) return true;
        return false;
    };
    bool caught = false;
    for (int attempt = 0; attempt < 200 && !caught; ++attempt) {
        int gate[2];
        ASSERT_EQ(pipe(gate), 0);
        const pid_t child = startCompressor({}, gate[0], "output.txt");
        ASSERT_EQ(write(gate[1], "g", 1), 1);
        close(gate[0]);
        close(gate[1]);
        // Stopped while its temporary file exists, it is then told to end.
        bool seen = false;
        for (int poll = 0; poll < 200000 && !seen; ++poll) {
            int status = 0;
            if (waitpid(child, &status, WNOHANG) == child) break;
            seen = temporaryFile();
        }
        if (!seen) {
            exitStatus(child);
            writeBytes("rom.smc", before.bytes);
            continue;
        }
        kill(child, SIGSTOP);
        caught = temporaryFile();
        for (const int signal : {SIGTERM, SIGCONT}) kill(child, signal);
        const int status = exitStatus(child);
        if (!caught) {
            writeBytes("rom.smc", before.bytes);
            continue;
        }
        EXPECT_EQ(status, 1);
        EXPECT_FALSE(temporaryFile());
        EXPECT_EQ(readBytes("rom.smc"), before.bytes);
    }
    EXPECT_TRUE(caught) << "no run was caught in the middle of its write";
}
#endif

namespace {

const Bytes kOldImage = {1, 2, 3}, kNewImage = {4, 5, 6, 7}, kOldPatch = {8}, kNewPatch = {9, 9};

// Nothing but the named files in the working directory: no temporary, no backup.
void expectOnly(const std::set<std::string>& names)
{
    std::set<std::string> found;
    for (const auto& entry : fs::directory_iterator(".")) found.insert(entry.path().filename().string());
    EXPECT_EQ(found, names);
}

}  // namespace

// Every temporary is armed for removal before it is made: with every slot taken, one more is
// not written at all (no temporary that a signal would leave), and a slot freed serves again.
TEST_F(Update, NoTemporaryIsWrittenThatASignalWouldNotRemove)
{
    const Bytes content(16, 0x42);
    std::vector<std::unique_ptr<PendingFile>> waiting;
    for (size_t i = 0; i < kMaxPendingFiles; ++i) {
        waiting.push_back(std::make_unique<PendingFile>("file" + std::to_string(i) + ".bin", content, "test-tmp"));
        ASSERT_TRUE(waiting.back()->ready()) << i;
    }
    PendingFile oneMore("more.bin", content, "test-tmp");
    EXPECT_FALSE(oneMore.ready());
    EXPECT_FALSE(oneMore.commit());
    size_t temporaries = 0;
    for (const auto& entry : fs::directory_iterator("."))
        temporaries += entry.path().filename().string().find(".test-tmp-") != std::string::npos;
    EXPECT_EQ(temporaries, kMaxPendingFiles) << "only the armed ones are on disk";
    EXPECT_FALSE(fs::exists("more.bin"));
    ASSERT_TRUE(waiting.back()->commit());
    PendingFile nowArmed("more.bin", content, "test-tmp");
    EXPECT_TRUE(nowArmed.commit());
    EXPECT_EQ(readBytes("more.bin"), content);
}

TEST_F(Update, AnImageAndItsPatchAreReplacedTogetherOrNotAtAll)
{
    emptyTheFolder();
    struct Case {
        const char* what;
        bool imageExisted;
        bool patchFails;
    };
    for (const Case& c : {Case{"both replaced", true, false}, Case{"the patch fails: the image is put back", true, true},
                          Case{"the patch fails: a new image goes again", false, true}}) {
        SCOPED_TRACE(c.what);
        fs::remove_all("image.smc");
        fs::remove_all("image.bps");
        if (c.imageExisted) writeBytes("image.smc", kOldImage);
        writeBytes("image.bps", kOldPatch);
        InterruptScope interrupts;
        PendingFile image("image.smc", kNewImage, "test-tmp");
        PendingFile patch("image.bps", kNewPatch, "test-tmp");
        ASSERT_TRUE(image.ready() && patch.ready());
        // A folder where the patch goes makes its rename fail once the image is in place.
        const CommitOutcome outcome = commitTogether(image, patch, interrupts, "test-tmp", [&] {
            EXPECT_EQ(readBytes("image.smc"), kNewImage);
            if (!c.patchFails) return;
            fs::remove("image.bps");
            fs::create_directories("image.bps/inside");
        });
        if (!c.patchFails) {
            EXPECT_EQ(outcome, CommitOutcome::done);
            EXPECT_EQ(readBytes("image.smc"), kNewImage);
            EXPECT_EQ(readBytes("image.bps"), kNewPatch);
            expectOnly({"image.smc", "image.bps"});
        } else {
            EXPECT_EQ(outcome, CommitOutcome::secondFailed);
            if (c.imageExisted) {
                EXPECT_EQ(readBytes("image.smc"), kOldImage);
                expectOnly({"image.smc", "image.bps"});
            } else {
                expectOnly({"image.bps"});
            }
        }
    }
}

#ifndef _WIN32  // processes made with fork
// The lock holds from before the first rename until the put-back is done: a run that starts
// once the new image is in place, by any name of it, finds the image busy, so a signal to the
// first, which puts the old image back, loses no update that the second reported done.
TEST_F(Update, TheLockOutlastsTheImagesRename)
{
    emptyTheFolder();
    writeBytes("image.smc", kOldImage);
    writeBytes("image.bps", kOldPatch);
    fs::create_symlink("image.smc", "alias.smc");
    int paused[2];
    int resume[2];
    ASSERT_EQ(pipe(paused), 0);
    ASSERT_EQ(pipe(resume), 0);
    const pid_t child = fork();
    if (child == 0) {
        InterruptScope interrupts;
        std::unique_ptr<UpdateLock> lock;
        if (UpdateLock::acquire("image.smc", lock) != UpdateLock::Outcome::locked) _exit(3);
        PendingFile image("image.smc", kNewImage, "test-tmp");
        PendingFile patch("image.bps", kNewPatch, "test-tmp");
        commitTogether(image, patch, interrupts, "test-tmp", [&] {
            char go = 0;
            if (write(paused[1], "p", 1) != 1 || read(resume[0], &go, 1) != 1) _exit(4);
        });
        _exit(0);
    }
    char at = 0;
    ASSERT_EQ(read(paused[0], &at, 1), 1);
    ASSERT_EQ(readBytes("image.smc"), kNewImage) << "the first rename is done";
    for (const char* name : {"image.smc", "alias.smc", "./image.smc"}) {
        SCOPED_TRACE(name);
        std::unique_ptr<UpdateLock> second;
        EXPECT_EQ(UpdateLock::acquire(name, second), UpdateLock::Outcome::busy);
    }
    ASSERT_EQ(kill(child, SIGINT), 0);
    ASSERT_EQ(write(resume[1], "g", 1), 1);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(readBytes("image.smc"), kOldImage);
    EXPECT_EQ(readBytes("image.bps"), kOldPatch);
    std::unique_ptr<UpdateLock> after;
    EXPECT_EQ(UpdateLock::acquire("alias.smc", after), UpdateLock::Outcome::locked) << "released once put back";
    after.reset();
    expectOnly({"image.smc", "image.bps", "alias.smc"});
}
#endif

#ifndef _WIN32  // processes made with fork
// A signal between the two renames puts the image back; one after both lets the run end as done.
TEST_F(Update, ASignalBetweenTheTwoRenamesPutsTheImageBack)
{
    emptyTheFolder();
    for (const bool late : {false, true}) {
        SCOPED_TRACE(late ? "after both renames" : "between them");
        writeBytes("image.smc", kOldImage);
        writeBytes("image.bps", kOldPatch);
        const pid_t child = fork();
        if (child == 0) {
            InterruptScope interrupts;
            PendingFile image("image.smc", kNewImage, "test-tmp");
            PendingFile patch("image.bps", kNewPatch, "test-tmp");
            const CommitOutcome outcome =
                commitTogether(image, patch, interrupts, "test-tmp", [&] { if (!late) raise(SIGTERM); });
            if (late) raise(SIGTERM);
            _exit(outcome == CommitOutcome::done ? 0 : 2);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), late ? 0 : 1);
        EXPECT_EQ(readBytes("image.smc"), late ? kNewImage : kOldImage);
        EXPECT_EQ(readBytes("image.bps"), late ? kNewPatch : kOldPatch);
        expectOnly({"image.smc", "image.bps"});
    }
}
#endif

#ifndef _WIN32  // processes made with fork
// A kill between the two renames leaves the image new and the patch old; the journal written
// before the first rename lets the next run on the image finish the commit: both new, the
// backup and the journal gone, nothing else left. A journal cut short, or a kill before the
// first rename, leaves the old pair.
TEST_F(Update, AKillBetweenTheTwoRenamesIsFinishedByTheNextRun)
{
    emptyTheFolder();
    struct Case {
        const char* what;
        bool killAfterFirstRename;
        bool cutJournal;
    };
    for (const Case& c : {Case{"killed between the renames", true, false}, Case{"killed before the first", false, false},
                          Case{"a journal cut short", false, true}}) {
        SCOPED_TRACE(c.what);
        writeBytes("image.smc", kOldImage);
        writeBytes("image.bps", kOldPatch);
        const pid_t child = fork();
        if (child == 0) {
            InterruptScope interrupts;
            PendingFile image("image.smc", kNewImage, "test-tmp");
            PendingFile patch("image.bps", kNewPatch, "test-tmp");
            if (!c.killAfterFirstRename) {
                // The files a run has written by then: both temporaries, the backup, the journal.
                const std::string pid = std::to_string(getpid());
                fs::create_hard_link("image.smc", "image.smc.test-tmp-" + pid + "-old");
                const std::string journal = "mmx2gfx commit 1\nimage.bps\nimage.bps.test-tmp-" + pid +
                                            "-0\nimage.smc.test-tmp-" + pid + "-old\nlink\nfim\n";
                writeText("image.smc.test-tmp-" + pid + "-journal", c.cutJournal ? journal.substr(0, 30) : journal);
                kill(getpid(), SIGKILL);
            }
            commitTogether(image, patch, interrupts, "test-tmp", [] { kill(getpid(), SIGKILL); });
            _exit(0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status));
        EXPECT_EQ(readBytes("image.smc"), c.killAfterFirstRename ? kNewImage : kOldImage);
        EXPECT_EQ(readBytes("image.bps"), kOldPatch) << "the kill leaves the pair out of step";

        std::unique_ptr<UpdateLock> lock;
        ASSERT_EQ(UpdateLock::acquire("image.smc", lock), UpdateLock::Outcome::locked);
        const CommitRecovery recovery = recoverInterruptedCommit("image.smc", "test-tmp");
        removeLeftovers("image.smc", "test-tmp");
        removeLeftovers("image.bps", "test-tmp");
        lock.reset();
        EXPECT_FALSE(recovery.failed);
        EXPECT_EQ(recovery.completed.has_value(), c.killAfterFirstRename);
        EXPECT_EQ(readBytes("image.smc"), c.killAfterFirstRename ? kNewImage : kOldImage);
        EXPECT_EQ(readBytes("image.bps"), c.killAfterFirstRename ? kNewPatch : kOldPatch) << "in step again";
        expectOnly({"image.smc", "image.bps"});
    }
}

// Through compressor: the run that finds a killed run's journal says it finished that commit,
// then does its own work.
TEST_F(Update, CompressorFinishesAKilledCommitAndSaysSo)
{
    const Bytes image = readBytes("rom.smc");
    writeBytes("hack.bps", kOldPatch);
    const pid_t child = fork();
    if (child == 0) {
        InterruptScope interrupts;
        PendingFile newImage("rom.smc", image, "compressor-tmp");
        PendingFile newPatch("hack.bps", kNewPatch, "compressor-tmp");
        commitTogether(newImage, newPatch, interrupts, "compressor-tmp", [] { kill(getpid(), SIGKILL); });
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    ASSERT_EQ(readBytes("hack.bps"), kOldPatch);
    const Outcome run = insert({"-e"});
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find(said(update_messages::kCommitCompleted, "rom.smc", "hack.bps")), std::string::npos)
        << run.output;
    EXPECT_EQ(readBytes("hack.bps"), kNewPatch);
    for (const auto& entry : fs::directory_iterator("."))
        EXPECT_EQ(entry.path().filename().string().find("compressor-tmp"), std::string::npos) << entry.path();
}
#endif

// A journal is acted on only when every name in it is what a commit of this image writes: one
// planted beside the ROM (or carried in with a folder) that names other files, by absolute or
// ".." paths, the ROM as its backup or log.txt as its patch, changes no file and is left where it
// is, with one warning; the run then does its own work.
TEST_F(Update, AJournalNamingOtherFilesIsLeftAlone)
{
    fs::create_directories("outra");
    const std::string here = fs::current_path().string();
    const std::string dead = "999999999";
    const std::string journal = "rom.smc.compressor-tmp-" + dead + "-journal";
    struct Case {
        const char* what;
        std::string second, temporary, backup;
    };
    const Case cases[] = {
        {"another file renamed over another", here + "/outra/a.bps", here + "/outra/b.bin", ""},
        {"by a path through ..", "outra/../outra/a.bps", "outra/../log.txt", ""},
        {"the ROM as its backup", "hack.bps", "hack.bps.compressor-tmp-" + dead + "-0", "rom.smc"},
        {"log.txt as its patch", "log.txt", "log.txt.compressor-tmp-" + dead + "-0", ""},
        {"another writer's temporary", "hack.bps", "hack.bps.compressor-tmp-12345-0", ""},
        {"a backup in another folder", "hack.bps", "hack.bps.compressor-tmp-" + dead + "-0",
         "outra/rom.smc.compressor-tmp-" + dead + "-old"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeText("outra/a.bps", "a");
        writeText("outra/b.bin", "b");
        writeText("hack.bps", "patch");
        writeText("hack.bps.compressor-tmp-" + dead + "-0", "temporary");
        writeText("hack.bps.compressor-tmp-12345-0", "temporary");
        writeText("log.txt.compressor-tmp-" + dead + "-0", "temporary");
        writeText("outra/rom.smc.compressor-tmp-" + dead + "-old", "old");
        const std::string text = "mmx2gfx commit 1\n" + c.second + "\n" + c.temporary + "\n" + c.backup + "\nlink\nfim\n";
        writeText(journal, text);
        std::map<std::string, Bytes> before;
        for (const auto& entry : fs::recursive_directory_iterator("."))
            if (entry.is_regular_file() && entry.path().filename().string().find("compressor-tmp") == std::string::npos)
                before[entry.path().string()] = readBytes(entry.path());
        const Outcome run = insert({"-n"});
        const Outcome real = insert({"-e"});
        EXPECT_EQ(real.status, 0) << real.output;
        EXPECT_NE(real.output.find(said(update_messages::kJournalIgnored, journal)), std::string::npos)
            << real.output;
        EXPECT_EQ(real.output.find(completedWords()), std::string::npos) << real.output;
        EXPECT_EQ(readText(journal), text) << "left for the user";
        for (const auto& [name, bytes] : before) EXPECT_EQ(readBytes(name), bytes) << name;
        EXPECT_EQ(readText("outra/b.bin"), "b");
        EXPECT_EQ(run.status, 0) << run.output;
    }
}

#ifndef _WIN32  // processes made with fork
// A run killed after both renames leaves only its journal and backup: the next run says the
// patch was already in place, not that it finished the commit.
TEST_F(Update, ARecoveryThatFindsThePatchInPlaceSaysSo)
{
    const Bytes image = readBytes("rom.smc");
    const pid_t child = fork();
    if (child == 0) {
        InterruptScope interrupts;
        PendingFile newImage("rom.smc", image, "compressor-tmp");
        PendingFile newPatch("hack.bps", kNewPatch, "compressor-tmp");
        // Both renames done, the journal and the backup not yet removed: as a kill there leaves them.
        const std::string pid = std::to_string(getpid());
        fs::create_hard_link("rom.smc", "rom.smc.compressor-tmp-" + pid + "-old");
        writeText("rom.smc.compressor-tmp-" + pid + "-journal", "mmx2gfx commit 1\nhack.bps\nhack.bps.compressor-tmp-" + pid +
                                                                   "-0\nrom.smc.compressor-tmp-" + pid + "-old\nlink\nfim\n");
        newImage.commit();
        newPatch.commit();
        kill(getpid(), SIGKILL);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    const Outcome run = insert({"-e"});
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find(said(update_messages::kCommitFoundDone, "rom.smc", "hack.bps")), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find(completedWords()), std::string::npos) << run.output;
    EXPECT_EQ(readBytes("hack.bps"), kNewPatch);
    for (const auto& entry : fs::directory_iterator("."))
        EXPECT_EQ(entry.path().filename().string().find("compressor-tmp"), std::string::npos) << entry.path();
}
#endif

#ifndef _WIN32  // processes made with fork
// `compressor -b p.bps | head -1`: the reader goes away, the run's output is closed. The run
// ends with status 1 before it puts anything in place, and leaves no lock or temporary behind.
TEST_F(Update, AClosedOutputEndsTheRunAndLeavesNothing)
{
    const Snapshot rom = snapshot("rom.smc");
    const std::set<std::string> before = directoryListing();
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    close(pipeEnds[0]);  // no reader: every write to the pipe fails
    const pid_t child = fork();
    if (child == 0) {
        signal(SIGPIPE, SIG_DFL);  // as a shell starts a program
        dup2(pipeEnds[1], STDOUT_FILENO);
        std::vector<std::string> args = {"compressor", "-b", "p.bps"};
        _exit(runCompressor(args, std::cout));
    }
    close(pipeEnds[1]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 1);
    expectUnchanged("rom.smc", rom);
    EXPECT_EQ(directoryListing(), before);
}
#endif

#ifndef _WIN32  // processes made with fork
// A run stopped right after a message printed bare ("Rom [...] não encontrada." ends no line)
// says so on a line of its own; after a whole line, on the next.
TEST_F(Update, AStoppedRunSaysSoOnALineOfItsOwn)
{
    for (const bool bare : {true, false}) {
        SCOPED_TRACE(bare ? "after a bare message" : "after a line");
        const pid_t child = fork();
        if (child == 0) {
            const int said = open("said.txt", O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (said < 0 || dup2(said, STDOUT_FILENO) < 0) _exit(3);
            InterruptScope interrupts;
            static constexpr Message<> kBare = {AnyLanguage{"sem fim de linha"}, Ending::none};
            static constexpr Message<> kLine = AnyLanguage{"uma linha"};
            print(std::cout, bare ? kBare : kLine);
            std::cout.flush();
            raise(SIGTERM);
            _exit(0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 1);
        EXPECT_EQ(readText("said.txt"), (bare ? "sem fim de linha\n" : "uma linha\n") + kInterruptedLine);
    }
}
#endif
