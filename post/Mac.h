#pragma once
// Machine header and tail that frame every G-code file. The machine file (.MAC) is the
// record's memory image: packed, little-endian, 52,079 bytes, version 2.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <string>

static_assert(std::endian::native == std::endian::little, "the machine file is little-endian");

inline constexpr int32_t MAC_VERSION = 2;

#pragma pack(push, 1)
struct MAC {
  int32_t macVersion;
  uint8_t reserved1[3];      // written back as read
  char macHeader[32000];     // NUL-terminated, CR LF line ends
  char macTail[10000];       // NUL-terminated, CR LF line ends
  uint8_t reserved2[10072];  // written back as read
};
#pragma pack(pop)

static_assert(sizeof(MAC) == 52079, "MAC is a file image");
static_assert(offsetof(MAC, macHeader) == 7);
static_assert(offsetof(MAC, macTail) == 32007);
static_assert(offsetof(MAC, reserved2) == 42007);

extern const char* const MAC_DEFAULT_HEADER;
extern const char* const MAC_DEFAULT_TAIL;

extern MAC mac;

// div_GetAppFolderFileName(".MAC").
std::string mac_FileName();
// Loads the machine file; a missing, short or foreign file gives the default texts (the rest
// of the record keeps what it holds). Returns true when the defaults were used. A file that
// exists but cannot be used is held back from the writers, with the message for the user
// in *problem.
bool mac_Load(std::string* problem = nullptr);
// Writes the record (version 2) atomically. true = failed; the previous file then stays (as
// it does while it is held back as unusable).
bool mac_Save();
// Sets the version and the default header and tail.
void mac_Default(MAC& m);
