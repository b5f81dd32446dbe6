#pragma once
// The milling results of the last calculation. One window-free object holds them; the
// desktop window owns it and hands it to the post processor, the simulation and the view.
#include <functional>
#include <vector>

#include "geometry/Crv.h"
#include "model/Base.h"

class CMillingResults {
 public:
  CMillingResults() = default;
  ~CMillingResults();
  CMillingResults(const CMillingResults&) = delete;
  CMillingResults& operator=(const CMillingResults&) = delete;

  // Spiral and scallop areas, compensated; Z is the tool tip over the whole model.
  std::vector<DCRV3> mainPath;
  // Perimeter of a single-block prebench: the helix down to one step above the floor, and
  // the last step.
  std::vector<DCRV3> perimeterPath;
  std::vector<DCRV3> perimeterLastPath;
  // One entry per block layer, lowest first, relative to the layer's underside.
  std::vector<std::vector<DCRV3>> layerPaths;
  std::vector<std::vector<DCRV3>> perimeterLayerPaths;
  std::vector<std::vector<DCRV3>> perimeterLastLayerPaths;
  // One record per layer owning its own meshes, cut and flattened to the layer.
  std::vector<BASE> layerBases;
  std::vector<double> layerThickness;
  // Set while a calculation runs; consumers of the results leave them alone meanwhile.
  bool calculating = false;

  // Hooks of the holder: release the simulation result mesh, redraw the view.
  std::function<void()> releaseSimulation;
  std::function<void()> redraw;

  // Drops the paths and the simulation result (the layer records stay until the next
  // layered calculation replaces them).
  void ClearResults(bool redrawView);
  // Deletes the meshes of the layer records and empties layerBases and layerThickness.
  void ClearLayerBases();
  // True when there is a tool path to post process or simulate.
  bool HasPaths() const { return !mainPath.empty() || !layerPaths.empty(); }
};

// Deletes every mesh the record points to and nulls the pointers.
void bf_ReleaseMeshes(BASE& b);
