/*
 * Keeps the recent project list in a file-local array of REOPEN_COUNT strings plus the current
 * path. Both move to and from the numbered settings keys regkey::File(1) onward.
 */
#include "app/desktop/window/RecentFiles.h"

#include <array>
#include <filesystem>

#include "core/Reg.h"
#include "core/RegKeys.h"

namespace {

std::array<std::string, REOPEN_COUNT> g_entries;
std::string g_current;

bool FileExists(const std::string& path) {
  std::error_code ec;
  return !path.empty() && std::filesystem::is_regular_file(std::filesystem::u8path(path), ec);
}

}  // namespace

void Reopen_Init() {
  g_entries.fill(std::string());
  int n = 0;
  for (int i = 0; i < REOPEN_COUNT; ++i) {
    std::string path = reg_Get(regkey::File(i + 1), std::string());
    // n advances only for existing files, so the surviving entries are packed to the front in
    // their saved order.
    if (FileExists(path)) g_entries[n++] = path;
  }
}

void Reopen_Term() {
  if (!g_current.empty()) Reopen_Add(g_current);
  // Every key is written, empty entries included, so an entry that was dropped also clears its
  // key.
  for (int i = 0; i < REOPEN_COUNT; ++i) reg_Set(regkey::File(i + 1), g_entries[i]);
}

void Reopen_Refresh() {
  for (std::string& e : g_entries)
    if (!FileExists(e)) e.clear();
}

bool Reopen_Insert(const std::string& path) {
  if (path.empty()) return true;
  if (!g_current.empty()) Reopen_Add(g_current);
  g_current = path;
  for (int i = 0; i < REOPEN_COUNT; ++i) {
    if (g_entries[i] != path) continue;
    // Example: with A, B, C listed and C inserted, C is first removed (A, B, ...) and then put
    // back on top by Reopen_Add, giving C, A, B.
    for (int j = i; j + 1 < REOPEN_COUNT; ++j) g_entries[j] = g_entries[j + 1];
    break;
  }
  g_entries[REOPEN_COUNT - 1].clear();
  Reopen_Add(path);
  return false;
}

void Reopen_Add(const std::string& path) {
  for (const std::string& e : g_entries)
    if (e == path) return;
  // A new path pushes every entry down one slot, and the last entry falls off.
  for (int j = REOPEN_COUNT - 1; j > 0; --j) g_entries[j] = g_entries[j - 1];
  g_entries[0] = path;
}

std::string Reopen_This(int i) {
  if (i < 0 || i >= REOPEN_COUNT) return {};
  return g_entries[i];
}

const std::string& Reopen_Current() { return g_current; }

void Reopen_Clear() {
  g_entries.fill(std::string());
  g_current.clear();
}
