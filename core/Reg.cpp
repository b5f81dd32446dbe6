/*
 * Keeps the program's settings as a list of fixed-size REG_ENTRY records. reg_Init loads the list
 * whole from the .SETTINGS file in the application folder, and reg_Term writes it back whole with
 * div_WriteFileAtomic. In between, reg_Get reads a key's entry or returns the caller's default,
 * and reg_Set finds or appends the entry, so each key, compared without regard to case, has one
 * entry. Keys and texts too long for their slots are cut when stored.
 */
#include "core/Reg.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <thread>

#include "core/FileIO.h"
#include "core/RecordRead.h"
#include "core/RegKeys.h"
#include "core/Units.h"

namespace {

std::vector<REG_ENTRY> g_list;
// Far more entries than the program ever writes; a bigger file is not a settings file.
constexpr size_t kMaxEntries = 100000;

bool SameKey(const char* a, const std::string& b) {
  // ASCII comparison without regard to case; both strings must end at the same place, so "Grid"
  // matches "grid" but not "Grids".
  size_t i = 0;
  for (; i < b.size() && a[i] != '\0'; ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return i == b.size() && a[i] == '\0';
}

// Keys longer than the record holds are cut to 79 bytes, both when stored and when looked
// up, so a long key still finds its own entry.
std::string FitKey(const std::string& key) { return key.substr(0, sizeof(REG_ENTRY::Name) - 1); }

REG_ENTRY* Find(const std::string& key) {
  const std::string k = FitKey(key);
  for (REG_ENTRY& e : g_list)
    if (SameKey(e.Name, k)) return &e;
  return nullptr;
}

REG_ENTRY& FindOrAppend(const std::string& key) {
  // Appending can move the list, so a pointer from Find is good only until the next new key is
  // set.
  if (REG_ENTRY* e = Find(key)) return *e;
  REG_ENTRY e{};
  const std::string k = FitKey(key);
  std::memcpy(e.Name, k.data(), k.size());
  g_list.push_back(e);
  return g_list.back();
}

}  // namespace

std::string reg_Init() {
  g_list.clear();
  const std::string path = div_GetAppFolderFileName(".SETTINGS");
  std::vector<unsigned char> bytes;
  std::string why;
  const RECORD_READ got = div_ReadRecordFile(path, kMaxEntries * sizeof(REG_ENTRY), bytes, why);
  // No file yet is a normal first start: an empty list and no message.
  if (got == RECORD_READ::Missing) return std::string();
  // A file that was read but whose length is not a multiple of the entry size gets this reason; an
  // Unusable result keeps the reader's own reason.
  if (got == RECORD_READ::Read && bytes.size() % sizeof(REG_ENTRY) != 0)
    why = "it is " + std::to_string(bytes.size()) + " bytes long, not a whole number of " +
          std::to_string(sizeof(REG_ENTRY)) +
          "-byte settings entries (damaged or not a settings "
          "file)";
  else if (got == RECORD_READ::Read)
    why.clear();
  if (!why.empty()) return div_NoteUnusableAppFile(path, why);
  for (size_t at = 0; at < bytes.size(); at += sizeof(REG_ENTRY)) {
    REG_ENTRY e;
    std::memcpy(&e, bytes.data() + at, sizeof e);
    // A file from elsewhere may lack the terminators; never read past a field.
    e.Name[sizeof e.Name - 1] = '\0';
    e.String[sizeof e.String - 1] = '\0';
    g_list.push_back(e);
  }
  return std::string();
}

bool reg_Term() {
  // Nothing is written when the list is empty, so an existing file is not replaced by an empty
  // one.
  if (g_list.empty()) return false;
  return div_WriteFileAtomic(div_GetAppFolderFileName(".SETTINGS"), g_list.data(),
                             g_list.size() * sizeof(REG_ENTRY));
}

bool reg_Get(const std::string& key, bool def) {
  const REG_ENTRY* e = Find(key);
  return e ? e->Bool != 0 : def;
}

int reg_Get(const std::string& key, int def) {
  const REG_ENTRY* e = Find(key);
  return e ? e->Int : def;
}

double reg_Get(const std::string& key, double def) {
  const REG_ENTRY* e = Find(key);
  return e ? e->Double : def;
}

std::string reg_Get(const std::string& key, const std::string& def) {
  const REG_ENTRY* e = Find(key);
  return e ? std::string(e->String) : def;
}

std::string reg_Get(const std::string& key, const char* def) {
  return reg_Get(key, std::string(def ? def : ""));
}

void reg_Set(const std::string& key, bool value) { FindOrAppend(key).Bool = value ? 1 : 0; }

void reg_Set(const std::string& key, int value) { FindOrAppend(key).Int = value; }

void reg_Set(const std::string& key, double value) { FindOrAppend(key).Double = value; }

void reg_Set(const std::string& key, const std::string& value) {
  REG_ENTRY& e = FindOrAppend(key);
  // Values longer than the slot are cut to 1023 bytes.
  const size_t n = std::min(value.size(), sizeof e.String - 1);
  // Clearing the slot first leaves no tail of a longer earlier value, neither in lookups nor in
  // the written file.
  std::memset(e.String, 0, sizeof e.String);
  std::memcpy(e.String, value.data(), n);
}

void reg_Set(const std::string& key, const char* value) {
  reg_Set(key, std::string(value ? value : ""));
}

const std::vector<REG_ENTRY>& reg_Entries() { return g_list; }

int reg_DefaultUseTask() {
  const unsigned n = std::thread::hardware_concurrency();
  // Twice the hardware thread count, so 16 on 8 threads; 2 when the count is unknown and reported
  // as 0.
  return n == 0 ? 2 : static_cast<int>(2 * n);
}
