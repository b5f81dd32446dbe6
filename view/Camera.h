#pragma once
// Camera maths of the 3D view on the record alone, without a graphics context: the matrices
// the view loads into OpenGL, un-projection with the stored matrices, the standard views
// and the navigation steps. The desktop view applies the results to its context.
#include "geometry/Vec.h"
#include "view/View.h"

// Viewport, projection and model-view of `v` for a client area of w x h pixels (a height
// of 0 counts as 1), stored in v.viewport, v.projection and v.modelview; also v.viewDir.
// The matrices equal what glOrtho/gluPerspective and gluLookAt would leave.
void View_SetMatrices(VIEW& v, int w, int h);
// True when either stored matrix is all zeros (no view set up yet).
bool View_NoView(const VIEW& v);
// The world point the stored matrices and viewport map to window (winX, winY, depth),
// OpenGL window coordinates (y upwards). False when the matrices cannot be inverted.
bool View_UnProject(const VIEW& v, double winX, double winY, double depth, CVec3& out);
// Un-projects the window pixel (x, y) counted from the top (y downwards).
bool View_UnProjectTop(const VIEW& v, int x, int y, double depth, CVec3& out);
// World length that `pixels` pixels span on the near plane: the argument itself before a
// view exists, 30 when the un-projection gives NaN.
double View_PixelsToWorld(const VIEW& v, double pixels);

// Camera operations; each changes eye, center, up, fovy, zNear, zFar only. The caller then
// sets the matrices (View_Change on the desktop).
// Frames the box [min, max]; false (nothing changed) for an empty box.
bool View_ZoomAll(VIEW& v, const CVec3& min, const CVec3& max);
// Looks at the centre from direction `dir`; false for a zero vector.
bool View_AlongVector(VIEW& v, CVec3 dir);
// Looks along an axis: codes 1, 2, 4, 8, 16, 32 (eye on +X, -X, +Y, -Y, +Z, -Z).
void View_AlongAxis(VIEW& v, int code);

// Named viewing directions of the render command and the "View along" menu.
enum class VIEW_DIRECTION { Iso, IsoOpposite, Top, Bottom, Front, Back, Left, Right };
// Parses "iso", "-iso", "top", "bottom", "front", "back", "left", "right"; false if unknown.
bool View_ParseDirection(const char* name, VIEW_DIRECTION& out);
void View_Along(VIEW& v, VIEW_DIRECTION dir);

// Rotation by -theta about the unit axis n, applied to p.
CVec3 View_RotateAbout(const CVec3& n, double theta, const CVec3& p);

// One step of the active drag (rotating, panning, zooming or wheelZooming) towards the
// pointer position (x, y), window pixels from the top left.
void View_RotPanZoom(VIEW& v, int x, int y);
// The zoom step of one wheel event: delta * wheelDirection / 10, truncated towards zero.
int View_WheelStep(int wheelDelta, int wheelDirection);

// The zoom rectangle: begins at (x, y); moves its second corner; ends it (normalised) and
// tells whether it is big enough (more than 10 pixels wide or high) to zoom to.
void View_InitWindow(VIEW& v, int x, int y);
void View_WindowBox(VIEW& v, int x, int y);
bool View_TermWindowBox(VIEW& v, int x, int y);
// Zooms to the normalised rectangle winBox in a client area of w x h pixels.
void View_Window(VIEW& v, int w, int h);
