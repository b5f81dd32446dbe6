#pragma once
// Reading the program's own record files (project, default prebench, tool, machine,
// settings, view and theme files): one rule for all of them. A pipe or device is never
// opened for reading (it could block forever), a file of the wrong size or kind is refused
// with the reason, and a record file found unusable in the application folder is held back
// from the writers (div_HoldFile) so that the user's file is not silently replaced.
#include <cstddef>
#include <string>
#include <vector>

enum class RECORD_READ {
  Missing,   // no file of that name
  Read,      // `bytes` holds the whole file
  Unusable,  // the reason is in `why`
};

// Reads a regular file of at most maxSize bytes whole. A longer file is Unusable ("it is
// longer than ..."): bytes a record cannot hold are never dropped silently.
RECORD_READ div_ReadRecordFile(const std::string& path, size_t maxSize,
                               std::vector<unsigned char>& bytes, std::string& why);

// Reads a file that must be exactly `size` bytes long into `record`; `what` names the kind
// in the reason ("a project file"). Returns the outcome; `record` is untouched unless Read.
RECORD_READ div_ReadFixedRecord(const std::string& path, void* record, size_t size,
                                const std::string& what, std::string& why);

// For a file of the application folder found unusable: holds it back from the writers
// until the user agrees to replace it, and returns the message that tells the user.
std::string div_NoteUnusableAppFile(const std::string& path, const std::string& why);
// That message: which file, why, and that it is left as it is.
std::string div_UnusableAppFileText(const std::string& path, const std::string& why);
