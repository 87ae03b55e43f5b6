/*
 * Implements the intrusive list, keeping its head, tail and cursor pointers in step through every
 * operation. Insert and linkAfter splice nodes in, and InsertSorted uses the order function to
 * pick the splice point. Remove unlinks a node after checking that it belongs to this list, and
 * Sort relinks all nodes at once. In this file the cursor is only read by Find and only ever
 * cleared. Counting, indexing and the membership check walk the chain, so their cost grows with
 * the list length.
 */
#include "wlib/sortedlist.h"

#include <algorithm>
#include <vector>

// The qualified call runs the base clearing. During the base destructor a derived override could
// not run anyway, since that part of the object is already gone.
SortedList::~SortedList() { SortedList::RemoveAll(); }

void SortedList::RemoveAll() {
  // The chain is detached first and then freed node by node; each next pointer is read before its
  // node is deleted.
  ListNode* node = head_;
  head_ = tail_ = cursor_ = nullptr;
  while (node) {
    ListNode* next = node->next_;
    delete node;
    node = next;
  }
}

ListNode* SortedList::Insert(ListNode* before, ListNode* node) {
  // On an empty list `before` is ignored and the node becomes both head and tail.
  if (head_ == nullptr) {
    node->previous_ = node->next_ = nullptr;
    head_ = tail_ = node;
    return node;
  }
  if (before == nullptr) {
    linkAfter(tail_, node);
    return node;
  }
  // `before` must be in this list. When its previous pointer is null it was the head, so the new
  // node takes over as head.
  node->previous_ = before->previous_;
  node->next_ = before;
  if (before->previous_) before->previous_->next_ = node;
  else head_ = node;
  before->previous_ = node;
  return node;
}

void SortedList::linkAfter(ListNode* where, ListNode* node) {
  // `where` must be a listed node. When it was the tail, the new node becomes the tail.
  node->previous_ = where;
  node->next_ = where->next_;
  if (where->next_) where->next_->previous_ = node;
  else tail_ = node;
  where->next_ = node;
}

ListNode* SortedList::InsertSorted(ListNode* node) {
  // Without an order function, or on an empty list, the node is simply appended.
  if (head_ == nullptr || order_ == nullptr) return Insert(nullptr, node);
  // Fast paths: a node not ordered before the tail goes last (after an equal tail), and one not
  // ordered after the head goes first (before an equal head).
  if (order_(tail_, node) <= 0) {
    linkAfter(tail_, node);
    return node;
  }
  if (order_(head_, node) >= 0) return Insert(head_, node);

  // Bisect between head (before the node) and tail (after it). The middle is
  // found by walking inward from both bounds; they meet at the lower middle.
  ListNode* low = head_;
  // Invariant: low compares below the node and high above it, so the insertion point lies after
  // low and at or before high.
  ListNode* high = tail_;
  while (low != high) {
    ListNode* lower = low;
    ListNode* upper = high;
    // Each round moves upper back one step, and moves lower forward one step unless the two are
    // adjacent. For A B C D E, starting from A and E, they meet at C; for adjacent A and B they
    // meet at A.
    while (lower != upper) {
      if (lower->next_ != upper) lower = lower->next_;
      upper = upper->previous_;
    }
    ListNode* middle = lower;
    const int c = order_(middle, node);
    // Keys 10 20 30 40 50, inserting 35: middle 30 is below, so low becomes 30. Middle 40 is
    // above, so high becomes 40. Now the two are adjacent, the middle is low itself, and the node
    // is linked after 30. A middle equal to the node ends the search at once.
    if (c > 0 && middle != high) high = middle;
    else if (c < 0 && middle != low) low = middle;
    else low = high = middle;
  }
  // Bisection saves comparisons only; each round still walks the nodes between low and high.
  linkAfter(low, node);
  return node;
}

ListNode* SortedList::Remove(ListNode* node, bool destroy) {
  if (node == nullptr) return nullptr;
  // Membership test: every removal walks back to the first node of the node's chain.
  const ListNode* first = node;
  while (first->previous_) first = first->previous_;
  // A node whose chain does not start at this head is returned untouched; nothing is unlinked or
  // deleted.
  if (first != head_) return node;

  ListNode* follower = node->next_;
  if (node->previous_) node->previous_->next_ = node->next_;
  else head_ = node->next_;
  if (node->next_) node->next_->previous_ = node->previous_;
  else tail_ = node->previous_;
  // Clearing the cursor keeps Find from reading a removed or deleted node.
  if (cursor_ == node) cursor_ = nullptr;
  // With both links reset, the node can be inserted again, and a second Remove of it returns it
  // unchanged.
  node->previous_ = node->next_ = nullptr;
  if (destroy) delete node;
  // Returning the follower lets a caller remove while iterating, for example node =
  // list.Remove(node, true).
  return follower;
}

void SortedList::Sort() {
  if (head_ == nullptr || order_ == nullptr) return;
  // Into an array, sorted there and linked again in the new order: n log n
  // comparisons, where inserting each node again would walk the list for it.
  // Equal nodes keep their order. The cursor stays: its node stays listed.
  std::vector<ListNode*> nodes;
  for (ListNode* node = head_; node; node = node->next_) nodes.push_back(node);
  // The lambda captures a copy of the function pointer. stable_sort needs a strict "less than",
  // which is built from the three-way result.
  const ListCompareFn order = order_;
  std::stable_sort(nodes.begin(), nodes.end(),
                   [order](const ListNode* a, const ListNode* b) { return order(a, b) < 0; });
  ListNode* previous = nullptr;
  // Relinks the nodes in array order, setting both pointers of each. front() and back() always
  // have an element, since an empty list returned early.
  for (ListNode* node : nodes) {
    node->previous_ = previous;
    node->next_ = nullptr;
    if (previous) previous->next_ = node;
    previous = node;
  }
  head_ = nodes.front();
  tail_ = nodes.back();
}

int SortedList::GetCount() const {
  int count = 0;
  // Walks the whole list; no count is stored.
  for (const ListNode* node = head_; node; node = node->next_) ++count;
  return count;
}

ListNode* SortedList::GetAt(int index) const {
  ListNode* node = head_;
  for (int i = 0; i < index && node; ++i) node = node->next_;
  return node;
}

ListNode* SortedList::Find(ListMatchFn match, const void* data) const {
  // A cursor match wins even when an earlier node also matches, so the result need not be the
  // first match in list order.
  if (cursor_ && match(cursor_, data) == 0) return cursor_;
  for (ListNode* node = head_; node; node = node->next_)
    if (match(node, data) == 0) return node;
  return nullptr;
}
