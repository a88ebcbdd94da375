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
    // A double click starts a program with no argument: then, on failing, it says what to do.
    return console.finish(runCompressor(args, std::cout), compressor_messages::kStartedAlone, args.size() == 1);
}
