#pragma once
// Exact binary number of any length for the last stage of the geometric predicates.
// Value = sign * sum_k digits[k] * 65536^(exponent - k), digits most significant first.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

class ExtDouble {
 public:
  // Digit store with room for the usual predicate operands inline, so the exact stage
  // does not allocate for coordinates of similar magnitude.
  class Digits {
   public:
    Digits() = default;
    Digits(const Digits& o) { Assign(o.data(), o.size_); }
    Digits(Digits&& o) noexcept { Take(o); }
    Digits& operator=(const Digits& o) {
      if (this != &o) Assign(o.data(), o.size_);
      return *this;
    }
    Digits& operator=(Digits&& o) noexcept {
      if (this != &o) Take(o);
      return *this;
    }
    ~Digits() = default;
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    uint16_t operator[](std::size_t i) const { return data()[i]; }
    uint16_t& operator[](std::size_t i) { return data()[i]; }
    const uint16_t* data() const { return heap_ ? heap_.get() : inline_; }
    uint16_t* data() { return heap_ ? heap_.get() : inline_; }
    void clear() { size_ = 0; }
    void push_back(uint16_t d) {
      Reserve(size_ + 1);
      data()[size_++] = d;
    }
    // Resizes without keeping the contents.
    void ResizeUninit(std::size_t n) {
      size_ = 0;
      Reserve(n);
      size_ = n;
    }
    // Drops `front` leading and `back` trailing digits.
    void Trim(std::size_t front, std::size_t back) {
      const std::size_t n = size_ - front - back;
      if (front && n) std::memmove(data(), data() + front, n * sizeof(uint16_t));
      size_ = n;
    }

   private:
    static constexpr std::size_t kInline = 24;
    void Reserve(std::size_t n) {
      if (n <= capacity_) return;
      std::size_t cap = capacity_ * 2;
      if (cap < n) cap = n;
      std::unique_ptr<uint16_t[]> p(new uint16_t[cap]);
      if (size_) std::memcpy(p.get(), data(), size_ * sizeof(uint16_t));
      heap_ = std::move(p);
      capacity_ = cap;
    }
    void Take(Digits& o) {
      if (o.heap_) {
        heap_ = std::move(o.heap_);
        capacity_ = o.capacity_;
      } else {
        heap_.reset();
        capacity_ = kInline;
        if (o.size_) std::memcpy(inline_, o.inline_, o.size_ * sizeof(uint16_t));
      }
      size_ = o.size_;
      o.size_ = 0;
      o.capacity_ = kInline;
    }
    void Assign(const uint16_t* src, std::size_t n) {
      size_ = 0;
      Reserve(n);
      if (n) std::memcpy(data(), src, n * sizeof(uint16_t));
      size_ = n;
    }
    uint16_t inline_[kInline];
    std::unique_ptr<uint16_t[]> heap_;
    std::size_t size_ = 0;
    std::size_t capacity_ = kInline;
  };

  int sign = 1;      // -1 or +1; zero is +1 with no digits
  int exponent = 0;  // weight of digits[0] in units of 16 bits
  Digits digits;

  ExtDouble() = default;
  // Exact; infinities and NaN give zero (they have no finite digits).
  explicit ExtDouble(double x);

  ExtDouble operator+(const ExtDouble& b) const;
  ExtDouble operator-(const ExtDouble& b) const;
  ExtDouble operator*(const ExtDouble& b) const;
  ExtDouble operator-() const;

  bool IsZero() const { return digits.empty(); }
  // -1, 0 or +1.
  int Sign() const { return digits.empty() ? 0 : sign; }
  // Sum of the digits from the most significant one; the sign is always right.
  double ToDouble() const;

 private:
  void Normalize();
  static int CompareMagnitude(const ExtDouble& a, const ExtDouble& b);
  static void AddMagnitudes(const ExtDouble& a, const ExtDouble& b, ExtDouble& out);
  // |a| >= |b| required.
  static void SubMagnitudes(const ExtDouble& a, const ExtDouble& b, ExtDouble& out);
};
