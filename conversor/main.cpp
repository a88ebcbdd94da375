#include <iostream>
#include <string>
#include <vector>

#include "console_host.h"
#include "file_io.h"
#include "conversor_messages.h"
#include "convert.h"

int main(int argc, char** argv)
{
    letWritesFailInsteadOfSignalling();
    ConsoleSession console(std::cout);
    const std::vector<std::string> args = commandLineArguments(argc, argv);
    // A double click starts a program with no argument: then, on failing, it says what to do.
    return console.finish(runConversor(args, std::cout), conversor_messages::kStartedAlone, args.size() == 1);
}
