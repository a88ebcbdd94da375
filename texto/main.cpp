/*
 * Hands the command-line arguments to runTexto, then passes its status and whether the program
 * name came alone to the console session's finish.
 */
#include <iostream>
#include <string>
#include <vector>

#include "console_host.h"
#include "file_io.h"
#include "text_run.h"
#include "texto_messages.h"

int main(int argc, char** argv)
{
    letWritesFailInsteadOfSignalling();
    ConsoleSession console(std::cout);
    const std::vector<std::string> args = commandLineArguments(argc, argv);
    const bool startedAlone = args.size() == 1;
    return console.finish(runTexto(args, std::cout), texto_messages::kStartedAlone, startedAlone);
}
