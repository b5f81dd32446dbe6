/*
 * Builds and installs order folders. BatchHash condenses inputs into a stamp, and
 * batch_FinishStaging lists and estimates a finished staging folder and writes the stamp file into
 * it. batch_PutInPlace then exchanges that folder with the order folder, and batch_ReadStamp later
 * tells whether an existing folder still matches. FinishStaging must run first, because its stamp
 * file is what lets a later PutInPlace replace the folder without force.
 */
#include "app/cli/BatchFolders.h"

#include <fcntl.h>
#include <stdio.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/FileIO.h"
#include "post/TimeEstimate.h"

namespace fs = std::filesystem;

BatchHash& BatchHash::Add(const void* data, size_t size) {
  const auto* p = static_cast<const unsigned char*>(data);
  for (size_t i = 0; i < size; ++i) {
    // Per byte, the byte is XORed into the state, which is then multiplied by the FNV prime,
    // wrapping modulo 2^64.
    h_ ^= p[i];
    h_ *= 1099511628211ull;
  }
  // The length ends each piece, so "ab"+"c" and "a"+"bc" differ.
  const uint64_t n = size;
  // The length goes in as its 8 bytes in native byte order.
  const auto* q = reinterpret_cast<const unsigned char*>(&n);
  for (size_t i = 0; i < sizeof n; ++i) {
    h_ ^= q[i];
    h_ *= 1099511628211ull;
  }
  return *this;
}

BatchHash& BatchHash::Add(const std::string& text) { return Add(text.data(), text.size()); }

BatchHash& BatchHash::AddFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // The marker differs from an empty file, whose piece hashes only the length 0.
  if (!in) return Add("(no file)");
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return Add(bytes.str());
}

bool batch_ReadStamp(const std::string& folder, BATCH_RESULT& result) {
  std::ifstream in(folder + "/" + kBatchStampFile);
  if (!in) return false;
  result = BATCH_RESULT{};
  bool stamped = false;
  std::string line;
  // Lines without '=' and unknown keys are skipped; the value is everything after the first '=',
  // so a file name may itself contain '='.
  while (std::getline(in, line)) {
    const size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    const std::string key = line.substr(0, eq), value = line.substr(eq + 1);
    if (key == "stamp") {
      // Read as hex, matching the 16-digit form FinishStaging writes.
      result.stamp = std::strtoull(value.c_str(), nullptr, 16);
      stamped = true;
    } else if (key == "seconds") {
      result.seconds = std::strtod(value.c_str(), nullptr);
    } else if (key == "layers") {
      result.layers = std::atoi(value.c_str());
    } else if (key == "file") {
      result.files.push_back(value);
    }
  }
  // Every file it lists must still be there, or the folder is no longer what was made.
  for (const std::string& f : result.files) {
    std::error_code ec;
    if (!fs::is_regular_file(folder + "/" + f, ec)) return false;
  }
  // A file with no stamp line is not taken as a stamp file.
  return stamped;
}

bool batch_FinishStaging(const std::string& staging, uint64_t stamp, BATCH_RESULT& result,
                         std::string& error) {
  result = BATCH_RESULT{};
  result.stamp = stamp;
  std::error_code ec;
  // Every entry is listed, folders too; the stamp file is not written yet, so it never appears.
  for (const fs::directory_entry& e : fs::directory_iterator(staging, ec))
    result.files.push_back(e.path().filename().string());
  if (ec) {
    error = "cannot list '" + staging + "': " + ec.message();
    return false;
  }
  // Sorting makes the stamp text independent of directory order.
  std::sort(result.files.begin(), result.files.end());
  const MACHINE_MOTION motion = te_MachineMotion();
  for (const std::string& f : result.files) {
    // Only names ending in upper-case ".NC" count as layers and add to the time.
    if (f.size() < 3 || f.compare(f.size() - 3, 3, ".NC") != 0) continue;
    const TIME_ESTIMATE t = te_EstimateFile(staging + "/" + f, motion);
    result.seconds += t.seconds;
    ++result.layers;
  }
  char hex[20];
  // Zero-padded to 16 digits; e.g. stamp 255 becomes 00000000000000ff.
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(stamp));
  std::ostringstream text;
  text << "stamp=" << hex << "\nseconds=" << result.seconds << "\nlayers=" << result.layers << "\n";
  for (const std::string& f : result.files) text << "file=" << f << "\n";
  const std::string body = text.str();
  // Success here is div_WriteFileAtomic returning false.
  return !div_WriteFileAtomic(staging + "/" + kBatchStampFile, body.data(), body.size(), &error);
}

bool batch_PutInPlace(const std::string& staging, const std::string& folder, bool force,
                      std::string& error) {
  std::error_code ec;
  // symlink_status does not follow a link, so a link at folder is refused as not a folder.
  const fs::file_status st = fs::symlink_status(folder, ec);
  if (!fs::exists(st)) {
    if (::rename(staging.c_str(), folder.c_str()) == 0) return true;
    error = "cannot put '" + folder + "' in place: " + std::strerror(errno);
    return false;
  }
  if (!fs::is_directory(st)) {
    error = "'" + folder + "' exists and is not a folder";
    return false;
  }
  // A stamp, even of a folder that has since lost a file, says a batch made it.
  const bool made = fs::is_regular_file(folder + "/" + kBatchStampFile, ec);
  if (!force && !made && !fs::is_empty(folder, ec)) {
    error = "'" + folder + "' holds files a batch did not make; move them away or use --force";
    return false;
  }
  // One exchange of the two names: at no moment is the order folder missing or half made.
  if (::renameat2(AT_FDCWD, staging.c_str(), AT_FDCWD, folder.c_str(), RENAME_EXCHANGE) != 0) {
    error = "cannot put '" + folder + "' in place: " + std::strerror(errno);
    return false;
  }
  // After the exchange, the staging name holds the old folder.
  batch_RemoveFolder(staging);
  return true;
}

void batch_RemoveFolder(const std::string& folder) {
  std::error_code ec;
  fs::remove_all(folder, ec);
}
