/*
 * Tests CIndexList, an integer list that insert keeps ascending and free of repeats. It also
 * checks removal, value change, union and containment. Table cases cover insertion at every
 * position; long random runs compare the list with std::set through copies and moves; a last test
 * checks that contents survive when a vector of lists grows.
 */
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <vector>

#include "TriMesh/IndexList.h"

namespace {
// Flattens the items to a std::vector so whole lists can be compared with EXPECT_EQ.
std::vector<int> V(const CIndexList& l) { return l.items.ToVector(); }
}  // namespace

TEST(IndexList, InsertKeepsAscendingWithoutRepeats) {
  struct Case {
    std::vector<int> start;
    int value;
    std::vector<int> expect;
  };
  // The cases cover an empty list, insertion at the middle, front and back, and a repeat of each
  // existing position, which must leave the list unchanged.
  const Case cases[] = {
      {{}, 4, {4}},
      {{1, 5}, 3, {1, 3, 5}},
      {{1, 5}, 0, {0, 1, 5}},
      {{1, 5}, 9, {1, 5, 9}},
      {{1, 3, 5}, 3, {1, 3, 5}},
      {{1, 3, 5}, 1, {1, 3, 5}},
      {{1, 3, 5}, 5, {1, 3, 5}},
  };
  for (const Case& c : cases) {
    CIndexList l;
    for (int v : c.start) l.items.push_back(v);
    l.insert(c.value);
    EXPECT_EQ(V(l), c.expect) << "insert " << c.value;
  }
}

TEST(IndexList, RemoveChangeAndUnion) {
  CIndexList l{1, 3, 5, 7};
  // Removing a value that is absent leaves the list as it was.
  l.RemoveIndex(4);
  EXPECT_EQ(V(l), (std::vector<int>{1, 3, 5, 7}));
  l.RemoveIndex(1);
  l.RemoveIndex(7);
  EXPECT_EQ(V(l), (std::vector<int>{3, 5}));

  CIndexList c{1, 3, 5, 7};
  c.ChangeIndex(7, 2);
  // ChangeIndex replaces the value and keeps the order: 7 becomes 2, giving 1, 2, 3, 5.
  EXPECT_EQ(V(c), (std::vector<int>{1, 2, 3, 5}));
  c.ChangeIndex(9, 0);  // absent: unchanged
  EXPECT_EQ(V(c), (std::vector<int>{1, 2, 3, 5}));
  c.ChangeIndex(1, 5);  // repeats that arise are kept
  EXPECT_EQ(V(c), (std::vector<int>{2, 3, 5, 5}));

  CIndexList a{1, 4, 9}, b{0, 4, 10};
  a += b;
  EXPECT_EQ(V(a), (std::vector<int>{0, 1, 4, 9, 10}));
  CIndexList r{2, 2, 3};  // a list with a repeat collapses in a union
  r += CIndexList{};
  EXPECT_EQ(V(r), (std::vector<int>{2, 3}));
}

// Long random sequences against std::set, through growth beyond the inline room, copies
// and moves (the face list of a vertex of high valence, e.g. a cone apex).
TEST(IndexList, RandomOperationsMatchReferenceSet) {
  std::mt19937 rng(7);
  for (int round = 0; round < 50; ++round) {
    CIndexList l;
    std::set<int> ref;
    // The range grows from 5 to 201, so early rounds hit repeats often and later rounds build
    // longer lists.
    const int range = 5 + round * 4;
    for (int step = 0; step < 400; ++step) {
      const int v = static_cast<int>(rng() % range);
      // Half the steps insert, a quarter remove, and a quarter round-trip the list through a copy
      // and a move.
      switch (rng() % 4) {
        case 0:
        case 1:
          l.insert(v);
          ref.insert(v);
          break;
        case 2:
          l.RemoveIndex(v);
          ref.erase(v);
          break;
        case 3: {
          CIndexList copy = l;  // copy, then move back
          CIndexList moved = std::move(copy);
          // This exercises the copy constructor, the move constructor and copy assignment in turn.
          l = moved;
          break;
        }
      }
      ASSERT_EQ(V(l), std::vector<int>(ref.begin(), ref.end())) << "round " << round;
      ASSERT_EQ(l.Contains(v), ref.count(v) == 1);
    }
  }
}

TEST(IndexList, ItemsSurviveVectorReallocation) {
  std::vector<CIndexList> lists;
  for (int i = 0; i < 1000; ++i) {
    lists.emplace_back();
    // Lists get from 0 to 19 items, and growth of the vector moves the lists built earlier. Their
    // contents are checked once every list is built.
    for (int k = 0; k < i % 20; ++k) lists.back().insert(k * 3);
  }
  for (int i = 0; i < 1000; ++i) {
    ASSERT_EQ(lists[i].size(), i % 20);
    for (int k = 0; k < i % 20; ++k) ASSERT_EQ(lists[i][k], k * 3);
  }
  // After release the list must be empty and must still accept inserts.
  lists[25].items.release();
  EXPECT_TRUE(lists[25].empty());
  lists[25].insert(1);
  EXPECT_EQ(V(lists[25]), std::vector<int>{1});
}
