/*
 * Keeps a camera in a VIEW and turns it into OpenGL-style column-major 4x4 matrices.
 * View_SetMatrices builds the projection from fovy, zNear, zFar and the viewport, and the
 * modelview from eye, center and up. View_UnProject inverts their product to map window pixels
 * back to world points. The mouse handlers (rotate, pan, zoom, window box) move eye, center, up
 * and fovy, but they unproject through the matrices last written by View_SetMatrices, so a change
 * takes effect in unprojection only after that is called again.
 */
#include "view/Camera.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace {

constexpr double kPi = 3.14159265358979323846;

// Get and Put copy between VIEW's plain three-double arrays and CVec3.
CVec3 Get(const double (&a)[3]) { return {a[0], a[1], a[2]}; }
void Put(double (&a)[3], const CVec3& p) {
  a[0] = p.x;
  a[1] = p.y;
  a[2] = p.z;
}

// Column-major 4x4 product r = a * b.
void Multiply(const double* a, const double* b, double* r) {
  // Element (row, col) lives at col*4+row, so a translation sits in m[12..14]. r is written while
  // a and b are still being read, so it must be a separate array from both.
  for (int col = 0; col < 4; ++col)
    for (int row = 0; row < 4; ++row) {
      double s = 0.0;
      for (int k = 0; k < 4; ++k) s += a[k * 4 + row] * b[col * 4 + k];
      r[col * 4 + row] = s;
    }
}

void Identity(double* m) {
  // Indices 0, 5, 10 and 15 form the diagonal, and i % 5 == 0 picks exactly those.
  for (int i = 0; i < 16; ++i) m[i] = (i % 5 == 0) ? 1.0 : 0.0;
}

// General inverse by cofactors; false when singular.
bool Invert(const double* m, double* out) {
  // inv gets the adjugate (transposed cofactors); the determinant is then the expansion along
  // column 0 (m[0..3]). Only an exact zero counts as singular.
  double inv[16];
  inv[0] = m[5] * m[10] * m[15] - m[5] * m[11] * m[14] - m[9] * m[6] * m[15] + m[9] * m[7] * m[14] +
           m[13] * m[6] * m[11] - m[13] * m[7] * m[10];
  inv[4] = -m[4] * m[10] * m[15] + m[4] * m[11] * m[14] + m[8] * m[6] * m[15] -
           m[8] * m[7] * m[14] - m[12] * m[6] * m[11] + m[12] * m[7] * m[10];
  inv[8] = m[4] * m[9] * m[15] - m[4] * m[11] * m[13] - m[8] * m[5] * m[15] + m[8] * m[7] * m[13] +
           m[12] * m[5] * m[11] - m[12] * m[7] * m[9];
  inv[12] = -m[4] * m[9] * m[14] + m[4] * m[10] * m[13] + m[8] * m[5] * m[14] -
            m[8] * m[6] * m[13] - m[12] * m[5] * m[10] + m[12] * m[6] * m[9];
  inv[1] = -m[1] * m[10] * m[15] + m[1] * m[11] * m[14] + m[9] * m[2] * m[15] -
           m[9] * m[3] * m[14] - m[13] * m[2] * m[11] + m[13] * m[3] * m[10];
  inv[5] = m[0] * m[10] * m[15] - m[0] * m[11] * m[14] - m[8] * m[2] * m[15] + m[8] * m[3] * m[14] +
           m[12] * m[2] * m[11] - m[12] * m[3] * m[10];
  inv[9] = -m[0] * m[9] * m[15] + m[0] * m[11] * m[13] + m[8] * m[1] * m[15] - m[8] * m[3] * m[13] -
           m[12] * m[1] * m[11] + m[12] * m[3] * m[9];
  inv[13] = m[0] * m[9] * m[14] - m[0] * m[10] * m[13] - m[8] * m[1] * m[14] + m[8] * m[2] * m[13] +
            m[12] * m[1] * m[10] - m[12] * m[2] * m[9];
  inv[2] = m[1] * m[6] * m[15] - m[1] * m[7] * m[14] - m[5] * m[2] * m[15] + m[5] * m[3] * m[14] +
           m[13] * m[2] * m[7] - m[13] * m[3] * m[6];
  inv[6] = -m[0] * m[6] * m[15] + m[0] * m[7] * m[14] + m[4] * m[2] * m[15] - m[4] * m[3] * m[14] -
           m[12] * m[2] * m[7] + m[12] * m[3] * m[6];
  inv[10] = m[0] * m[5] * m[15] - m[0] * m[7] * m[13] - m[4] * m[1] * m[15] + m[4] * m[3] * m[13] +
            m[12] * m[1] * m[7] - m[12] * m[3] * m[5];
  inv[14] = -m[0] * m[5] * m[14] + m[0] * m[6] * m[13] + m[4] * m[1] * m[14] - m[4] * m[2] * m[13] -
            m[12] * m[1] * m[6] + m[12] * m[2] * m[5];
  inv[3] = -m[1] * m[6] * m[11] + m[1] * m[7] * m[10] + m[5] * m[2] * m[11] - m[5] * m[3] * m[10] -
           m[9] * m[2] * m[7] + m[9] * m[3] * m[6];
  inv[7] = m[0] * m[6] * m[11] - m[0] * m[7] * m[10] - m[4] * m[2] * m[11] + m[4] * m[3] * m[10] +
           m[8] * m[2] * m[7] - m[8] * m[3] * m[6];
  inv[11] = -m[0] * m[5] * m[11] + m[0] * m[7] * m[9] + m[4] * m[1] * m[11] - m[4] * m[3] * m[9] -
            m[8] * m[1] * m[7] + m[8] * m[3] * m[5];
  inv[15] = m[0] * m[5] * m[10] - m[0] * m[6] * m[9] - m[4] * m[1] * m[10] + m[4] * m[2] * m[9] +
            m[8] * m[1] * m[6] - m[8] * m[2] * m[5];
  const double det = m[0] * inv[0] + m[1] * inv[4] + m[2] * inv[8] + m[3] * inv[12];
  if (det == 0.0) return false;
  for (int i = 0; i < 16; ++i) out[i] = inv[i] / det;
  return true;
}

