// The one place where the programs print: messages of their catalogues, in the console's
// encoding, on the stream the driver was given.
#pragma once

#include <new>
#include <istream>
#include <optional>
#include <ostream>
#include <string_view>

#include "message.h"
#include "shared_messages.h"
#include "text_encoding.h"

// A text as printed: in the console's encoding, then the ending its message gives it.
void printText(std::ostream& out, const std::string& text, Ending ending);

// Whether what was printed so far reached the output: false once it was closed (a pipe whose
// reader ended), which the drivers check before they put anything in place.
inline bool outputStillOpen(std::ostream& out)
{
    out.flush();
    return static_cast<bool>(out);
}

// Whether the last message printed left its line open (one printed bare); async-signal-safe.
bool outputLineOpen();

// A catalogue message with its values, and its ending.
template <class... Values>
void print(std::ostream& out, const Message<Values...>& message, const std::type_identity_t<Values>&... values)
{
    printText(out, message.format(values...), message.ending());
}

// A failure's text, and the ending of its message.
inline void print(std::ostream& out, const Failure& failure)
{
    printText(out, failure.text(), failure.ending());
}

// A run that ends on a failure: its text printed, status 1.
inline int reportFailure(std::ostream& out, const Failure& failure)
{
    print(out, failure);
    return 1;
}

// Every program starts so: the locale of all categories set to "Portuguese" (the result does
// not matter; on POSIX there is usually no such locale), then its banner as a line.
void beginProgram(std::ostream& out, const Message<>& banner);

// The first character of the answer to a question after any blanks; none at the end of the input.
std::optional<char> readAnswer(std::istream& in);


// The programs' policy for memory: a failed allocation ends the run with kOutOfMemory and
// status 1, not an abort. Runs the body and returns its status.
template <class Body>
int runReportingMemory(std::ostream& out, Body&& body)
{
    try {
        return body();
    } catch (const std::bad_alloc&) {
        print(out, kOutOfMemory);
        return 1;
    }
}
