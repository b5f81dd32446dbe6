#pragma once
// Settings store: one flat list of named entries, read from the settings file at start-up
// and written back at exit. Each entry holds a string, a double, an int and a flag at once;
// each typed getter/setter touches only its own slot. Keys compare case-insensitively.
#include <cstdint>
#include <string>
#include <vector>

#pragma pack(push, 1)
// The settings file is the plain concatenation of these images.
struct REG_ENTRY {
  char Name[80];      // NUL-terminated key, at most 79 characters
  char String[1024];  // NUL-terminated, at most 1023 characters
  double Double;
  int32_t Int;
  uint8_t Bool;
};
#pragma pack(pop)
static_assert(sizeof(REG_ENTRY) == 1117, "REG_ENTRY is a file image");

// Empties the list and reads the settings file (missing file = empty list). A file that is
// not a whole number of entries (damaged, or of another kind) loads nothing and is held back
// from the writers; the message for the user is returned (empty when all is well).
std::string reg_Init();
// Writes the list to the settings file (nothing when the list is empty). Returns true when
// the file could not be written; the previous file then stays as it was.
bool reg_Term();

bool reg_Get(const std::string& key, bool def);
int reg_Get(const std::string& key, int def);
double reg_Get(const std::string& key, double def);
std::string reg_Get(const std::string& key, const std::string& def);
// A string literal default would otherwise pick the flag overload.
std::string reg_Get(const std::string& key, const char* def);

void reg_Set(const std::string& key, bool value);
void reg_Set(const std::string& key, int value);
void reg_Set(const std::string& key, double value);
void reg_Set(const std::string& key, const std::string& value);
void reg_Set(const std::string& key, const char* value);

// The entries in list order (for the text dump and tests).
const std::vector<REG_ENTRY>& reg_Entries();
