#include <iostream>
#include <string>
#include <vector>

#include "convert.h"

int main(int argc, char** argv)
{
    const std::vector<std::string> args(argv, argv + argc);
    return runConversor(args, std::cout);
}
