/*
 * Keeps the one global machine record `mac` and moves it between memory and the .MAC file in the
 * application folder. mac_Load reads through mac_ReadFile, copies the whole record only when that
 * read passes, and otherwise resets version, header and tail with mac_Default. mac_Save stamps the
 * version and then writes the full record image.
 */
#include "post/Mac.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "core/FileIO.h"
#include "core/RecordRead.h"
#include "core/Units.h"
#include "post/MacFields.h"

const char* const MAC_DEFAULT_HEADER =
    "G53Z0  (GO UP)\r\nG0X0Y0 (GO TO X0Y0)\r\nM3     (SPINDLE START)\r\nM8     (SUCTION ON)\r\n";
const char* const MAC_DEFAULT_TAIL =
    "M5     (SPINDLE STOP)\r\nM9     (SUCTION OFF)\r\nG53Z0  (GO UP)\r\nG0X0Y0 (GO TO X0Y0)\r\n";

MAC mac;

std::string mac_FileName() { return div_GetAppFolderFileName(".MAC"); }

void mac_Default(MAC& m) {
  m.macVersion = MAC_VERSION;
  // The copy includes the terminating NUL; the rest of the array and the reserved bytes keep what
  // they held.
  std::memcpy(m.macHeader, MAC_DEFAULT_HEADER, std::strlen(MAC_DEFAULT_HEADER) + 1);
  std::memcpy(m.macTail, MAC_DEFAULT_TAIL, std::strlen(MAC_DEFAULT_TAIL) + 1);
}

bool mac_Load(std::string* problem) {
  // Read into a scratch record so a short or foreign file leaves mac as it was.
  auto scratch = std::make_unique<MAC>();
  std::string why;
  const std::string path = mac_FileName();
  if (!mac_ReadFile(path, *scratch, &why)) {
    mac = *scratch;
    return false;
  }
  std::vector<unsigned char> probe;
  std::string unused;
  // This probe tells a missing file, which is defaulted silently, apart from one that exists but
  // failed the checks.
  if (div_ReadRecordFile(path, sizeof(MAC), probe, unused) != RECORD_READ::Missing) {
    const std::string message = div_NoteUnusableAppFile(
        path, why.substr(std::string("'" + path + "' cannot be used as a machine file: ").size()));
    if (problem) *problem = message;
  }
  mac_Default(mac);
  return true;
}

bool mac_Save() {
  mac.macVersion = MAC_VERSION;
  return div_WriteFileAtomic(mac_FileName(), &mac, sizeof mac);
}
