// tolvexa-query: the command-line front end of the management module.
#include "cli.h"

int main(int argc, char** argv) { return netcat::main(argc, argv); }
