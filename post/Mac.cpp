#include "post/Mac.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "core/FileIO.h"
#include "core/Units.h"

const char* const MAC_DEFAULT_HEADER =
    "G53Z0  (GO UP)\r\nG0X0Y0 (GO TO X0Y0)\r\nM3     (SPINDLE START)\r\nM8     (SUCTION ON)\r\n";
const char* const MAC_DEFAULT_TAIL =
    "M5     (SPINDLE STOP)\r\nM9     (SUCTION OFF)\r\nG53Z0  (GO UP)\r\nG0X0Y0 (GO TO X0Y0)\r\n";

MAC mac;

std::string mac_FileName() { return div_GetAppFolderFileName(".MAC"); }

void mac_Default(MAC& m) {
  m.macVersion = MAC_VERSION;
  std::memcpy(m.macHeader, MAC_DEFAULT_HEADER, std::strlen(MAC_DEFAULT_HEADER) + 1);
  std::memcpy(m.macTail, MAC_DEFAULT_TAIL, std::strlen(MAC_DEFAULT_TAIL) + 1);
}

bool mac_Load() {
  if (FILE* f = std::fopen(mac_FileName().c_str(), "rb")) {
    // Read into a scratch record so a short or foreign file leaves mac as it was.
    auto scratchPtr = std::make_unique<MAC>();
    MAC& scratch = *scratchPtr;
    const bool whole = std::fread(&scratch, sizeof scratch, 1, f) == 1;
    std::fclose(f);
    if (whole && scratch.macVersion == MAC_VERSION) {
      // The texts must end inside their fields whatever the file holds.
      scratch.macHeader[sizeof scratch.macHeader - 1] = '\0';
      scratch.macTail[sizeof scratch.macTail - 1] = '\0';
      mac = scratch;
      return false;
    }
  }
  mac_Default(mac);
  return true;
}

bool mac_Save() {
  mac.macVersion = MAC_VERSION;
  return div_WriteFileAtomic(mac_FileName(), &mac, sizeof mac);
}

bool mac_LoadFile(const std::string& path, MAC& target, std::string& error) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) {
    error = "cannot open machine file '" + path + "': " + std::strerror(errno);
    return false;
  }
  MAC m{};
  const size_t got = std::fread(&m, 1, sizeof m, f);
  std::fclose(f);
  if (got != sizeof m || m.macVersion != MAC_VERSION) {
    error = "'" + path + "' is not a machine file (52079 bytes, version 2)";
    return false;
  }
  // A text without its terminating NUL would run past the field.
  m.macHeader[sizeof m.macHeader - 1] = '\0';
  m.macTail[sizeof m.macTail - 1] = '\0';
  target = m;
  return true;
}
