/*
 * Tests SortedList through Item nodes, each carrying a key to order by, a tag that identifies it
 * or records its insertion order, and an optional counter that goes up when the node is destroyed,
 * so a test can see when the list deletes its nodes. byKey supplies the order, keys and tags
 * flatten a forward walk for comparison, and expectConsistent checks the backward links against
 * the forward ones. The tests cover ordered insertion, placement of equal keys, sorting with and
 * without an order, insertion before a node, removal, indexing, destruction and Find with a
 * cursor.
 */
#include "wlib/sortedlist.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

struct Item : ListNode {
  // With deaths left null the destructor counts nothing, which suits tests that do not check
  // ownership.
  Item(int k, int t = 0, int* deaths = nullptr) : key(k), tag(t), deaths(deaths) {}
  ~Item() override {
    if (deaths) ++*deaths;
  }
  int key;
  int tag;
  int* deaths;
};

// Returns negative, zero or positive by subtracting keys, which stays in range for the small keys
// these tests use.
int byKey(const ListNode* a, const ListNode* b) {
  return static_cast<const Item*>(a)->key - static_cast<const Item*>(b)->key;
}

std::vector<int> keys(const SortedList& list) {
  std::vector<int> out;
  for (ListNode* n = list.GetHead(); n; n = n->GetNext()) out.push_back(static_cast<Item*>(n)->key);
  return out;
}

std::vector<int> tags(const SortedList& list) {
  std::vector<int> out;
  for (ListNode* n = list.GetHead(); n; n = n->GetNext()) out.push_back(static_cast<Item*>(n)->tag);
  return out;
}

// Walking back from the tail must mirror walking forward from the head.
void expectConsistent(const SortedList& list) {
  std::vector<ListNode*> forward, backward;
  for (ListNode* n = list.GetHead(); n; n = n->GetNext()) forward.push_back(n);
  // Inserting at the front puts the backward walk in head-to-tail order, so a wrong previous
  // pointer or a wrong tail shows up as a differing pointer sequence.
  for (ListNode* n = list.GetTail(); n; n = n->GetPrevious()) backward.insert(backward.begin(), n);
  EXPECT_EQ(forward, backward);
}

TEST(SortedList, InsertSortedOrders) {
  struct Case { std::vector<int> in; std::vector<int> out; };
  const Case cases[] = {
      {{3, 1, 2}, {1, 2, 3}},
      {{5, 4, 3, 2, 1}, {1, 2, 3, 4, 5}},
      {{1, 9, 5, 3, 7, 2, 8, 4, 6}, {1, 2, 3, 4, 5, 6, 7, 8, 9}},
      {{2, 2, 1, 3, 2}, {1, 2, 2, 2, 3}},
  };
  for (const Case& k : cases) {
    SortedList list(byKey);
    // Nodes are never deleted here: the list owns them, as CountGetAtAndDestructionReleaseNodes
    // shows by counting deaths when a list goes out of scope.
    for (int v : k.in) list.InsertSorted(new Item(v));
    EXPECT_EQ(keys(list), k.out);
    expectConsistent(list);
  }
}

TEST(SortedList, PlacementOfEqualNodes) {
  SortedList list(byKey);
  list.InsertSorted(new Item(1, 1));
  list.InsertSorted(new Item(5, 2));
  list.InsertSorted(new Item(5, 3));  // equal to the tail: after it
  list.InsertSorted(new Item(1, 4));  // equal to the head, tail greater: before it
  // Head 1/1 was met by an equal key while the tail 5/3 is greater, so tag 4 goes first, and 5/3
  // equals the tail 5/2 and goes after it.
  EXPECT_EQ(tags(list), (std::vector<int>{4, 1, 2, 3}));

  // A run of equal keys in the middle: the new node lands directly after the
  // equal node that the bisection meets, which is the lower middle here.
  SortedList run(byKey);
  run.InsertSorted(new Item(0, 0));
  // Each new 5 equals the current tail 5 and is appended after it, so tags 1 to 5 stay in
  // insertion order.
  for (int t = 1; t <= 5; ++t) run.InsertSorted(new Item(5, t));
  run.InsertSorted(new Item(9, 9));
  run.InsertSorted(new Item(5, 77));
  // Tag 77 follows tag 3 and comes before the older tags 4 and 5, so InsertSorted does not keep
  // equal keys in insertion order.
  EXPECT_EQ(tags(run), (std::vector<int>{0, 1, 2, 3, 77, 4, 5, 9}));
  expectConsistent(run);
}

TEST(SortedList, WithoutOrderKeepsInsertionOrder) {
  // With no order, InsertSorted keeps insertion order and Sort leaves the list unchanged, as the
  // next check expects.
  SortedList list;
  for (int v : {3, 1, 2}) list.InsertSorted(new Item(v));
  list.Sort();
  EXPECT_EQ(keys(list), (std::vector<int>{3, 1, 2}));
  list.SetOrder(byKey);
  list.Sort();
  EXPECT_EQ(keys(list), (std::vector<int>{1, 2, 3}));
}

