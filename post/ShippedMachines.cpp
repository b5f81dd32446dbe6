/*
 * Finds the .MAC files shipped near the program's folder and can take one file's header and tail
 * into the global `mac`. The search tries three folder layouts in order and returns the files of
 * the first layout that has any, sorted by name.
 */
#include "post/ShippedMachines.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>

#include "post/Mac.h"
#include "post/MacFields.h"

namespace fs = std::filesystem;

std::vector<SHIPPED_MACHINE> mac_ShippedMachines(const std::string& programDir) {
  const fs::path dir(programDir);
  // Installed: <prefix>/lib/vornbase/<program> and <prefix>/bin/<program> (a link resolved
  // to the former); built: <build>/bin/<program>.
  const fs::path candidates[] = {dir / ".." / ".." / "share" / "vornbase" / "machines",
                                 dir / ".." / "share" / "vornbase" / "machines",
                                 dir / ".." / "machines"};
  std::vector<SHIPPED_MACHINE> found;
  for (const fs::path& folder : candidates) {
    std::error_code ec;
    // Errors go to `ec` instead of throwing: a missing or unreadable folder is skipped, and a
    // failed iterator yields no entries.
    if (!fs::is_directory(folder, ec)) continue;
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
      // The extension test is case-sensitive, so a file ending in ".mac" is not listed.
      if (entry.path().extension() != ".MAC" || !entry.is_regular_file(ec)) continue;
      found.push_back({entry.path().stem().string(), fs::weakly_canonical(entry.path()).string()});
    }
    // The first folder holding at least one machine file wins; later candidates are not scanned.
    if (!found.empty()) break;
  }
  // Sorting compares bytes, so upper-case names come before lower-case ones.
  std::sort(found.begin(), found.end(),
            [](const SHIPPED_MACHINE& a, const SHIPPED_MACHINE& b) { return a.name < b.name; });
  return found;
}

bool mac_UseMachineFile(const std::string& path, std::string* error) {
  auto m = std::make_unique<MAC>();
  if (mac_ReadFile(path, *m, error)) return true;
  // Only the header and tail arrays are copied, whole; the version and reserved bytes of `mac`
  // stay as they were.
  std::memcpy(mac.macHeader, m->macHeader, sizeof mac.macHeader);
  std::memcpy(mac.macTail, m->macTail, sizeof mac.macTail);
  return false;
}
