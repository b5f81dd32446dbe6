#include "app/desktop/commands/Commands.h"

void commands_Install(TfrmMain&) {}
