// The cylindrical canister the simulated surface is shown in.
#include <cmath>

#include "TriMesh/TriangleMesh.h"
#include "simulation/Simulation.h"

CTriangleMesh* simu_MakeCanister(double r, double w, double H) {
  const double profile[8][2] = {{r, -H},      {r, -10},        {r + 10, 0},      {r + w - 10, 0},
                                {r + w, -10}, {r + w, 10 - H}, {r + w - 10, -H}, {0, -H}};
  const double pi = 3.14159265358979323846;
  // A chord deviation of 0.5 mm at radius r; at least a triangle for tiny or odd radii.
  double steps = std::floor(2 * pi / std::acos(1 - 0.5 / r));
  if (!(steps >= 3)) steps = 3;
  if (steps > 100000) steps = 100000;
  const int n = static_cast<int>(steps);
  auto* mesh = new CTriangleMesh();
  mesh->Reserve(static_cast<size_t>(n) * 7 * 4, static_cast<size_t>(n) * 7 * 2);
  auto at = [&](int k, double theta) {
    return CVec3(profile[k][0] * std::cos(theta), profile[k][0] * std::sin(theta), profile[k][1]);
  };
  for (int i = 0; i < n; ++i) {
    const double t0 = i * 2 * pi / n;
    const double t1 = (i + 1) * 2 * pi / n;
    for (int k = 0; k < 7; ++k) {
      const int v1 = mesh->InsertVertex(at(k, t0));
      const int v2 = mesh->InsertVertex(at(k, t1));
      const int v3 = mesh->InsertVertex(at(k + 1, t1));
      const int v4 = mesh->InsertVertex(at(k + 1, t0));
      // At the axis (the bottom disc's centre) two corners coincide: no sliver face there.
      if (profile[k + 1][0] != 0.0) mesh->AddFace(v1, v4, v3);
      if (profile[k][0] != 0.0) mesh->AddFace(v1, v3, v2);
    }
  }
  mesh->CDUpdateVertexFaceList();
  mesh->CalcMinMax();
  return mesh;
}
