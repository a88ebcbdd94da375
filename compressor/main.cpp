#include <iostream>
#include <string>
#include <vector>

#include "console_host.h"
#include "file_io.h"
#include "compressor_messages.h"
#include "insert.h"

int main(int argc, char** argv)
{
    letWritesFailInsteadOfSignalling();
    ConsoleSession console(std::cout);
    const std::vector<std::string> args = commandLineArguments(argc, argv);
    // A double click starts a program with no argument: then it asks before it writes the ROM,
    // and on failing it says what to do.
    const bool startedAlone = args.size() == 1;
    std::istream* confirm = startedAlone && ownsItsConsole() ? &std::cin : nullptr;
    return console.finish(runCompressor(args, std::cout, confirm), compressor_messages::kStartedAlone, startedAlone);
}