// Unit vector; a zero vector stays zero (as GLU's look-at leaves it).
CVec3 SafeUnit(const CVec3& v) {
  const double l = v.Length();
  return l == 0.0 ? v : v / l;
}

void LookAt(const CVec3& eye, const CVec3& center, const CVec3& up, double* m) {
  // f points forward, s to the right and u is the re-orthogonalised up; they go into the rows of
  // r, so the camera looks down -z. If up is parallel to f, s and u come out zero.
  const CVec3 f = SafeUnit(center - eye);
  const CVec3 s = SafeUnit(f.Cross(up));
  const CVec3 u = s.Cross(f);
  double r[16];
  Identity(r);
  r[0] = s.x, r[4] = s.y, r[8] = s.z;
  r[1] = u.x, r[5] = u.y, r[9] = u.z;
  r[2] = -f.x, r[6] = -f.y, r[10] = -f.z;
  double t[16];
  Identity(t);
  t[12] = -eye.x, t[13] = -eye.y, t[14] = -eye.z;
  // r*t applies t first: it moves the eye to the origin, then r rotates.
  Multiply(r, t, m);
}

double ClampUnit(double c) { return std::clamp(c, -1.0, 1.0); }

}  // namespace

void View_SetMatrices(VIEW& v, int w, int h) {
  // Keeps the aspect division finite for a zero-height window.
  if (h == 0) h = 1;
  v.viewport[0] = 0;
  v.viewport[1] = 0;
  v.viewport[2] = w;
  v.viewport[3] = h;
  const double aspect = static_cast<double>(w) / h;
  double p[16] = {};
  if (v.perspective) {
    // fovy is in degrees, and fovy*pi/360 is half of it in radians, so f is the cotangent of the
    // half angle; fovy 90 gives f = 1.
    const double f = 1.0 / std::tan(v.fovy * kPi / 360.0);
    p[0] = f / aspect;
    p[5] = f;
    // Maps eye-space z = -zNear to depth -1 and z = -zFar to +1.
    p[10] = (v.zFar + v.zNear) / (v.zNear - v.zFar);
    p[11] = -1.0;
    p[14] = 2.0 * v.zFar * v.zNear / (v.zNear - v.zFar);
  } else {
    // The tangent of the whole field of view, not of its half: the frame of View_ZoomAll
    // relies on it.
    const double s = std::tan(v.fovy * kPi / 180.0) * v.zNear * 0.64;
    // Worked example: fovy 5 and zNear 100 give s = tan(5°)*100*0.64 ≈ 5.6, so the view spans 11.2
    // units vertically.
    const double l = -s * aspect, r = s * aspect, b = -s, t = s;
    p[0] = 2.0 / (r - l);
    p[5] = 2.0 / (t - b);
    p[10] = -2.0 / (v.zFar - v.zNear);
    p[12] = -(r + l) / (r - l);
    p[13] = -(t + b) / (t - b);
    p[14] = -(v.zFar + v.zNear) / (v.zFar - v.zNear);
    p[15] = 1.0;
  }
  std::memcpy(v.projection, p, sizeof p);
  const CVec3 eye = Get(v.eye), center = Get(v.center);
  const CVec3 d = center - eye;
  // viewDir is the unit vector from eye to center; when they coincide it falls back to (1,1,1)
  // normalised.
  Put(v.viewDir, d.Length() == 0.0 ? CVec3(1, 1, 1).Normalized() : d.Normalized());
  double m[16];
  LookAt(eye, center, Get(v.up), m);
  std::memcpy(v.modelview, m, sizeof m);
}