// A list the size of a search that matched most of a large index: shuffled
// keys with many equal ones. Sorting orders it, keeps equal nodes in their
// list order and leaves both directions linked. Inserting each node again
// walked the list for it and took minutes at this size.
TEST(SortedList, SortsALargeShuffledListKeepingEqualNodesInOrder) {
  constexpr int kCount = 300000;
  // Built without an order, so the list first holds the nodes in insertion order with tags
  // ascending from 0.
  SortedList list;
  std::uint32_t seed = 12345;
  for (int i = 0; i < kCount; ++i) {
    // A linear congruential step in uint32_t that wraps modulo 2^32; after dropping the low 8
    // bits, % 1000 gives keys 0 to 999, about 300 nodes per key.
    seed = seed * 1664525u + 1013904223u;
    list.InsertSorted(new Item(static_cast<int>(seed >> 8) % 1000, i));
  }
  list.SetOrder(byKey);
  list.Sort();
  int count = 0;
  const Item* previous = nullptr;
  for (ListNode* n = list.GetHead(); n; n = n->GetNext(), ++count) {
    const auto* item = static_cast<const Item*>(n);
    if (previous) {
      ASSERT_LE(previous->key, item->key) << "at " << count;
      // Equal keys must keep ascending tags, which means Sort kept their list order.
      if (previous->key == item->key) {
        ASSERT_LT(previous->tag, item->tag) << "at " << count;
      }
    }
    // Each node's back link must name the node just before it, proving both directions were
    // relinked.
    ASSERT_EQ(n->GetPrevious(), previous);
    previous = item;
  }
  EXPECT_EQ(count, kCount);
  EXPECT_EQ(list.GetTail(), previous);
}

TEST(SortedList, InsertBefore) {
  SortedList list;
  // Insert with nullptr as the position appends and returns the inserted node; with a node, it
  // puts the new one before that node.
  Item* b = static_cast<Item*>(list.Insert(nullptr, new Item(2)));
  list.Insert(b, new Item(1));
  list.Insert(nullptr, new Item(3));
  EXPECT_EQ(keys(list), (std::vector<int>{1, 2, 3}));
  expectConsistent(list);
}

TEST(SortedList, RemoveKeepsEndsRightAndReturnsFollower) {
  int deaths = 0;
  SortedList list(byKey);
  for (int v : {1, 2, 3, 4}) list.InsertSorted(new Item(v, 0, &deaths));
  ListNode* head = list.GetHead();
  // Remove returns the node that followed the removed one; true also deletes the removed node.
  EXPECT_EQ(static_cast<Item*>(list.Remove(head, true))->key, 2);
  // Removing the tail returns nullptr, since nothing follows it.
  EXPECT_EQ(list.Remove(list.GetTail(), true), nullptr);
  EXPECT_EQ(keys(list), (std::vector<int>{2, 3}));
  expectConsistent(list);
  ListNode* kept = list.GetHead();
  // false only unlinks the node, so deaths stays at 2 and the caller must delete it.
  list.Remove(kept, false);
  EXPECT_EQ(deaths, 2);
  delete kept;
  list.Remove(list.GetHead(), true);
  EXPECT_EQ(list.GetHead(), nullptr);
  EXPECT_EQ(list.GetTail(), nullptr);
  EXPECT_EQ(deaths, 4);
  // A null node is accepted and gives nullptr.
  EXPECT_EQ(list.Remove(nullptr, true), nullptr);
}

TEST(SortedList, RemovingANodeOfAnotherListChangesNothing) {
  SortedList a(byKey), b(byKey);
  a.InsertSorted(new Item(1));
  ListNode* foreign = b.InsertSorted(new Item(2));
  b.InsertSorted(new Item(3));
  // A node of another list is returned unchanged and neither list is altered or deleted from.
  EXPECT_EQ(a.Remove(foreign, true), foreign);
  EXPECT_EQ(keys(a), (std::vector<int>{1}));
  EXPECT_EQ(keys(b), (std::vector<int>{2, 3}));
}

TEST(SortedList, CountGetAtAndDestructionReleaseNodes) {
  int deaths = 0;
  {
    SortedList list(byKey);
    for (int v : {1, 2, 3}) list.InsertSorted(new Item(v, 0, &deaths));
    EXPECT_EQ(list.GetCount(), 3);
    // A negative index yields the head, and an index equal to the count yields nullptr.
    EXPECT_EQ(list.GetAt(-1), list.GetHead());
    EXPECT_EQ(list.GetAt(0), list.GetHead());
    EXPECT_EQ(static_cast<Item*>(list.GetAt(2))->key, 3);
    EXPECT_EQ(list.GetAt(3), nullptr);
  }
  // Destroying the list deleted all three nodes.
  EXPECT_EQ(deaths, 3);
}

// A list that sets its cursor, as derived lists do.
struct CursorList : SortedList {
  using SortedList::SortedList;
  // cursor_ is a member SortedList leaves reachable to derived lists.
  void setCursor(ListNode* n) { cursor_ = n; }
  ListNode* cursor() const { return cursor_; }
};

// Find treats 0 as a match and any other value as a miss.
int keyIs(const ListNode* node, const void* data) {
  return static_cast<const Item*>(node)->key == *static_cast<const int*>(data) ? 0 : 1;
}

TEST(SortedList, FindTriesTheCursorAndRemovalClearsIt) {
  CursorList list(byKey);
  list.InsertSorted(new Item(1, 1));
  ListNode* second = list.InsertSorted(new Item(1, 2));
  list.setCursor(second);
  const int one = 1;
  // Both nodes have key 1, so getting the second back shows Find tries the cursor before walking
  // from the head.
  EXPECT_EQ(list.Find(keyIs, &one), second);
  list.Remove(second, true);
  EXPECT_EQ(list.cursor(), nullptr);
  // With the cursor cleared, Find walks from the head and meets the first node, tag 1.
  EXPECT_EQ(static_cast<Item*>(list.Find(keyIs, &one))->tag, 1);
  const int missing = 7;
  EXPECT_EQ(list.Find(keyIs, &missing), nullptr);
}

}  // namespace
