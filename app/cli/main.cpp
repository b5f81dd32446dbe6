// vornbase-cli: the headless front end. Runs the same engine as the desktop program.
#include "app/cli/Cli.h"
#include "core/MemoryReuse.h"

int main(int argc, char** argv) {
  mem_KeepFreedBlocks();
  return cli_Main(argc, argv);
}
