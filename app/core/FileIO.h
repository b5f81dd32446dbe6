#pragma once
// Safe replacement of the program's own record files.
#include <cstddef>
#include <string>

// Writes size bytes to a temporary file in the target's folder, flushes it to disk and
// renames it over path. Returns true on failure; the previous file is then left untouched.
bool div_WriteFileAtomic(const std::string& path, const void* data, size_t size);
