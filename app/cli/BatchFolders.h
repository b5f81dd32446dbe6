#pragma once
// The output folder of one order: made complete in a staging folder beside it and then put
// in place by one rename, so the order's project, G-code, STL and sheet appear together or
// not at all. A stamp file in the folder says for which inputs it was made, so a second run
// can leave an order that is up to date.
#include <cstdint>
#include <string>
#include <vector>

inline constexpr const char* kBatchStampFile = ".vornbase-order";

// What a finished order folder holds, as the summary reports it.
struct BATCH_RESULT {
  uint64_t stamp = 0;
  double seconds = 0.0;            // estimated machining time of all its G-code files
  int layers = 0;                  // G-code files (one per block layer)
  std::vector<std::string> files;  // file names in the folder, the stamp file left out
};

// A 64-bit FNV-1a hash, fed piece by piece.
class BatchHash {
 public:
  BatchHash& Add(const void* data, size_t size);
  BatchHash& Add(const std::string& text);
  // The file's bytes, or a marker when it cannot be read.
  BatchHash& AddFile(const std::string& path);
  uint64_t Value() const { return h_; }

 private:
  uint64_t h_ = 1469598103934665603ull;
};

// Reads the stamp file of a finished order folder; false when there is none or it is not one.
bool batch_ReadStamp(const std::string& folder, BATCH_RESULT& result);

// After the work in `staging`: lists its files, estimates the G-code and writes the stamp.
// false with the reason in `error`.
bool batch_FinishStaging(const std::string& staging, uint64_t stamp, BATCH_RESULT& result,
                         std::string& error);

// Puts the staging folder in place of `folder` in one step and removes what was there.
// A `folder` holding files without a stamp (not made by a batch) is refused unless `force`.
bool batch_PutInPlace(const std::string& staging, const std::string& folder, bool force,
                      std::string& error);

// Removes a staging folder and everything in it (ignoring failures).
void batch_RemoveFolder(const std::string& folder);