bool View_NoView(const VIEW& v) {
  // Reports no view when either matrix is all zeros; callers use it to skip unprojection.
  bool mvZero = true, prZero = true;
  for (int i = 0; i < 16; ++i) {
    if (v.modelview[i] != 0.0) mvZero = false;
    if (v.projection[i] != 0.0) prZero = false;
  }
  return mvZero || prZero;
}

bool View_UnProject(const VIEW& v, double winX, double winY, double depth, CVec3& out) {
  double mv[16], pr[16], mvp[16], inv[16];
  std::memcpy(mv, v.modelview, sizeof mv);
  std::memcpy(pr, v.projection, sizeof pr);
  // mvp = projection * modelview; its inverse takes normalised device coordinates back to world
  // space.
  Multiply(pr, mv, mvp);
  if (!Invert(mvp, inv)) return false;
  // The window maps to [-1, 1] and depth [0, 1] maps to [-1, 1]; winX at the viewport's middle
  // gives 0.
  const double in[4] = {(winX - v.viewport[0]) / v.viewport[2] * 2.0 - 1.0,
                        (winY - v.viewport[1]) / v.viewport[3] * 2.0 - 1.0, 2.0 * depth - 1.0, 1.0};
  double o[4];
  for (int row = 0; row < 4; ++row)
    o[row] = inv[row] * in[0] + inv[4 + row] * in[1] + inv[8 + row] * in[2] + inv[12 + row] * in[3];
  // A zero w means a point at infinity, which has no world position.
  if (o[3] == 0.0) return false;
  out = {o[0] / o[3], o[1] / o[3], o[2] / o[3]};
  return true;
}

bool View_UnProjectTop(const VIEW& v, int x, int y, double depth, CVec3& out) {
  // Window systems count y from the top and OpenGL from the bottom: y = 0 becomes h-1.
  return View_UnProject(v, x, v.viewport[3] - 1 - y, depth, out);
}

