#include <iostream>
#include <string>
#include <vector>

#include "console_host.h"
#include "file_io.h"
#include "descompressor_messages.h"
#include "extract.h"

int main(int argc, char** argv)
{
    letWritesFailInsteadOfSignalling();
    ConsoleSession console(std::cout);
    const std::vector<std::string> args = commandLineArguments(argc, argv);
    // A double click starts a program with no argument: then, on failing, it says what to do.
    return console.finish(runDescompressor(args, std::cin, std::cout), descompressor_messages::kStartedAlone, args.size() == 1);
}
