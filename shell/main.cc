/*
 * Hands the arguments, the standard streams and whether standard input is a terminal to
 * run_program.
 */
#include <unistd.h>

#include <iostream>
#include <string>
#include <vector>

#include "shell/shell.h"

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  return shell::run_program(arguments, std::cin, std::cout, std::cerr, isatty(STDIN_FILENO) == 1);
}
