#include "console.h"

#include <clocale>

void printText(std::ostream& out, const std::string& text, Ending ending)
{
    out << localText(text);
    switch (ending) {
    case Ending::line: out << '\n'; break;
    case Ending::paragraph: out << "\n\n"; break;
    case Ending::none: break;
    }
}

void beginProgram(std::ostream& out, const Message<>& banner)
{
    std::setlocale(LC_ALL, "Portuguese");
    print(out, banner);
}
