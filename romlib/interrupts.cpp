#include <algorithm>
#include <csignal>
#include <cstdio>

#ifdef _WIN32
#include <io.h>
#include <process.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

#include "console.h"
#include "console_host.h"
#include "file_io.h"
#include "file_steps.h"
#include "fixed_text.h"
#include "shared_messages.h"

namespace fs = std::filesystem;

namespace {

// The temporary files being written, removed by the handler of a signal that ends the program
// meanwhile. The handler touches only fixed buffers, flags and unlink (async-signal-safe).
#ifdef _WIN32
using NativeChar = wchar_t;
#else
using NativeChar = char;
#endif
NativeChar pendingPaths[kMaxPendingFiles][4096];
volatile std::sig_atomic_t pendingArmed[kMaxPendingFiles] = {};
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

// What a stopped run says, last, on a line of its own, in a fixed buffer the handler can write.
// One for each language, built at compile time: the handler only picks one.
constexpr auto kInterruptedLine =
    inEachLanguage([](Language language) consteval { return joinedText({"\n", kInterrupted.pattern(language), "\n"}); });
static_assert(std::all_of(kInterruptedLine.texts.begin(), kInterruptedLine.texts.end(), [](const FixedText<256>& line) {
                  const std::string_view text = line.view();
                  return std::all_of(text.begin(), text.end(), [](char c) { return c >= 0 && c < 0x7F; });
              }),
              "plain ASCII, the same bytes in every code page");

// Puts back a half-committed pair, removes the temporaries and says so; async-signal-safe.
void undoPending()
{
    if (restoreArmed == 1) renameNative(restoreFrom, restoreTo);
    if (restoreArmed == 2) unlinkNative(restoreTo);
    for (size_t slot = 0; slot < kMaxPendingFiles; ++slot)
        if (pendingArmed[slot]) unlinkNative(pendingPaths[slot]);
    // After a message printed bare, the word starts a line of its own.
    const std::string_view line = kInterruptedLine[messageLanguage()].view();
    const char* word = line.data() + (outputLineOpen() ? 0 : 1);
    const size_t length = line.size() - (outputLineOpen() ? 0 : 1);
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
    stopOtherOutput();
    undoPending();
    // Ended at once, as a signal ends it: ExitProcess would run every library's shutdown while
    // the main thread, stopped wherever it stood, may still hold the locks that shutdown takes.
    TerminateProcess(GetCurrentProcess(), 1);
    return TRUE;
}
#endif

}  // namespace

namespace file_steps {

#ifdef _WIN32
// Recursive: a pair's commit holds it over the commits of its files.
FileOperation::FileOperation()
{
    EnterCriticalSection(&fileOperations);
}
FileOperation::~FileOperation()
{
    LeaveCriticalSection(&fileOperations);
}
#else
FileOperation::FileOperation() {}
FileOperation::~FileOperation() {}
#endif

bool keepRestoreNames(const fs::path& backup, const fs::path& target)
{
    return (backup.empty() || copyNative(backup, restoreFrom)) && copyNative(target, restoreTo);
}

void setRestore(Restore restore)
{
    restoreArmed = restore == Restore::renameBack ? 1 : restore == Restore::remove ? 2 : 0;
}

}  // namespace file_steps

RemovedOnInterrupt::RemovedOnInterrupt()
{
    install();
}

RemovedOnInterrupt::RemovedOnInterrupt(const fs::path& path)
{
    for (size_t slot = 0; slot < kMaxPendingFiles && slot_ == kMaxPendingFiles; ++slot)
        if (!pendingArmed[slot] && copyNative(path, pendingPaths[slot])) slot_ = slot;
    if (slot_ == kMaxPendingFiles) return;
    pendingArmed[slot_] = 1;
    install();
}

RemovedOnInterrupt::~RemovedOnInterrupt()
{
    if (!installed_) return;
    if (slot_ != kMaxPendingFiles) pendingArmed[slot_] = 0;
    if (--pendingCount == 0) {
        for (size_t i = 0; i < std::size(kInterruptions); ++i) std::signal(kInterruptions[i], previousHandlers[i]);
#ifdef _WIN32
        SetConsoleCtrlHandler(consoleInterrupted, FALSE);
#endif
        runFinishing = 0;
    }
}

void RemovedOnInterrupt::install()
{
    installed_ = true;
    if (pendingCount++ != 0) return;
    for (size_t i = 0; i < std::size(kInterruptions); ++i) previousHandlers[i] = std::signal(kInterruptions[i], removePendingAndExit);
#ifdef _WIN32
    SetConsoleCtrlHandler(consoleInterrupted, TRUE);
#endif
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
