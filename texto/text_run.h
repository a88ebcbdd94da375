// The program texto: the game's text dumped into a script through a table, and the edited
// script put back.
#pragma once

#include <ostream>
#include <span>
#include <string>

// Runs texto with the arguments (args[0] the program's name); returns its exit status.
int runTexto(std::span<const std::string> args, std::ostream& out);
