// vornbase: the desktop program. `vornbase --render ...` draws a picture without a window.
#include <iostream>

#include "app/desktop/StartOptions.h"
#include "app/desktop/sheet/SheetCommand.h"
#include "app/desktop/view/RenderCommand.h"
#include "app/desktop/window/App.h"
#include "core/MemoryReuse.h"

int main(int argc, char** argv) {
  mem_KeepFreedBlocks();
  if (render_IsCommand(argc, argv)) return render_Main(argc, argv);
  if (sheet_IsCommand(argc, argv)) return sheet_Main(argc, argv);
  if (const auto rc = start_AnswerWithoutWindow(argc, argv, std::cout, std::cerr)) return *rc;
  return app_Run(argc, argv);
}
