#pragma once
// Planar working set of the Delaunay triangulation: projected points, triangles with
// neighbour links and ghost triangles closing the hull, and the predicates deciding it.
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

namespace PlanarGeometry {

#pragma pack(push, 1)
// One projected point; `index` is the mesh vertex it stands for.
struct CVertex2 {
  double x;
  double y;
  int32_t index;
};
#pragma pack(pop)
static_assert(sizeof(CVertex2) == 20, "CVertex2 is a packed 20-byte record");

// Corners counter-clockwise; nbr[k] lies across the edge opposite corner k. A ghost has
// corner[2] == nullptr and stands for the hull edge corner[0] -> corner[1] seen from outside;
// its nbr[2] is the triangle inside, nbr[0] / nbr[1] the next / previous ghost around the hull.
struct CTri2 {
  CVertex2* corner[3];
  CTri2* nbr[3];
  bool IsGhost() const { return corner[2] == nullptr; }
};

// Owns the points and every triangle made for them (real and ghost).
class CTriangleMesh2 {
 public:
  CTriangleMesh2() = default;
  CTriangleMesh2(const CTriangleMesh2&) = delete;
  CTriangleMesh2& operator=(const CTriangleMesh2&) = delete;

  std::vector<CVertex2> vertices;
  std::vector<CTri2*> triangles;

  // Reserves pointer room and one block of triangles for n of them.
  void ReserveTriangles(std::size_t n);
  CTri2* NewTri();
  // Releases every triangle; the points stay.
  void ClearTriangles();
  std::size_t RealTriangleCount() const;
  // Appends other's triangles after this one's and takes over their storage.
  void Adopt(CTriangleMesh2& other);

 private:
  struct Block {
    std::unique_ptr<CTri2[]> tris;
    std::size_t size = 0, used = 0;
  };
  std::vector<Block> blocks_;
  std::size_t current_ = 0;
};

// Triangulates `work` in place (the points are reordered, repeats of an (x, y) leave the
// working range). Reads the trimming setting; true = cancelled.
bool Delauney2D(CTriangleMesh2& work);
// The same with the trimming given; used by the setting-free callers and the tests.
bool Delauney2D(CTriangleMesh2& work, bool trimEdges);

}  // namespace PlanarGeometry

// Orientation and in-circle tests, plain or robust (filters, interval bounds, exact digits).
class CBasic2Dpred_Rob {
 public:
  using CVertex2 = PlanarGeometry::CVertex2;

  // Largest |coordinate| of the current point set; infinity until a set is known, which
  // disables the global filter.
  double maxCoord = std::numeric_limits<double>::infinity();
  double epsOrient = 1.7763568394002505e-15;   // 2^-49
  double epsInCircle = 1.021405182655144e-14;  // 23 * 2^-51
  bool robust = true;
  bool aborted = false;

  // > 0 when a, b, c run counter-clockwise, < 0 clockwise, 0 collinear.
  inline double Orient2D(const CVertex2& a, const CVertex2& b, const CVertex2& c) const;
  // > 0 when d lies inside the circle through the counter-clockwise a, b, c.
  inline double InCircle2D(const CVertex2& a, const CVertex2& b, const CVertex2& c,
                           const CVertex2& d) const;

  // The stages behind the filters, also used by the tests as the reference.
  static double OrientInterval(const CVertex2& a, const CVertex2& b, const CVertex2& c);
  static double OrientExact(const CVertex2& a, const CVertex2& b, const CVertex2& c);
  static double InCircleInterval(const CVertex2& a, const CVertex2& b, const CVertex2& c,
                                 const CVertex2& d);
  static double InCircleExact(const CVertex2& a, const CVertex2& b, const CVertex2& c,
                              const CVertex2& d);
  // Exact sign and value in fixed-width integers when the coordinates share a binary scale
  // of at most 61 bits; false when they do not (the digits are needed then).
  static bool OrientInteger(const CVertex2& a, const CVertex2& b, const CVertex2& c, double& out);
  static bool InCircleInteger(const CVertex2& a, const CVertex2& b, const CVertex2& c,
                              const CVertex2& d, double& out);

 private:
  static double OrientSlow(const CVertex2& a, const CVertex2& b, const CVertex2& c, double det,
                           double perm);
  static double InCircleSlow(const CVertex2& a, const CVertex2& b, const CVertex2& c,
                             const CVertex2& d, double det, double perm);
};

// The one predicate object of the process.
CBasic2Dpred_Rob& dl_Predicates();

inline double CBasic2Dpred_Rob::Orient2D(const CVertex2& a, const CVertex2& b,
                                         const CVertex2& c) const {
  const double acx = a.x - c.x, bcy = b.y - c.y, bcx = b.x - c.x, acy = a.y - c.y;
  const double left = acx * bcy, right = bcx * acy;
  const double det = left - right;
  if (!robust) return det;
  // The rounding error of det is below 3.02 * 2^-53 * (|left| + |right|); the filters use
  // bounds of the right degree so that a returned value always has the exact sign.
  const double ad = det < 0 ? -det : det;
  if (ad > 8.0 * epsOrient * maxCoord * maxCoord) return det;
  const double perm = (left < 0 ? -left : left) + (right < 0 ? -right : right);
  if (ad > epsOrient * perm + 1e-290) return det;
  return OrientSlow(a, b, c, det, perm);
}

inline double CBasic2Dpred_Rob::InCircle2D(const CVertex2& a, const CVertex2& b, const CVertex2& c,
                                           const CVertex2& d) const {
  const double ax = a.x - d.x, ay = a.y - d.y;
  const double bx = b.x - d.x, by = b.y - d.y;
  const double cx = c.x - d.x, cy = c.y - d.y;
  const double a2 = ax * ax + ay * ay, b2 = bx * bx + by * by, c2 = cx * cx + cy * cy;
  const double t1 = ax * by * c2, t2 = ay * b2 * cx, t3 = bx * a2 * cy;
  const double t4 = b2 * ax * cy, t5 = bx * ay * c2, t6 = a2 * by * cx;
  const double det = t1 + t2 + t3 - t4 - t5 - t6;
  if (!robust) return det;
  // Rounding error below 12.1 * 2^-53 * sum |t_i|; sum |t_i| <= 192 maxCoord^4.
  const double ad = det < 0 ? -det : det;
  const double m2 = maxCoord * maxCoord;
  if (ad > 192.0 * epsInCircle * m2 * m2) return det;
  const double perm = (t1 < 0 ? -t1 : t1) + (t2 < 0 ? -t2 : t2) + (t3 < 0 ? -t3 : t3) +
                      (t4 < 0 ? -t4 : t4) + (t5 < 0 ? -t5 : t5) + (t6 < 0 ? -t6 : t6);
  if (ad > epsInCircle * perm + 1e-290) return det;
  return InCircleSlow(a, b, c, d, det, perm);
}
