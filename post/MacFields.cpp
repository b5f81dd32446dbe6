#include "post/MacFields.h"

#include <cstdio>
#include <memory>

const std::vector<FieldDef>& mac_Fields() {
  static const std::vector<FieldDef> table = {
      {"macVersion", FieldKind::Int32, offsetof(MAC, macVersion), 0, true},
      {"macHeader", FieldKind::Text, offsetof(MAC, macHeader), sizeof(MAC::macHeader)},
      {"macTail", FieldKind::Text, offsetof(MAC, macTail), sizeof(MAC::macTail)},
  };
  return table;
}

bool mac_ReadFile(const std::string& path, MAC& out, std::string* error) {
  const auto fail = [error](const std::string& why) {
    if (error) *error = why;
    return true;
  };
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return fail("cannot open '" + path + "'");
  auto image = std::make_unique<MAC>();
  const bool whole = std::fread(image.get(), sizeof(MAC), 1, f) == 1;
  std::fclose(f);
  if (!whole || image->macVersion != MAC_VERSION)
    return fail("'" + path + "' is not a machine file (" + std::to_string(sizeof(MAC)) +
                " bytes, version " + std::to_string(MAC_VERSION) + ")");
  image->macHeader[sizeof image->macHeader - 1] = '\0';
  image->macTail[sizeof image->macTail - 1] = '\0';
  out = *image;
  return false;
}
