#pragma once
// The main window's work commands (milling, post process, simulation, exports, wire cut,
// help): installed on a created window, they connect its buttons and menu items.
class TfrmMain;

void commands_Install(TfrmMain& window);
