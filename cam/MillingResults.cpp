/*
 * Clears milling results and frees the meshes that the per-layer records own by raw pointer. The
 * destructor releases those records, so their meshes never outlive the results object.
 */
#include "cam/MillingResults.h"

#include "TriMesh/TriangleMesh.h"

CMillingResults::~CMillingResults() { ClearLayerBases(); }

void CMillingResults::ClearResults(bool redrawView) {
  mainPath.clear();
  perimeterPath.clear();
  perimeterLastPath.clear();
  layerPaths.clear();
  perimeterLayerPaths.clear();
  perimeterLastLayerPaths.clear();
  // The simulation hook runs even without a redraw, so a simulated mesh never outlives its paths.
  if (releaseSimulation) releaseSimulation();
  if (redrawView && redraw) redraw();
}

void CMillingResults::ClearLayerBases() {
  for (BASE& b : layerBases) bf_ReleaseMeshes(b);
  layerBases.clear();
  layerThickness.clear();
}

void bf_ReleaseMeshes(BASE& b) {
  // Pointers are nulled so that a second release of the same record deletes nothing.
  delete b.surface;
  b.surface = nullptr;
  delete b.cylinder;
  b.cylinder = nullptr;
  for (CHANNEL& c : b.channel) {
    delete c.mesh;
    c.mesh = nullptr;
  }
}
