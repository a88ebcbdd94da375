#include <iostream>
#include <string>
#include <vector>

#include "extract.h"

int main(int argc, char** argv)
{
    const std::vector<std::string> args(argv, argv + argc);
    return runDescompressor(args, std::cin, std::cout);
}
