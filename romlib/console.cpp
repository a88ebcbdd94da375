#include "console.h"

#include <clocale>

void beginProgram(std::ostream& out, const Message<>& banner)
{
    std::setlocale(LC_ALL, "Portuguese");
    printLine(out, banner);
}