double View_PixelsToWorld(const VIEW& v, double pixels) {
  // Without matrices the pixel count is returned unchanged. Otherwise two points `pixels` apart on
  // the top row are unprojected onto the near plane and their distance is returned, or 30 if
  // either unprojection fails or gives NaN.
  if (View_NoView(v)) return pixels;
  const double h = v.viewport[3];
  CVec3 a, b;
  const bool ok =
      View_UnProject(v, 0.0, h - 1.0, 0.0, a) && View_UnProject(v, pixels, h - 1.0, 0.0, b);
  const auto nan = [](const CVec3& p) {
    return std::isnan(p.x) || std::isnan(p.y) || std::isnan(p.z);
  };
  if (!ok || nan(a) || nan(b)) return 30.0;
  return (a - b).Length();
}

bool View_ZoomAll(VIEW& v, const CVec3& min, const CVec3& max) {
  // The box's bounding sphere: min (0,0,0) and max (2,2,2) give c = (1,1,1) and r = √3. A flat box
  // still has r > 0; only a point box or NaN returns false.
  const CVec3 c = (min + max) / 2.0;
  const double r = (c - min).Length();
  if (!(r > 0.0)) return false;
  // The eye shifts with the center, keeping its old offset and therefore the viewing side.
  CVec3 eye = Get(v.eye) + (c - Get(v.center));
  v.fovy = 5.0;
  CVec3 d = eye - c;
  // An eye on the centre has no direction to keep; look from the default side then.
  d = d.Length() == 0.0 ? CVec3(0, -1, 0) : d.Normalized();
  // At this distance the sphere subtends 2.5°, half of the 5° fovy: r = 1 gives dist ≈ 22.9. zNear
  // and zFar then bracket c by 5r each way, and zNear stays positive because dist ≈ 22.9r.
  const double dist = r / std::tan(2.5 * kPi / 180.0);
  Put(v.center, c);
  Put(v.eye, c + d * dist);
  v.zNear = dist - 5.0 * r;
  v.zFar = dist + 5.0 * r;
  return true;
}

bool View_AlongVector(VIEW& v, CVec3 dir) {
  // A zero or NaN direction is refused. The eye keeps its distance from the center; up is +z
  // unless the view lies along z, where +y replaces it because +z would be parallel.
  if (!(dir.Length() > 0.0)) return false;
  dir.Normalize();
  const CVec3 center = Get(v.center);
  const double d = (center - Get(v.eye)).Length();
  const bool vertical = std::fabs(dir.x) < 1e-8 && std::fabs(dir.y) < 1e-8 &&
                        (std::fabs(dir.z - 1.0) < 1e-8 || std::fabs(dir.z + 1.0) < 1e-8);
  Put(v.up, vertical ? CVec3(0, 1, 0) : CVec3(0, 0, 1));
  Put(v.eye, center + dir * d);
  return true;
}

void View_AlongAxis(VIEW& v, int code) {
  // lastAxis is stored even for a code the switch ignores. The codes are bits: 1 and 2 are ±x, 4
  // and 8 are ±y, 16 and 32 are ±z for the eye's side.
  v.lastAxis = code;
  const CVec3 center = Get(v.center);
  const double d = (center - Get(v.eye)).Length();
  CVec3 offset, up;
  switch (code) {
    case 1: offset = {d, 0, 0}, up = {0.0001, 0.0001, 1}; break;
    case 2: offset = {-d, 0, 0}, up = {0.0001, 0.0001, 1}; break;
    case 4: offset = {0, d, 0}, up = {0.0001, 0.0001, -1}; break;
    case 8: offset = {0, -d, 0}, up = {0.0001, 0.0001, 1}; break;
    case 16: offset = {0, 0, d}, up = {0.0001, 1, 0.0001}; break;
    case 32: offset = {0, 0, -d}, up = {0.0001, -1, 0.0001}; break;
    default: return;
  }
  Put(v.eye, center + offset);
  Put(v.up, up);
}

