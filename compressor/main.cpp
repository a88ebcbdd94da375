#include <iostream>
#include <string>
#include <vector>

#include "insert.h"

int main(int argc, char** argv)
{
    const std::vector<std::string> args(argv, argv + argc);
    return runCompressor(args, std::cout);
}
