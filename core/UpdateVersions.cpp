/*
 * Reads the text of the versions file into APP_VER records and compares them with the running
 * release. upg_ParseVersions cuts the text into lines, strips "//" comments while keeping any
 * SHA-256 digest they carry, and gathers lines until a '#' ends an entry. It hands each entry to
 * ParseEntry and attaches the digest seen since the previous '#'. upg_FindNewer and upg_Notice
 * then search the parsed list in file order, and upg_PackageFileName builds a download name from
 * the version numbers alone.
 */
#include "core/UpdateVersions.h"

#include <cctype>
#include <climits>
#include <cstdlib>

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// A string made only of the given characters becomes empty, since a npos result erases from
// position 0.
void TrimRight(std::string& s, const char* chars) {
  const size_t end = s.find_last_not_of(chars);
  s.erase(end == std::string::npos ? 0 : end + 1);
}

// The right side is trimmed first, so an all-blank string is already empty and the left scan then
// erases nothing.
void TrimBoth(std::string& s, const char* chars) {
  TrimRight(s, chars);
  const size_t begin = s.find_first_not_of(chars);
  s.erase(0, begin == std::string::npos ? s.size() : begin);
}

// A decimal integer from the start of s (atoi rules); 0 when there is no number; values
// beyond int32 are held at its limits.
int32_t ReadInt(const std::string& s) {
  // strtoll stops at the first non-digit, so "8rc1" gives 8 and "x" gives 0; the clamps keep a
  // value such as 9999999999 at INT32_MAX instead of letting it wrap.
  const long long v = std::strtoll(s.c_str(), nullptr, 10);
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(v);
}

// The match is exact and case-sensitive, so "vornbase" yields UPG_PRODUCT_UNKNOWN.
int32_t ProductOf(const std::string& key) {
  if (key == "VORNBase") return UPG_PRODUCT_VORNBASE;
  if (key == "Message") return UPG_PRODUCT_MESSAGE;
  return UPG_PRODUCT_UNKNOWN;
}

// One entry (its lines joined by line feeds, without the '#'); false when it is not valid.
bool ParseEntry(const std::string& entry, APP_VER& out) {
  const size_t headerEnd = entry.find('\n');
  const std::string header = entry.substr(0, headerEnd);
  size_t pos = 0;
  // Each call skips spaces and tabs from pos and takes the next run of other characters, leaving
  // pos just after it, so header.substr(pos) below is the free text after the version.
  auto nextWord = [&](std::string& word) {
    while (pos < header.size() && IsBlank(header[pos])) ++pos;
    const size_t start = pos;
    while (pos < header.size() && !IsBlank(header[pos])) ++pos;
    word = header.substr(start, pos - start);
    return !word.empty();
  };
  std::string key, version;
  if (!nextWord(key) || !nextWord(version)) return false;

  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    const size_t dot = version.find('.', start);
    parts.push_back(version.substr(start, dot == std::string::npos ? dot : dot - start));
    if (dot == std::string::npos) break;
    start = dot + 1;
  }
  if (parts.size() < 3) return false;

  out.product = ProductOf(key);
  out.major = ReadInt(parts[0]);
  out.minor = ReadInt(parts[1]);
  out.build = ReadInt(parts[2]);
  out.text = header.substr(pos);
  TrimBoth(out.text, " \t\r\n");
  // Later lines are appended one by one, with no line feed added while the text is still empty, so
  // empty lines directly below an empty header text disappear.
  if (headerEnd != std::string::npos) {
    size_t lineStart = headerEnd + 1;
    for (;;) {
      const size_t lineEnd = entry.find('\n', lineStart);
      if (!out.text.empty()) out.text += '\n';
      out.text +=
          entry.substr(lineStart, lineEnd == std::string::npos ? lineEnd : lineEnd - lineStart);
      if (lineEnd == std::string::npos) break;
      lineStart = lineEnd + 1;
    }
  }
  TrimRight(out.text, " \t\r\n");
  return true;
}

// The digest of a "sha256:" comment (the text after the "//"), lower-cased; empty when the
// comment is none or its digest is not 64 hex digits.
std::string Sha256Of(std::string comment) {
  TrimBoth(comment, " \t\r\n");
  const std::string key = "sha256:";
  if (comment.size() < key.size()) return std::string();
  // The prefix compares case-insensitively, so "SHA256:" counts too; the digest is lower-cased so
  // that equal digests compare equal.
  for (size_t i = 0; i < key.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(comment[i])) != key[i]) return std::string();
  std::string digest = comment.substr(key.size());
  TrimBoth(digest, " \t");
  if (digest.size() != 64) return std::string();
  for (char& c : digest) {
    if (!std::isxdigit(static_cast<unsigned char>(c))) return std::string();
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return digest;
}

}  // namespace