bool View_ParseDirection(const char* name, VIEW_DIRECTION& out) {
  // The match is exact and case-sensitive; name must not be null, since it is built into a
  // std::string.
  static const struct {
    const char* name;
    VIEW_DIRECTION dir;
  } table[] = {{"iso", VIEW_DIRECTION::Iso},     {"-iso", VIEW_DIRECTION::IsoOpposite},
               {"top", VIEW_DIRECTION::Top},     {"bottom", VIEW_DIRECTION::Bottom},
               {"front", VIEW_DIRECTION::Front}, {"back", VIEW_DIRECTION::Back},
               {"left", VIEW_DIRECTION::Left},   {"right", VIEW_DIRECTION::Right}};
  for (const auto& e : table)
    if (std::string(name) == e.name) {
      out = e.dir;
      return true;
    }
  return false;
}

void View_Along(VIEW& v, VIEW_DIRECTION dir) {
  // Front (8) puts the eye on -y, Top (16) on +z, and Iso on the (1,1,1) side.
  switch (dir) {
    case VIEW_DIRECTION::Iso: View_AlongVector(v, {1, 1, 1}); break;
    case VIEW_DIRECTION::IsoOpposite: View_AlongVector(v, {-1, -1, 1}); break;
    case VIEW_DIRECTION::Top: View_AlongAxis(v, 16); break;
    case VIEW_DIRECTION::Bottom: View_AlongAxis(v, 32); break;
    case VIEW_DIRECTION::Front: View_AlongAxis(v, 8); break;
    case VIEW_DIRECTION::Back: View_AlongAxis(v, 4); break;
    case VIEW_DIRECTION::Left: View_AlongAxis(v, 2); break;
    case VIEW_DIRECTION::Right: View_AlongAxis(v, 1); break;
  }
}

CVec3 View_RotateAbout(const CVec3& n, double theta, const CVec3& p) {
  // This rotation matrix for a unit axis n is the transpose of the usual right-handed one, so p
  // turns by theta clockwise when seen from the tip of n.
  const double c = std::cos(theta), s = std::sin(theta), t = 1.0 - c;
  const double x = n.x, y = n.y, z = n.z;
  return {(t * x * x + c) * p.x + (t * x * y + s * z) * p.y + (t * x * z - s * y) * p.z,
          (t * x * y - s * z) * p.x + (t * y * y + c) * p.y + (t * y * z + s * x) * p.z,
          (t * x * z + s * y) * p.x + (t * y * z - s * x) * p.y + (t * z * z + c) * p.z};
}

void View_RotPanZoom(VIEW& v, int x, int y) {
  // Both mouse points are unprojected onto the near plane and taken as directions from the center.
  // The mouse position is stored before the degenerate-case returns, so the next move is measured
  // from here.
  if (v.rotating) {
    if (View_NoView(v)) return;
    CVec3 last, now;
    View_UnProjectTop(v, v.lastMouseX, v.lastMouseY, 0.0, last);
    View_UnProjectTop(v, x, y, 0.0, now);
    Put(v.mouseLast, last);
    Put(v.mouseNow, now);
    v.lastMouseX = x;
    v.lastMouseY = y;
    const CVec3 center = Get(v.center);
    CVec3 a = last - center, b = now - center;
    if (a.Length() == 0.0 || b.Length() == 0.0) return;
    a.Normalize();
    b.Normalize();
    CVec3 n = a.Cross(b);
    if (n.Length() == 0.0) return;
    n.Normalize();
    // The angle between the two directions is amplified 16 times: a 1° drag turns the camera 16°.
    const double theta = 16.0 * std::acos(ClampUnit(a.Dot(b)));
    const CVec3 eye = Get(v.eye), up = Get(v.up);
    // The eye and the tip of eye+up are rotated together, and up is recovered as their difference,
    // so up turns with the eye.
    const CVec3 E = eye - center, U = eye + up - center;
    const CVec3 newEye = center + View_RotateAbout(n, theta, E);
    const CVec3 newUp = center + View_RotateAbout(n, theta, U) - newEye;
    Put(v.eye, newEye);
    Put(v.up, newUp);
  } else if (v.panning) {
    if (View_NoView(v)) return;
    CVec3 last, now;
    View_UnProjectTop(v, v.lastMouseX, v.lastMouseY, 0.0, last);
    View_UnProjectTop(v, x, y, 0.0, now);
    Put(v.mouseLast, last);
    Put(v.mouseNow, now);
    // Moving center and eye by the same world offset keeps the view direction and drags the scene
    // with the cursor.
    const CVec3 d = last - now;
    Put(v.center, Get(v.center) + d);
    Put(v.eye, Get(v.eye) + d);
    v.lastMouseX = x;
    v.lastMouseY = y;
  } else if (v.zooming || v.wheelZooming) {
    // Zoom changes only fovy, by zoomStep*0.025 degrees per call, clamped to [0.0001, 180]; the
    // mouse position is only recorded.
    v.fovy = std::clamp(v.fovy + v.zoomStep * 0.025, 0.0001, 180.0);
    v.lastMouseX = x;
    v.lastMouseY = y;
  }
}

