#pragma once
// The window's few uses of the view state record: its start state, the maximised flag and
// the View menu switches.
class QWidget;

// Start state: surfaces rendered, orthographic, looking along (-1, -1, 1); redrawn.
void view_StartState();
// Maximises `mainWindow` when the view state says it was maximised.
void view_ActivateWindow(QWidget* mainWindow);

bool view_ShowGrid();
void view_ToggleGrid();
bool view_ShowPathPoints();
void view_TogglePathPoints();
// True when surfaces are rendered as filled triangles.
bool view_RenderSurfaces();
void view_ToggleRender();
