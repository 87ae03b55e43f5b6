// SortedList: the intrusive doubly linked list that holds nearly every
// collection of the program. Elements derive from ListNode, so a record is in
// at most one list. With an order function InsertSorted keeps the list in
// order; without one the list keeps insertion order. The list owns its
// nodes: removal with deletion and clearing destroy them.
#pragma once

// Negative when a comes before b, 0 when equal, positive when a comes after
// b. The list calls it with a node already in the list as a and the node
// being inserted as b.
class ListNode;
using ListCompareFn = int (*)(const ListNode* a, const ListNode* b);
// 0 for the node that is wanted.
using ListMatchFn = int (*)(const ListNode* node, const void* data);

class ListNode {
 public:
  ListNode() = default;
  ListNode(const ListNode&) = delete;
  ListNode& operator=(const ListNode&) = delete;
  virtual ~ListNode() = default;

  ListNode* GetNext() const { return next_; }
  ListNode* GetPrevious() const { return previous_; }

 private:
  friend class SortedList;
  ListNode* previous_ = nullptr;
  ListNode* next_ = nullptr;
};

class SortedList {
 public:
  explicit SortedList(ListCompareFn order = nullptr) : order_(order) {}
  SortedList(const SortedList&) = delete;
  SortedList& operator=(const SortedList&) = delete;
  virtual ~SortedList();

  // Clearing and sorting may be refined by derived lists (the work queue).
  virtual void RemoveAll();
  virtual void Sort();

  ListNode* InsertSorted(ListNode* node);
  // Inserts before `before`, or at the end when it is null.
  ListNode* Insert(ListNode* before, ListNode* node);
  // Unlinks the node (destroying it when asked) and returns its follower. A
  // node of another list is left alone and returned itself.
  ListNode* Remove(ListNode* node, bool destroy);

  int GetCount() const;
  // The node at a 0-based position; an index of 0 or below gives the head,
  // one past the end gives null.
  ListNode* GetAt(int index) const;
  // The first node `match` accepts, trying the cursor first.
  ListNode* Find(ListMatchFn match, const void* data) const;

  ListNode* GetHead() const { return head_; }
  ListNode* GetTail() const { return tail_; }
  bool IsEmpty() const { return head_ == nullptr; }

  ListCompareFn GetOrder() const { return order_; }
  void SetOrder(ListCompareFn order) { order_ = order; }

 protected:
  ListNode* cursor_ = nullptr;

 private:
  void linkAfter(ListNode* where, ListNode* node);

  ListCompareFn order_ = nullptr;
  ListNode* head_ = nullptr;
  ListNode* tail_ = nullptr;
};
