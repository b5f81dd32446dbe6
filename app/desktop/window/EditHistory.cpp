/*
 * Keeps a list of whole-record byte images and an index to the current one. Image copies a BASE
 * byte for byte and blanks its mesh pointers, so two images compare by input values only; Apply
 * copies an image back and puts the live mesh pointers back in place.
 */
#include "app/desktop/window/EditHistory.h"

#include <cstring>

#include "model/Base.h"

std::vector<uint8_t> EditHistory::Image(const BASE& base) {
  std::vector<uint8_t> image(sizeof(BASE));
  std::memcpy(image.data(), &base, sizeof(BASE));
  BASE* copy = reinterpret_cast<BASE*>(image.data());
  copy->surface = nullptr;
  copy->cylinder = nullptr;
  for (CHANNEL& c : copy->channel) c.mesh = nullptr;
  return image;
}

void EditHistory::Apply(const std::vector<uint8_t>& image, BASE& base) {
  CTriangleMesh* surface = base.surface;
  CTriangleMesh* cylinder = base.cylinder;
  CTriangleMesh* meshes[BASE_CHANNELS];
  for (int i = 0; i < BASE_CHANNELS; ++i) meshes[i] = base.channel[i].mesh;
  std::memcpy(static_cast<void*>(&base), image.data(), sizeof(BASE));
  base.surface = surface;
  base.cylinder = cylinder;
  for (int i = 0; i < BASE_CHANNELS; ++i) base.channel[i].mesh = meshes[i];
}

void EditHistory::Reset(const BASE& base) {
  states_.clear();
  states_.push_back(Image(base));
  current_ = 0;
  saved_ = states_.front();
}

bool EditHistory::Record(const BASE& base) {
  std::vector<uint8_t> image = Image(base);
  if (!states_.empty() && states_[current_] == image) return false;
  // Cuts off every step after the current one, so a new edit made after Undo ends the redo side.
  states_.resize(states_.empty() ? 0 : current_ + 1);
  states_.push_back(std::move(image));
  // With the default 100 steps the list holds at most 101 images; the oldest is dropped, and
  // current_ is then set to the new last index.
  if (states_.size() > maxSteps_ + 1) states_.erase(states_.begin());
  current_ = states_.size() - 1;
  return true;
}

bool EditHistory::Undo(BASE& base) {
  if (!CanUndo()) return false;
  --current_;
  Apply(states_[current_], base);
  return true;
}

bool EditHistory::Redo(BASE& base) {
  if (!CanRedo()) return false;
  ++current_;
  Apply(states_[current_], base);
  return true;
}
