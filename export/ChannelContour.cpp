/*
 * Builds the closed wire contour around a base's channels. A circular spiral goes through the
 * tool-path calculation while the milling parameters are temporarily set to a zero-allowance tool
 * whose radius is the channel offset. The points at the contour level are split into one curve per
 * meshed channel plus one more. These curves are joined by points along the base rim, and the
 * closed loop is smoothed. The result is true when the work stops early and false on success.
 */
#include <cmath>
#include <cstring>
#include <memory>

#include "cam/BasePaths.h"
#include "cam/Cnc.h"
#include "cam/Kappa.h"
#include "cam/PathPatterns.h"
#include "cam/RadJobs.h"
#include "core/FrontEnd.h"
#include "export/Wire.h"
#include "geometry/Polyline.h"
#include "model/Base.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kContourLevel = 1.0;

// Shows a message box with only an OK button and no icon.
void Plain(const char* text) {
  eah_Ask(text, "VORN Base", MsgButtons::Ok, MsgIcon::None, MsgResult::Ok);
}

// The milling parameters are borrowed for one compensation run with the offset as the tool
// radius; whatever way the run ends, they are put back whole.
class BorrowedParms {
 public:
  // The copy is taken before any change, so the destructor writes the PARM part back even on the
  // early return from the tool-path step.
  explicit BorrowedParms(Cnc& parms) : parms_(parms), saved_(std::make_unique<Cnc>(parms)) {}
  ~BorrowedParms() { std::memcpy(static_cast<PARM*>(&parms_), saved_.get(), sizeof(PARM)); }
  BorrowedParms(const BorrowedParms&) = delete;
  BorrowedParms& operator=(const BorrowedParms&) = delete;

 private:
  Cnc& parms_;
  std::unique_ptr<Cnc> saved_;
};

std::vector<std::vector<DCRV3>> SubCurves(const std::vector<DCRV3>& p) {
  std::vector<std::vector<DCRV3>> parts;
  int n = 0;
  int* idx = div_Subcrv(p, n);
  // div_Subcrv gives n+1 boundaries: with {0,4,9} and an n of 2, the parts hold points 0-3 and
  // 4-8. The array is freed here.
  for (int i = 0; i < n; ++i) parts.emplace_back(p.begin() + idx[i], p.begin() + idx[i + 1]);
  delete[] idx;
  return parts;
}

}  // namespace

bool ch_ChannelContour(BASE& base, Cnc& parms, double offset, std::vector<DCRV3>& wireContour) {
  // The test is negated so that a NaN offset is refused as well.
  if (!(offset > 0.0)) {
    Plain("Channel offset must be bigger than 0");
    return true;
  }
  base.channelOffset = offset;

  std::vector<DCRV3> P;
  if (path_CircleSpiral(base.radius, 1.0, base.max.z, 0.05, P)) return true;
  {
    BorrowedParms borrow(parms);
    // A zero allowance together with the offset as radius makes the path the set of points a ball
    // of that radius can reach.
    parms.materialLeft = 0.0;
    parms.toolRadius = offset;
    if (CalculateToolPath(base, "Calculating Channel Contours...", P)) return true;
    bf_ClampToMinZ(kContourLevel, P);
  }

  // The crossings of the level: the contour that a ball of radius offset can reach.
  std::vector<DCRV3> level;
  // Only points that lie exactly at the level after the clamp are kept.
  for (const DCRV3& q : P)
    if (q.z == kContourLevel) level.push_back(q);
  bf_LinkPoints(level);
  std::vector<DCRV3> linked;
  for (const auto& part : SubCurves(level))
    if (part.size() > 9) linked.insert(linked.end(), part.begin(), part.end());

  std::vector<double> angles;
  for (const CHANNEL& ch : base.channel)
    if (ch.mesh) angles.push_back(ch.angle * kPi / 180.0);
  // There is one angle per meshed channel plus 0.0 for the last part, and the part count must
  // match this list, otherwise the contour is refused.
  angles.push_back(0.0);

  const auto parts = SubCurves(linked);
  if (parts.size() != angles.size()) {
    eah_Message("Error calculating channel contour");
    return true;
  }

  // Each channel's contour, then a bridge along the rim to the next one.
  const double R = base.radius;
  std::vector<DCRV3> F;
  for (size_t k = 0; k < parts.size(); ++k) {
    F.insert(F.end(), parts[k].begin(), parts[k].end());
    const DCRV3& L = parts[k].back();
    const DCRV3& N = k + 1 < parts.size() ? parts[k + 1].front() : linked.front();
    const double c = std::sqrt((L.x - N.x) * (L.x - N.x) + (L.y - N.y) * (L.y - N.y) +
                               (L.z - N.z) * (L.z - N.z));
    // One rim point is added per 5 units of the straight gap, rounded down, so a gap under 5 adds
    // none and the loop never divides by a zero a.
    const int a = static_cast<int>(c / 5.0);
    // phi is half the central angle of a chord of length c; the min keeps asin defined when c
    // exceeds the diameter.
    const double phi = std::asin(std::min(1.0, c * 0.5 / R));
    for (int j = 0; j < a; ++j) {
      // For example, c 20 and R 100 give an a of 4 and a phi of about 0.100 rad, so the points lie
      // at -0.100, -0.050, 0 and 0.050 around angles[k].
      const double theta = angles[k] - phi + j * 2 * phi / a;
      F.push_back(DCRV3{R * std::cos(theta), R * std::sin(theta), kContourLevel, 0});
    }
  }
  // Repeating the first point and marking only it with CRV_SUBCRV makes F one closed sub-curve
  // before the smoothing.
  F.push_back(F.front());
  for (DCRV3& q : F) q.flag = 0;
  F.front().flag = CRV_SUBCRV;
  KAPPA kappa{0.5, 2.0, 2.0};
  KappaPath(F, &kappa, 0);
  wireContour = F;
  return false;
}
