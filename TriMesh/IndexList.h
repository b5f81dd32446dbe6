#pragma once
// Sorted set of face indices kept per vertex. Most vertices of the surfaces have at most
// eight faces, so the entries live inside the object until they outgrow it: rebuilding the
// face lists of a whole model then costs no heap allocation per vertex.
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

// A growable int array with room for kInline entries inside the object. Offers the part
// of the std::vector interface the mesh code needs (size, [], begin/end, push_back...).
class CIndexItems {
 public:
  static constexpr int kInline = 8;

  CIndexItems() noexcept : size_(0), cap_(kInline) {}
  CIndexItems(std::initializer_list<int> values);
  CIndexItems(const CIndexItems& o);
  CIndexItems(CIndexItems&& o) noexcept;
  CIndexItems& operator=(const CIndexItems& o);
  CIndexItems& operator=(CIndexItems&& o) noexcept;
  ~CIndexItems() {
    if (cap_ > kInline) delete[] heap_;
  }

  int size() const { return size_; }
  bool empty() const { return size_ == 0; }
  int capacity() const { return cap_; }
  int* data() { return cap_ > kInline ? heap_ : inline_; }
  const int* data() const { return cap_ > kInline ? heap_ : inline_; }
  int& operator[](int i) { return data()[i]; }
  const int& operator[](int i) const { return data()[i]; }
  int* begin() { return data(); }
  int* end() { return data() + size_; }
  const int* begin() const { return data(); }
  const int* end() const { return data() + size_; }
  int& front() { return data()[0]; }
  int& back() { return data()[size_ - 1]; }
  const int& front() const { return data()[0]; }
  const int& back() const { return data()[size_ - 1]; }

  void push_back(int value) {
    if (size_ == cap_) Grow(cap_ * 2);
    data()[size_++] = value;
  }
  void pop_back() { --size_; }
  // Keeps the capacity.
  void clear() { size_ = 0; }
  void reserve(int n) {
    if (n > cap_) Grow(n);
  }
  void resize(int n, int value = 0);
  // Removes the entry at position pos, keeping the order of the others.
  void erase_at(int pos);
  // Inserts value before position pos.
  void insert_at(int pos, int value);
  // Gives back heap room (the face list of a removed vertex).
  void release();

  std::vector<int> ToVector() const { return std::vector<int>(begin(), end()); }
  bool operator==(const CIndexItems& o) const;

 private:
  void Grow(int newCap);

  int32_t size_;
  int32_t cap_;  // == kInline while the entries are inline
  union {
    int inline_[kInline];
    int* heap_;
  };
};

// Indices in ascending order without repeats (ChangeIndex alone may leave repeats).
class CIndexList {
 public:
  CIndexItems items;

  CIndexList() = default;
  CIndexList(std::initializer_list<int> values) : items(values) {}

  int size() const { return items.size(); }
  bool empty() const { return items.empty(); }
  int operator[](int i) const { return items[i]; }
  const int* begin() const { return items.begin(); }
  const int* end() const { return items.end(); }

  // Inserts i in order; a value already present leaves the list unchanged.
  void insert(int i);
  // Removes the value i if present.
  void RemoveIndex(int i);
  // Replaces every `from` by `to` and restores ascending order; repeats that arise stay.
  void ChangeIndex(int from, int to);
  // Sorted union of both lists, each value once.
  CIndexList& operator+=(const CIndexList& other);
  bool Contains(int i) const;
  void clear() { items.clear(); }
  void reserve(int n) { items.reserve(n); }
};
