#include <iostream>
#include <string>
#include <vector>

#include "console_host.h"
#include "file_io.h"
#include "insert.h"

int main(int argc, char** argv)
{
    letWritesFailInsteadOfSignalling();
    ConsoleSession console(std::cout);
    const std::vector<std::string> args = commandLineArguments(argc, argv);
    return console.finish(runCompressor(args, std::cout));
}
