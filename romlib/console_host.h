// How a program meets the console it runs in. On Windows a console shows text in its own code
// page (850 on a Brazilian one), not in Windows-1252: messages written to a console go to it as
// UTF-16. And a program started from Explorer has a console of its own that closes with it, so
// it waits for Enter before it ends.
#pragma once

#include <iosfwd>
#include <memory>
#include <streambuf>
#include <string>
#include <string_view>
#include <vector>

#include "message.h"
#include "shared_messages.h"


// Windows-1252 text as UTF-16: Latin-1 but for 0x80-0x9F, where Windows-1252 has letters and
// signs (€, Š, “ …); its five unassigned bytes stay the C1 controls of the same value.
std::u16string windows1252ToUtf16(std::string_view text);

// UTF-16 as UTF-8; an unpaired surrogate becomes U+FFFD.
std::string utf16ToUtf8(std::u16string_view text);

// A Windows command line split as the C runtime splits it into argv: blanks part the
// arguments outside quotes; 2n backslashes and a quote give n backslashes and open or close a
// quoted part, 2n+1 give n and a quote; "" inside quotes is a quote; the program's name, first,
// ends at the next blank, or at its closing quote, with no backslash rule.
std::vector<std::u16string> splitWindowsCommandLine(std::u16string_view line);

// The program's arguments, its name first, as UTF-8: on Windows from the command line itself
// (GetCommandLineW), so that any name the user can type arrives whole, not cut to the ANSI
// code page as argv is; elsewhere argv as it is.
std::vector<std::string> commandLineArguments(int argc, char** argv);

// Whether a run ends by waiting for Enter: only when no other process shares its console (it
// was started from Explorer, whose window closes with it) and its standard input is that
// console (never with input closed or redirected, never under cmd or a script).
bool shouldPauseAtExit(unsigned processesOnConsole, bool inputIsConsole);

// Whether the program has a console of its own that it reads from, as a double click in Explorer
// starts one (shouldPauseAtExit of this process); always false elsewhere.
bool ownsItsConsole();

// Whether standard output is a console (Windows); always false elsewhere.
bool standardOutputIsConsole();

// Windows runs a Ctrl-C handler on a thread of its own while the main thread goes on printing:
// a session's stream sends each message whole under one lock, and a handler that ends the run
// takes that lock for good before its last word, so that nothing is printed after it.
// Elsewhere the handler runs on the main thread, and this does nothing.
void stopOtherOutput();

// A program's console for the length of its main: `out` is flushed after every message. On
// Windows the program's text stays UTF-8 (names included) to `out`, which puts each stream in
// one encoding: a console gets UTF-16 through WriteConsoleW; a file or a pipe gets the
// console's output code page when the program has a console (so "| find" reads it), else
// Windows-1252, with "?" for what the code page lacks. Elsewhere it changes nothing.
class ConsoleSession {
public:
    explicit ConsoleSession(std::ostream& out);
    ~ConsoleSession();
    ConsoleSession(const ConsoleSession&) = delete;
    ConsoleSession& operator=(const ConsoleSession&) = delete;
    // The program's last step: waits for Enter when shouldPauseAtExit says so, on a line of its
    // own, after `whatToDo` for a run started alone (no argument) that did not succeed, as a
    // double click starts one; gives `status` back.
    int finish(int status, const Message<>& whatToDo, bool startedAlone);

private:
    std::ostream& out_;
    std::unique_ptr<std::streambuf> console_;
    std::streambuf* original_ = nullptr;
};
