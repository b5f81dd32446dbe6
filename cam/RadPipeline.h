#pragma once
// The work of one tool path calculation, shared by its worker threads. The path is sampled
// once; the workers then take small blocks of it from a common counter, stage by stage
// (compensation; then either the refinement of every move that would cut into the part, or,
// when the path is thinned, the curvature and the check and refinement of the thinned moves), and
// meet between the stages, where one of them joins the blocks. Every stage sees the whole path, so
// the result does not depend on how many workers ran or which worker took which block; and as
// blocks are taken on demand, costly parts of the path do not hold up one worker while the others
// wait.
#include <atomic>
#include <barrier>
#include <cstdint>
#include <vector>

#include "geometry/Crv.h"

struct RadJob;

struct RAD_PARMS {
  double stepAlong = 1.0;
  double progressSplit = 100.0;  // share of a bar given to the compensation
  double materialLeft = 0.0;
  bool dataReduction = false;
  double kappaMaxAngle = 0.1;
  double kappaMaxLength = 2.0;
  double kappaFitLength = 2.0;
  // Deepest cut (mm, along the surface normal) a straight move of a ball end may make between
  // two path points; moves are refined until they keep to it. The G-code carries two
  // decimals, which moves a point by up to 0.0087 mm: 0.004 keeps the written moves within
  // 0.01 mm of the part on every sample (0.0099 at most, measured).
  double gougeTolerance = 0.004;
  // Shortest move (mm in XY) that is still halved when it cuts too deep.
  double refineFloor = 0.001;
};

class RadPipeline {
 public:
  RadPipeline(const std::vector<DCRV3>& path, const RAD_PARMS& rp, int workers);
  RadPipeline(const RadPipeline&) = delete;
  RadPipeline& operator=(const RadPipeline&) = delete;

  // One worker's part of every stage; ends the job (status and done flag).
  void Work(RadJob& job) noexcept;
  // A worker that never started: the others no longer wait for it.
  void Withdraw();
  // The compensated path, valid after every worker ended normally.
  std::vector<DCRV3>& Result() { return result_; }

  // Counts for diagnostics: samples compensated, points inserted by the refinement of samples
  // and kept by the check of thinned moves.
  int64_t SampleCount() const { return static_cast<int64_t>(samples_.size()); }
  int64_t RefinedSamples() const { return refined_; }
  int64_t RefinedKeeps() const { return refinedKeeps_; }

 private:
  struct Completion {
    RadPipeline* self;
    void operator()() noexcept;
  };
  struct INSERTED {
    int64_t after;  // index of the sample the point follows
    DCRV3 p;
  };
  enum : int { kCompensate, kRefine, kCurvature, kCheck, kStages };

  bool RunStage(int stage, RadJob& job, int64_t& done);
  void Block(int stage, int64_t first, int64_t last);
  void Join();
  double Tip(double x, double y) const;
  bool Clear(const DCRV3& a, const DCRV3& b) const;
  void RefineMove(const DCRV3& a, const DCRV3& b, int depth, std::vector<INSERTED>& out,
                  int64_t after) const;
  void CheckMove(int64_t a, int64_t b, std::vector<INSERTED>& out);
  void PrepareCurvature();
  int64_t Inserted() const;
  void Progress(RadJob& job, int stage, int64_t done) const;

  RAD_PARMS rp_;
  int workers_;
  std::barrier<Completion> barrier_;
  std::atomic<bool> broken_{false};  // a worker left early: the result is not used
  int phase_ = 0;                    // stage whose blocks are being taken
  int64_t items_[kStages] = {0, 0, 0, 0};
  std::atomic<int64_t> next_[kStages] = {};

  std::vector<DCRV3> samples_;
  std::vector<std::vector<INSERTED>> inserted_;  // per block of the refinement or the check
  std::vector<DCRV3> dense_;
  std::vector<float> X_, Y_, Z_, S_;
  std::vector<double> kappa_;
  std::vector<int8_t> kind_;  // per point: 0 curvature known, 1 kept by rule, 2 fit failed
  std::vector<uint8_t> keep_;
  std::vector<int64_t> kept_;
  std::vector<DCRV3> result_;
  int64_t refined_ = 0, refinedKeeps_ = 0;
};
