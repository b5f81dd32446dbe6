#pragma once
// The versions file that announces releases, and the comparison with the running version.
// The file is plain text: entries ended by '#', each headed by "<key> <major.minor.build>
// [text]" with further text lines below; "//" starts a comment on any line. A comment line
// "// sha256: <64 hex digits>" between an entry's predecessor and its '#' gives the SHA-256
// of the entry's package: readers that do not know it pass over it as a comment.
#include <cstdint>
#include <string>
#include <vector>

// Product codes of the entries. Codes 0 to 3 belong to the maker's other products; this
// program reads their entries only to pass over them.
inline constexpr int32_t UPG_PRODUCT_VORNBASE = 4;  // key "VORNBase"
inline constexpr int32_t UPG_PRODUCT_MESSAGE = 5;   // key "Message": a notice for all users
inline constexpr int32_t UPG_PRODUCT_UNKNOWN = 6;   // any other key

struct APP_VER {
  int32_t product = UPG_PRODUCT_UNKNOWN;
  int32_t major = 0;
  int32_t minor = 0;
  int32_t build = 0;
  std::string text;
  std::string sha256;  // the package's SHA-256, 64 lower-case hex digits; empty when none
};

// This program: product 4, version 2.8.8, no text.
APP_VER upg_RunningVersion();
// "major.minor.build".
std::string upg_VersionText(const APP_VER& v);

// Longest line the reader takes at once; longer lines are read in pieces of this length.
inline constexpr size_t UPG_MAX_LINE = 2999;

// Every valid entry of the file, in file order. Entries whose header has fewer than two words
// or whose version has fewer than three dot-separated parts are dropped.
std::vector<APP_VER> upg_ParseVersions(const std::string& fileText);

// True when listed is a later release than current (major, then minor, then build).
bool upg_IsNewer(const APP_VER& listed, const APP_VER& current);

// The text of the first "Message" entry that has one; empty when there is none.
std::string upg_Notice(const std::vector<APP_VER>& entries);

// Looks for the first entry of current's product. When there is one, current takes its
// numbers and text and the result says whether it is newer than current was; without one the
// result is false and current stays.
bool upg_FindNewer(const std::vector<APP_VER>& entries, APP_VER& current);

// The release package of version v as the download server names it and as it is stored in
// the Downloads folder: built only from the version numbers, so a versions file cannot steer
// the name (no folders, no other extension).
std::string upg_PackageFileName(const APP_VER& v);
