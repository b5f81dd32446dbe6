// vornbase-cli: the headless front end. Runs the same engine as the desktop program.
#include "app/cli/Cli.h"

int main(int argc, char** argv) { return cli_Main(argc, argv); }
