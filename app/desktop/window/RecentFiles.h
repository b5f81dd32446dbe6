#pragma once
// The list of recently used project files behind "Reopen Prebench ": 25 entries, most
// recent first, an empty string marks a free entry; persisted in the settings keys
// "File1" .. "File25". Window-free; the main window builds the menu items from it.
#include <string>

inline constexpr int REOPEN_COUNT = 25;

// Reads the 25 keys and keeps, in order and compacted to the front, the paths whose files
// exist.
void Reopen_Init();
// Adds `Current` (when set) and writes every entry back to its key.
void Reopen_Term();
// Empties the entries whose file has gone.
void Reopen_Refresh();
// Makes `path` current: the previous current path is kept on the list, `path` moves to the
// top without duplicates. true (and nothing done) for an empty path.
bool Reopen_Insert(const std::string& path);
// Puts `path` on top unless it is already on the list.
void Reopen_Add(const std::string& path);
// Entry i ("" when free or out of range).
std::string Reopen_This(int i);
// The path most recently made current (survives New).
const std::string& Reopen_Current();
// Forgets the list and the current path (a fresh start; used by tests).
void Reopen_Clear();
