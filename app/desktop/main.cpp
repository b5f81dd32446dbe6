// vornbase: the desktop program. `vornbase --render ...` draws a picture without a window.
#include "app/desktop/sheet/SheetCommand.h"
#include "app/desktop/view/RenderCommand.h"
#include "app/desktop/window/App.h"

int main(int argc, char** argv) {
  if (render_IsCommand(argc, argv)) return render_Main(argc, argv);
  if (sheet_IsCommand(argc, argv)) return sheet_Main(argc, argv);
  return app_Run(argc, argv);
}
