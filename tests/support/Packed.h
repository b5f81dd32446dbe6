#pragma once
// Packed record fields sit at odd offsets; binding a reference to one (as the EXPECT macros
// do) is undefined, so tests read them by value.
namespace testsupport {

template <typename T>
T Val(T v) {
  return v;
}

}  // namespace testsupport
