/*
 * Names the machine record's fields by offset and size, and reads a whole .MAC file into a record
 * after checking its version.
 */
#include "post/MacFields.h"

#include <cstdio>
#include <memory>

#include "core/RecordRead.h"

const std::vector<FieldDef>& mac_Fields() {
  // Built once on first call. Only the version, header and tail are listed; the reserved bytes are
  // not exposed.
  static const std::vector<FieldDef> table = {
      {"macVersion", FieldKind::Int32, offsetof(MAC, macVersion), 0, true},
      {"macHeader", FieldKind::Text, offsetof(MAC, macHeader), sizeof(MAC::macHeader)},
      {"macTail", FieldKind::Text, offsetof(MAC, macTail), sizeof(MAC::macTail)},
  };
  return table;
}

bool mac_ReadFile(const std::string& path, MAC& out, std::string* error) {
  const auto fail = [error, &path](const std::string& why) {
    if (error) *error = "'" + path + "' cannot be used as a machine file: " + why;
    // Returning true lets each rejection end the function in one statement, matching the "true =
    // failed" result.
    return true;
  };
  auto image = std::make_unique<MAC>();
  std::string why;
  const RECORD_READ got =
      div_ReadFixedRecord(path, image.get(), sizeof(MAC), "a machine file", why);
  if (got == RECORD_READ::Missing) return fail("no such file");
  if (got != RECORD_READ::Read) return fail(why);
  if (image->macVersion != MAC_VERSION)
    return fail("version word " + std::to_string(image->macVersion) + ", expected " +
                std::to_string(MAC_VERSION));
  // Forcing the last byte to NUL keeps each text a bounded C string even when the file has no
  // terminator.
  image->macHeader[sizeof image->macHeader - 1] = '\0';
  image->macTail[sizeof image->macTail - 1] = '\0';
  // `out` is written only on success, so a failed read leaves the caller's record as it was.
  out = *image;
  return false;
}
