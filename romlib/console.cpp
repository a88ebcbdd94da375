#include "console.h"

#include <csignal>

#include <clocale>

namespace {

// Whether the last text printed left its line open: a message printed bare. Read by what prints
// after it outside the catalogue (the pause, a stopped run's word), from a signal handler too.
volatile std::sig_atomic_t openLine = 0;

}  // namespace

void printText(std::ostream& out, const std::string& text, Ending ending)
{
    // Text and line end in one write: nothing (a stopped run's word on another thread) lands
    // between them.
    std::string line = localText(text);
    switch (ending) {
    case Ending::line: line += '\n'; break;
    case Ending::paragraph: line += "\n\n"; break;
    case Ending::none: break;
    }
    out << line;
    if (!line.empty()) openLine = line.back() != '\n';
}

bool outputLineOpen()
{
    return openLine != 0;
}

void beginProgram(std::ostream& out, const Message<>& banner)
{
    std::setlocale(LC_ALL, "Portuguese");
    print(out, banner);
}

std::optional<char> readAnswer(std::istream& in)
{
    for (int c = in.get(); c != std::char_traits<char>::eof(); c = in.get())
        if (c != ' ' && c != '\t') return static_cast<char>(c);
    return std::nullopt;
}
