/*
 * Builds the axis glyph as GL display lists and draws them. Make compiles a ball, one arrow along
 * +Z, three extruded letters and a plane marker, all scaled from length. Draw replays the arrow
 * under three rotations and puts a letter past each tip. Make needs a current GL context, and Draw
 * does nothing until Make has run. Make and the destructor both go through Free, so rebuilding
 * releases the old lists first.
 */
#include "app/desktop/view/CoorSys.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <vector>

namespace {

// Block letters as strokes, each stroke a quadrilateral in units of m.
struct STROKE {
  double x[4], y[4];
};

// Index 0 gives X, 1 gives Y and anything else Z; each table is built once.
const std::vector<STROKE>& Letter(int which) {
  static const std::vector<STROKE> x = {
      {{-1.7, -1.1, 1.7, 1.1}, {-1.7, -1.7, 1.7, 1.7}},
      {{1.1, 1.7, -1.1, -1.7}, {-1.7, -1.7, 1.7, 1.7}},
  };
  static const std::vector<STROKE> y = {
      {{-0.3, 0.3, 0.3, -0.3}, {-1.7, -1.7, 0.0, 0.0}},
      {{-0.3, 0.3, -1.1, -1.7}, {0.0, 0.0, 1.7, 1.7}},
      {{-0.3, 0.3, 1.7, 1.1}, {0.0, 0.0, 1.7, 1.7}},
  };
  static const std::vector<STROKE> z = {
      {{-1.7, 1.7, 1.7, -1.7}, {1.2, 1.2, 1.7, 1.7}},
      {{1.0, 1.7, -1.0, -1.7}, {1.2, 1.2, -1.2, -1.2}},
      {{-1.7, 1.7, 1.7, -1.7}, {-1.7, -1.7, -1.2, -1.2}},
  };
  return which == 0 ? x : which == 1 ? y : z;
}

void Quad(const CVec3& a, const CVec3& b, const CVec3& c, const CVec3& d, const CVec3& n) {
  glNormal3d(n.x, n.y, n.z);
  glVertex3d(a.x, a.y, a.z);
  glVertex3d(b.x, b.y, b.z);
  glVertex3d(c.x, c.y, c.z);
  glVertex3d(d.x, d.y, d.z);
}

}  // namespace

void CCoorSys::ExtrudeBox(CVec2& a, CVec2& b, CVec2& c, CVec2& d, double& t) {
  const CVec2 p[4] = {a, b, c, d};
  // Counter-clockwise seen from +Z decides which way the sides face.
  double area = 0.0;
  for (int i = 0; i < 4; ++i) area += p[i].x * p[(i + 1) % 4].y - p[(i + 1) % 4].x * p[i].y;
  const double sign = area >= 0.0 ? 1.0 : -1.0;
  glBegin(GL_QUADS);
  glNormal3d(0, 0, 1);
  for (int i = 0; i < 4; ++i) {
    const CVec2& q = p[sign > 0 ? i : 3 - i];
    glVertex3d(q.x, q.y, t);
  }
  glNormal3d(0, 0, -1);
  for (int i = 0; i < 4; ++i) {
    const CVec2& q = p[sign > 0 ? 3 - i : i];
    glVertex3d(q.x, q.y, -t);
  }
  for (int i = 0; i < 4; ++i) {
    const CVec2 s = p[i], e = p[(i + 1) % 4];
    const CVec2 dir = e - s;
    // The edge, turned a quarter clockwise and flipped by sign, points outwards: edge (0,0)->(1,0)
    // of that square gives (0,-1,0). A zero-length edge keeps a zero normal.
    CVec3 n(dir.y * sign, -dir.x * sign, 0.0);
    const double l = n.Length();
    if (l > 0.0) n = n / l;
    Quad({s.x, s.y, -t}, {e.x, e.y, -t}, {e.x, e.y, t}, {s.x, s.y, t}, n);
  }
  glEnd();
}

