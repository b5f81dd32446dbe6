#pragma once
// The check of the links that join the pieces of a layer: cutting moves the compensation never
// saw. For the ball end a link is made only where the ball moving along it stays within the
// path tolerance of the part inside the layer's block.
#include <vector>

#include "geometry/Crv.h"
#include "geometry/Vec.h"

// The faces (three corners each) that lie within `reach` in XY of at least one of `ends`, in
// their order: every face nearer than that to an end is kept; some farther ones may be kept
// too. Up to `jobs` threads look at the faces; the answer is the same for any number.
std::vector<CVec3> link_FacesNearEnds(const std::vector<CVec3>& corners,
                                      const std::vector<CVec3>& ends, double reach, int jobs = 1);

// The faces within [lo, hi] of the part's faces: what one block holds of the part.
std::vector<CVec3> link_FacesInSlab(const std::vector<CVec3>& corners, double lo, double hi);

class LinkCheck {
 public:
  // `part`: the part's faces; `path`: the layer's pieces, whose ends are the only places a
  // link starts or ends; `longest`: no link is longer.
  LinkCheck(const std::vector<CVec3>& part, double lo, double hi, const std::vector<DCRV3>& path,
            double longest);
  ~LinkCheck();
  LinkCheck(const LinkCheck&) = delete;
  LinkCheck& operator=(const LinkCheck&) = delete;
  // true: the link from a to b may be cut (the ball keeps off the part, or the tool is not a
  // ball end); false: it would cut into the part, or cannot be checked.
  bool Cuts(const DCRV3& a, const DCRV3& b) const;

 private:
  bool active_ = false;
  bool usable_ = false;
};