APP_VER upg_RunningVersion() {
  return APP_VER{UPG_PRODUCT_VORNBASE, 2, 8, 8, std::string(), std::string()};
}

std::string upg_VersionText(const APP_VER& v) {
  return std::to_string(v.major) + "." + std::to_string(v.minor) + "." + std::to_string(v.build);
}

std::vector<APP_VER> upg_ParseVersions(const std::string& fileText) {
  std::vector<APP_VER> entries;
  std::string entry;
  std::string sha256;  // of the entry being read
  bool collecting = false;
  size_t at = 0;
  while (at < fileText.size()) {
    // One line as the reader takes it: up to a line feed, at most UPG_MAX_LINE characters.
    size_t end = fileText.find('\n', at);
    end = end == std::string::npos ? fileText.size() : end + 1;
    // A longer line is cut here, and its remainder is handled as a separate line in the next loop
    // round.
    if (end - at > UPG_MAX_LINE) end = at + UPG_MAX_LINE;
    std::string line = fileText.substr(at, end - at);
    at = end;

    if (const size_t comment = line.find("//"); comment != std::string::npos) {
      // A '#' before the "//" means this line ends an entry and clears the digest at once, so only
      // lines without one are checked. Erasing from "//" also drops any '#' inside the comment, so
      // that '#' cannot end an entry.
      const size_t hashBefore = line.rfind('#', comment);
      if (hashBefore == std::string::npos)
        if (std::string digest = Sha256Of(line.substr(comment + 2)); !digest.empty())
          sha256 = digest;
      line.erase(comment);
    }
    TrimRight(line, " \t\r\n");
    const size_t hash = line.find('#');
    const std::string part = hash == std::string::npos ? line : line.substr(0, hash);
    // Nothing is gathered until a line has text before its '#' or end, so blank lines between
    // entries start no entry; once gathering has started, every line is kept, even an empty one.
    if (collecting || part.find_first_not_of(" \t") != std::string::npos) {
      if (collecting) entry += '\n';
      entry += part;
      collecting = true;
    }
    if (hash != std::string::npos) {
      APP_VER v;
      // A '#' with nothing gathered yields no entry but still resets the digest; any text after
      // the '#' on that line is never used.
      if (collecting && ParseEntry(entry, v)) {
        // When there are several digest comments, the last valid one seen since the previous '#'
        // is used.
        v.sha256 = sha256;
        entries.push_back(std::move(v));
      }
      entry.clear();
      sha256.clear();
      collecting = false;
    }
  }
  return entries;
}

// The fields are compared in order of rank: 2.10.0 is newer than 2.9.99, and equal versions are
// not newer.
bool upg_IsNewer(const APP_VER& listed, const APP_VER& current) {
  if (listed.major != current.major) return listed.major > current.major;
  if (listed.minor != current.minor) return listed.minor > current.minor;
  return listed.build > current.build;
}

std::string upg_Notice(const std::vector<APP_VER>& entries) {
  for (const APP_VER& e : entries)
    if (e.product == UPG_PRODUCT_MESSAGE && !e.text.empty()) return e.text;
  return std::string();
}

bool upg_FindNewer(const std::vector<APP_VER>& entries, APP_VER& current) {
  // Only the first entry of the product counts, even when it is older; current still takes its
  // numbers, text and digest.
  for (const APP_VER& e : entries) {
    if (e.product != current.product) continue;
    const bool newer = upg_IsNewer(e, current);
    current.major = e.major;
    current.minor = e.minor;
    current.build = e.build;
    current.text = e.text;
    current.sha256 = e.sha256;
    return newer;
  }
  return false;
}

std::string upg_PackageFileName(const APP_VER& v) {
#if defined(__aarch64__)
  const char* arch = "arm64";
#else
  const char* arch = "amd64";
#endif
  // The architecture is fixed at compile time: version 2.8.8 on any build that is not aarch64
  // gives "vornbase_2.8.8_amd64.deb".
  return "vornbase_" + upg_VersionText(v) + "_" + arch + ".deb";
}
