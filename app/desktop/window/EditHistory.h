#pragma once
// Undo and Redo of input edits: a stack of prebench record images, one per change cycle.
// Images are taken with the mesh pointer slots cleared, as in the project file.
#include <cstddef>
#include <cstdint>
#include <vector>

struct BASE;

class EditHistory {
 public:
  explicit EditHistory(size_t maxSteps = 100) : maxSteps_(maxSteps) {}

  // Forgets everything; `base` becomes the state there is no undoing past.
  void Reset(const BASE& base);
  // After a change cycle: keeps `base` as the newest state unless it equals the current
  // one; drops the redo side. Returns true when a step was added.
  bool Record(const BASE& base);
  bool CanUndo() const { return current_ > 0; }
  bool CanRedo() const { return current_ + 1 < states_.size(); }
  // Moves one step back or forward and writes that state into `base`, keeping `base`'s own
  // mesh pointers. false when there is no such step.
  bool Undo(BASE& base);
  bool Redo(BASE& base);
  // The state last written to or read from the project file; AtSaved tells whether the
  // current step is that state again (Undo back to it leaves nothing to save).
  void MarkSaved(const BASE& base) { saved_ = Image(base); }
  bool AtSaved() const { return !states_.empty() && states_[current_] == saved_; }

 private:
  static std::vector<uint8_t> Image(const BASE& base);
  static void Apply(const std::vector<uint8_t>& image, BASE& base);

  size_t maxSteps_;
  std::vector<std::vector<uint8_t>> states_;
  std::vector<uint8_t> saved_;
  size_t current_ = 0;
};
