#include "app/desktop/view/RenderCommand.h"

#include <cstdio>
#include <cstring>

bool render_IsCommand(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--render") == 0) return true;
  return false;
}

int render_Main(int, char**) {
  std::fprintf(stderr, "vornbase: --render is not available yet\n");
  return 1;
}
