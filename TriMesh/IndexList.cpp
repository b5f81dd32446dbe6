/*
 * Implements the inline-buffer int array and the sorted index list built on it. The inline array
 * and the heap pointer share a union, and cap_ > kInline is the only sign that heap_ is live.
 * Every constructor, move and Grow must therefore keep cap_ in step with which member holds the
 * data. CIndexList keeps its entries ascending: insert searches from the end, ChangeIndex re-sorts
 * and += rebuilds.
 */
#include "TriMesh/IndexList.h"

#include <algorithm>
#include <cstring>

CIndexItems::CIndexItems(std::initializer_list<int> values) : size_(0), cap_(kInline) {
  // Reserving first means at most one allocation.
  reserve(static_cast<int>(values.size()));
  for (int v : values) push_back(v);
}

CIndexItems::CIndexItems(const CIndexItems& o) : size_(0), cap_(kInline) {
  reserve(o.size_);
  if (o.size_) std::memcpy(data(), o.data(), sizeof(int) * o.size_);
  size_ = o.size_;
}

CIndexItems::CIndexItems(CIndexItems&& o) noexcept : size_(o.size_), cap_(o.cap_) {
  if (o.cap_ > kInline) {
    heap_ = o.heap_;
    // The source drops back to inline without freeing, so only this object deletes the taken
    // buffer.
    o.cap_ = kInline;
  } else {
    std::memcpy(inline_, o.inline_, sizeof(int) * o.size_);
  }
  o.size_ = 0;
}

CIndexItems& CIndexItems::operator=(const CIndexItems& o) {
  if (this == &o) return *this;
  // With size_ at 0, Grow copies nothing from the old contents.
  size_ = 0;
  reserve(o.size_);
  if (o.size_) std::memcpy(data(), o.data(), sizeof(int) * o.size_);
  size_ = o.size_;
  return *this;
}

CIndexItems& CIndexItems::operator=(CIndexItems&& o) noexcept {
  if (this == &o) return *this;
  if (cap_ > kInline) delete[] heap_;
  size_ = o.size_;
  cap_ = o.cap_;
  if (o.cap_ > kInline) {
    heap_ = o.heap_;
    o.cap_ = kInline;
  } else {
    std::memcpy(inline_, o.inline_, sizeof(int) * o.size_);
  }
  o.size_ = 0;
  return *this;
}

void CIndexItems::Grow(int newCap) {
  if (newCap <= cap_) return;
  int* fresh = new int[newCap];
  // The copy must come before heap_ is set: heap_ overlays inline_, so writing it first would
  // clobber the first inline entries.
  if (size_) std::memcpy(fresh, data(), sizeof(int) * size_);
  if (cap_ > kInline) delete[] heap_;
  heap_ = fresh;
  cap_ = newCap;
}

void CIndexItems::resize(int n, int value) {
  reserve(n);
  int* d = data();
  for (int k = size_; k < n; ++k) d[k] = value;
  size_ = n;
}

void CIndexItems::erase_at(int pos) {
  int* d = data();
  std::memmove(d + pos, d + pos + 1, sizeof(int) * (size_ - pos - 1));
  --size_;
}

void CIndexItems::insert_at(int pos, int value) {
  if (size_ == cap_) Grow(cap_ * 2);
  int* d = data();
  std::memmove(d + pos + 1, d + pos, sizeof(int) * (size_ - pos));
  d[pos] = value;
  ++size_;
}

void CIndexItems::release() {
  if (cap_ > kInline) delete[] heap_;
  cap_ = kInline;
  size_ = 0;
}

bool CIndexItems::operator==(const CIndexItems& o) const {
  return size_ == o.size_ && std::equal(begin(), end(), o.begin());
}

void CIndexList::insert(int i) {
  const int n = items.size();
  // Face lists are mostly filled in ascending order: append without searching.
  if (n == 0 || items[n - 1] < i) {
    items.push_back(i);
    return;
  }
  int pos = n;
  while (pos > 0 && items[pos - 1] > i) --pos;
  if (pos > 0 && items[pos - 1] == i) return;
  items.insert_at(pos, i);
}

void CIndexList::RemoveIndex(int i) {
  const int* b = items.begin();
  const int* e = items.end();
  const int* it = std::lower_bound(b, e, i);
  if (it != e && *it == i) {
    items.erase_at(static_cast<int>(it - b));
    return;
  }
  // A list that ChangeIndex left with repeats is still sorted, but be safe against any
  // unsorted content: fall back to a linear search.
  for (int k = 0; k < items.size(); ++k)
    if (items[k] == i) {
      items.erase_at(k);
      return;
    }
}

void CIndexList::ChangeIndex(int from, int to) {
  bool changed = false;
  for (int& v : items)
    if (v == from) {
      v = to;
      changed = true;
    }
  if (!changed || items.size() < 2) return;
  // Insertion sort: the list is sorted except for the renamed entries.
  int* d = items.data();
  const int n = items.size();
  for (int k = 1; k < n; ++k) {
    const int v = d[k];
    int m = k;
    while (m > 0 && d[m - 1] > v) {
      d[m] = d[m - 1];
      --m;
    }
    d[m] = v;
  }
}

CIndexList& CIndexList::operator+=(const CIndexList& other) {
  // The lists are merged in a std::vector, then copied back after one reserve, so the result has
  // no repeats even if either list had some.
  std::vector<int> merged;
  merged.reserve(items.size() + other.items.size());
  merged.insert(merged.end(), items.begin(), items.end());
  merged.insert(merged.end(), other.items.begin(), other.items.end());
  std::sort(merged.begin(), merged.end());
  merged.erase(std::unique(merged.begin(), merged.end()), merged.end());
  items.clear();
  items.reserve(static_cast<int>(merged.size()));
  for (int v : merged) items.push_back(v);
  return *this;
}

bool CIndexList::Contains(int i) const {
  // A linear scan, so the answer holds whether or not the list is sorted.
  for (int v : items)
    if (v == i) return true;
  return false;
}