// Integer division truncates toward zero: delta 120 with direction 1 gives 12, and delta 5 gives
// 0.
int View_WheelStep(int wheelDelta, int wheelDirection) { return wheelDelta * wheelDirection / 10; }

void View_InitWindow(VIEW& v, int x, int y) {
  // The box starts as a single point at the press.
  v.windowing = 1;
  v.winBox[0] = v.winBox[2] = x;
  v.winBox[1] = v.winBox[3] = y;
}

void View_WindowBox(VIEW& v, int x, int y) {
  if (!v.windowing) return;
  v.winBox[2] = x;
  v.winBox[3] = y;
}

bool View_TermWindowBox(VIEW& v, int x, int y) {
  if (!v.windowing) return false;
  v.winBox[2] = x;
  v.winBox[3] = y;
  v.windowing = 0;
  // Sorts the corners so that 0,1 is the minimum; a drag of 10 pixels or less on both axes returns
  // false, so a plain click does not zoom.
  if (v.winBox[0] > v.winBox[2]) std::swap(v.winBox[0], v.winBox[2]);
  if (v.winBox[1] > v.winBox[3]) std::swap(v.winBox[1], v.winBox[3]);
  return v.winBox[2] - v.winBox[0] > 10 || v.winBox[3] - v.winBox[1] > 10;
}

void View_Window(VIEW& v, int w, int h) {
  if (View_NoView(v)) return;
  if (h == 0) h = 1;
  const int x1 = v.winBox[0], y1 = v.winBox[1], x2 = v.winBox[2], y2 = v.winBox[3];
  CVec3 C;
  // The rectangle's middle, unprojected at mid depth, becomes the new center while the eye stays
  // put; up turns by the angle between the old and new gaze about their common normal.
  View_UnProjectTop(v, (x1 + x2) / 2, (y1 + y2) / 2, 0.5, C);
  const CVec3 eye = Get(v.eye);
  const CVec3 a = SafeUnit(Get(v.center) - eye), b = SafeUnit(C - eye);
  const CVec3 n = a.Cross(b);
  // A centre already under the rectangle's middle needs no turn of the up vector.
  if (n.Length() > 0.0) {
    const double theta = std::acos(ClampUnit(a.Dot(b)));
    Put(v.up, View_RotateAbout(n.Normalized(), theta, Get(v.up)));
  }
  Put(v.center, C);
  CVec3 A, B, D;
  // These corners still go through the old matrices, since nothing here rebuilds them.
  View_UnProjectTop(v, x1, y1, 0.0, A);
  View_UnProjectTop(v, x2, y1, 0.0, B);
  View_UnProjectTop(v, x2, y2, 0.0, D);
  const double width = (A - B).Length();
  double height = (B - D).Length();
  if (height == 0.0) height = 1.0;
  const double aspect = static_cast<double>(w) / h;
  double need = height;
  // A rectangle wider than the window's aspect is fitted by its width instead of its height.
  if (width / height > aspect) need = width / aspect;
  // The angle that spans `need` at zNear: need 10 and zNear 100 give 2*atan(0.05) ≈ 5.72°.
  v.fovy = 2.0 * std::atan2(need, 2.0 * v.zNear) * 180.0 / kPi;
}