void CCoorSys::Make() {
  Free();
  // At the default length 50, k is 1: the ball has radius 3 and the shaft radius 1, and the cone
  // takes the last 6 units so the tip ends exactly at L.
  const double L = length, k = L / 50.0;
  quadric = gluNewQuadric();
  gluQuadricDrawStyle(quadric, GLU_FILL);
  // The three names are consecutive, so the shaft and the cone are sphereList + 1 and + 2; the
  // counts tell Draw and Free that the lists exist.
  sphereList = glGenLists(3);
  sphereListCount = 3;
  glNewList(sphereList, GL_COMPILE);
  gluQuadricNormals(quadric, GLU_SMOOTH);
  gluSphere(quadric, 3.0 * k, 20, 20);
  glEndList();
  glNewList(sphereList + 1, GL_COMPILE);
  gluQuadricNormals(quadric, GLU_FLAT);
  gluCylinder(quadric, k, k, L - 6.0 * k, 20, 1);
  glEndList();
  glNewList(sphereList + 2, GL_COMPILE);
  glPushMatrix();
  glTranslated(0.0, 0.0, L - 6.0 * k);
  gluCylinder(quadric, 3.0 * k, 0.0, 6.0 * k, 20, 1);
  glPopMatrix();
  glEndList();

  labelQuadric = gluNewQuadric();
  labelList = glGenLists(4);
  labelListCount = 4;
  // At L = 50, m is 2 and t is 0.75: a stroke coordinate of 1.7 lands at 3.4, and each letter is
  // 1.5 thick.
  const double m = 0.04 * L;
  double t = 0.015 * L;
  for (int letter = 0; letter < 3; ++letter) {
    glNewList(labelList + letter, GL_COMPILE);
    for (const STROKE& s : Letter(letter)) {
      CVec2 a(s.x[0] * m, s.y[0] * m), b(s.x[1] * m, s.y[1] * m), c(s.x[2] * m, s.y[2] * m),
          d(s.x[3] * m, s.y[3] * m);
      ExtrudeBox(a, b, c, d, t);
    }
    glEndList();
  }
  glNewList(labelList + 3, GL_COMPILE);
  // A right triangle with legs L/2 along +X and +Y and k thick; only the hypotenuse gets a side
  // face.
  const double h = k / 2.0, a = L / 2.0;
  glBegin(GL_TRIANGLES);
  glNormal3d(0, 0, 1);
  glVertex3d(0, 0, h);
  glVertex3d(a, 0, h);
  glVertex3d(0, a, h);
  glNormal3d(0, 0, -1);
  glVertex3d(0, 0, -h);
  glVertex3d(0, a, -h);
  glVertex3d(a, 0, -h);
  glEnd();
  glBegin(GL_QUADS);
  Quad({a, 0, -h}, {0, a, -h}, {0, a, h}, {a, 0, h}, CVec3(1, 1, 0) / std::sqrt(2.0));
  glEnd();
  glEndList();
}

void CCoorSys::Draw() {
  if (!sphereListCount || !labelListCount) return;
  const double L = length;
  glEnable(GL_LIGHTING);
  glEnable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  glPushMatrix();
  glTranslated(origin.x, origin.y, origin.z);
  glColor3d(1, 1, 1);
  glCallList(sphereList);
  // GLU cylinders have no end caps, so culling is off while the arrows draw to keep their inner
  // faces visible.
  glDisable(GL_CULL_FACE);
  const auto arrow = [this] {
    glCallList(sphereList + 1);
    glCallList(sphereList + 2);
  };
  // The list points along +Z. Turning -90 degrees about X points it to +Y, and 90 degrees about Y
  // points it to +X: yellow is Z, magenta Y and cyan X.
  glColor3d(1, 1, 0);
  arrow();
  glPushMatrix();
  glRotated(-90.0, 1, 0, 0);
  glColor3d(1, 0, 1);
  arrow();
  glPopMatrix();
  glPushMatrix();
  glRotated(90.0, 0, 1, 0);
  glColor3d(0, 1, 1);
  arrow();
  glPopMatrix();
  glEnable(GL_CULL_FACE);
  // Each letter sits 5% of L past its arrow's tip, in that arrow's colour.
  const struct {
    double x, y, z, r, g, b;
  } labels[3] = {{1.05 * L, 0, 0, 0, 1, 1}, {0, 1.05 * L, 0, 1, 0, 1}, {0, 0, 1.05 * L, 1, 1, 0}};
  for (int i = 0; i < 3; ++i) {
    glPushMatrix();
    glTranslated(labels[i].x, labels[i].y, labels[i].z);
    glColor3d(labels[i].r, labels[i].g, labels[i].b);
    glCallList(labelList + i);
    glPopMatrix();
  }
  glColor3d(0, 1, 0);
  glCallList(labelList + 3);
  glPopMatrix();
  glDisable(GL_BLEND);
  glEnable(GL_CULL_FACE);
  glDisable(GL_LIGHTING);
}

void CCoorSys::Free() {
  if (sphereListCount) glDeleteLists(sphereList, sphereListCount);
  if (labelListCount) glDeleteLists(labelList, labelListCount);
  sphereList = labelList = 0;
  sphereListCount = labelListCount = 0;
  if (quadric) gluDeleteQuadric(quadric);
  if (labelQuadric) gluDeleteQuadric(labelQuadric);
  quadric = labelQuadric = nullptr;
}
