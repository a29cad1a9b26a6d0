/*
 * Exercises the linked list base classes with a minimal element and a minimal list: elements link
 * and cut chains, and a list owns a chain and keeps a count beside it. Numbered nodes make the
 * order readable, and each walk by Ids also checks the back links and the mirrored next link, so a
 * half-made link fails even where just the order is compared. The later tests put TYRRectList and
 * its elements through cloning, scaling and inclusion, and the last one deletes plain objects on a
 * thread that had no set-up.
 */
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "../../core/tests/thread_fixture.h"
#include "velko/core/TYRException.h"
#include "velko/geometry/TYRRectList.h"

namespace {
// A list element that mirrors its next link, as the candidate records do.
struct Node : IListElm {
  explicit Node(int id) : id(id) {}
  // Just the id is copied, so the clone starts outside any chain.
  IListElm* CloneElm() const override { return new Node(id); }
  // Keeps the link as it was reported here; Ids compares it with GetNext() and so catches a relink
  // that was not reported.
  void SetNext(void* next) override { mirror = static_cast<IListElm*>(next); }
  int id;
  IListElm* mirror = nullptr;
};

// A plain list over Node elements.
struct NodeList : ITYRList {
  NodeList() = default;
  explicit NodeList(IListElm* e) : ITYRList(e) {}
  ITYRList* Create(IListElm* e) const override { return new NodeList(e); }
  ITYRList* Create(const ITYRList*) const override { return new NodeList(); }
};

// The ids of a chain from e on, checking the back links and the mirror.
std::vector<int> Ids(const IListElm* e) {
  std::vector<int> ids;
  // The walk may start in the middle of a chain, so the first back link is taken as it is.
  const IListElm* prev = e != nullptr ? e->GetPrev() : nullptr;
  for (; e != nullptr; prev = e, e = e->GetNext()) {
    EXPECT_EQ(e->GetPrev(), prev);
    EXPECT_EQ(static_cast<const Node*>(e)->mirror, e->GetNext());
    ids.push_back(static_cast<const Node*>(e)->id);
  }
  return ids;
}
std::vector<int> Ids(const ITYRList& list) { return Ids(list.GetFirstElm()); }

// A chain of n nodes numbered from first; returns its head.
Node* MakeChain(int first, int n) {
  Node* head = new Node(first);
  // Append puts the new node at the end of the chain, so head stays the head and the ids rise
  // along it.
  for (int i = 1; i < n; ++i) head->Append(new Node(first + i));
  return head;
}
using Ints = std::vector<int>;
}  // namespace

TEST(List, ElementWalksAndDeletingFromTheMiddle) {
  NodeList owner(MakeChain(1, 3));
  IListElm* a = owner.GetFirstElm();
  // A step count of 0 gives the element itself, and a count past the end gives null.
  EXPECT_EQ(a->GetNext(0), a);
  EXPECT_EQ(a->GetNext(5), nullptr);
  EXPECT_EQ(static_cast<Node*>(a->GetNext(2))->id, 3);
  EXPECT_EQ(a->GetNext(2)->GetPrev(2), a);
  EXPECT_EQ(a->GetNext()->GetHead(), a);
  EXPECT_EQ(a->GetTail(), a->GetNext(2));

  // The deleted element joins its neighbours, but the owner is not told. ValidateList recounts and
  // returns false when the stored count was wrong, so the second call returns true.
  delete a->GetNext();
  EXPECT_EQ(Ids(a), (Ints{1, 3}));
  EXPECT_EQ(owner.Length(), 3);  // the count drops behind...
  EXPECT_FALSE(owner.ValidateList());
  EXPECT_EQ(owner.Length(), 2);  // ...until it is validated
  EXPECT_TRUE(owner.ValidateList());
}

TEST(List, AddNextAndAddPrevCutWithoutRejoining) {
  Node* x = MakeChain(1, 3);  // 1 2 3
  Node* y = MakeChain(10, 3);  // 10 11 12
  IListElm* two = x->GetNext();
  IListElm* eleven = y->GetNext();
  // Cuts x's chain behind 1 and y's in front of 11. Node 11 brings 12 along, while 2 3 and 10 are
  // left as chains of their own.
  x->AddNext(eleven);
  EXPECT_EQ(Ids(x), (Ints{1, 11, 12}));
  EXPECT_EQ(Ids(two), (Ints{2, 3}));
  EXPECT_EQ(two->GetPrev(), nullptr);
  EXPECT_EQ(Ids(y), (Ints{10}));

  two->GetNext()->AddPrev(y);  // 3 leaves 2; 10 goes in front of 3
  EXPECT_EQ(Ids(y), (Ints{10, 3}));
  EXPECT_EQ(Ids(two), (Ints{2}));

  // RemoveNext takes out 11 alone and joins 1 to 12, where AddNext left the cut parts separate.
  EXPECT_EQ(x->RemoveNext(), eleven);
  EXPECT_EQ(Ids(x), (Ints{1, 12}));
  EXPECT_EQ(Ids(eleven), (Ints{11}));
  IListElm* twelve = x->GetNext();
  EXPECT_EQ(twelve->RemoveMe(), nullptr);
  EXPECT_EQ(twelve->GetPrev(), nullptr);
  EXPECT_EQ(x->GetNext(), nullptr);
  // Node 12 is in no chain now, so nothing else would free it.
  delete twelve;
  // The static Append accepts a null chain and then returns the second one; otherwise it returns
  // the first argument.
  EXPECT_EQ(IListElm::Append(nullptr, two), two);
  EXPECT_EQ(IListElm::Append(x, eleven), x);
  EXPECT_EQ(Ids(x), (Ints{1, 11}));
  // What remains is 1 11, then 2, then 10 3. No list owns these chains, so each is freed from its
  // head.
  for (IListElm* chain : {static_cast<IListElm*>(x), two, static_cast<IListElm*>(y)}) ITYRList::DeleteList(chain);
}

TEST(List, AddingChainsAndListsKeepsTheCount) {
  NodeList list;
  list.AddTop(MakeChain(5, 2));
  EXPECT_EQ(Ids(list), (Ints{5, 6}));
  list.AddTop(MakeChain(1, 2));
  list.AddTail(MakeChain(9, 1)->GetTail());
  // Add puts the chain 3 4 behind the given element, here 2.
  list.Add(list.GetFirstElm()->GetNext(), MakeChain(3, 2));
  EXPECT_EQ(Ids(list), (Ints{1, 2, 3, 4, 5, 6, 9}));
  // The count grows by the length of each added chain: 2 + 2 + 1 + 2 = 7.
  EXPECT_EQ(list.Length(), 7);

  NodeList right(MakeChain(20, 3)), empty;
  // ConcatR appends the other list's chain and leaves that list empty, so the nodes keep a single
  // owner. ConcatL below does the same at the front.
  empty.ConcatR(&right);
  EXPECT_EQ(empty.Length(), 3);
  EXPECT_EQ(right.GetFirstElm(), nullptr);
  EXPECT_EQ(right.Length(), 0);
  NodeList left(MakeChain(0, 1));
  list.ConcatL(&left);
  list.ConcatR(&empty);
  EXPECT_EQ(Ids(list), (Ints{0, 1, 2, 3, 4, 5, 6, 9, 20, 21, 22}));
  // 7 of its own, 1 from left and the 3 that empty had taken from right.
  EXPECT_EQ(list.Length(), 11);
  EXPECT_TRUE(list.ValidateList());

  NodeList other(MakeChain(7, 2));
  // GetNext(6) is the node with id 6, and 7 8 go in behind it.
  list.Insert(list.GetFirstElm()->GetNext(6), &other);
  EXPECT_EQ(Ids(list), (Ints{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 20, 21, 22}));
  EXPECT_EQ(other.Length(), 0);
  EXPECT_TRUE(list.ValidateList());

  IListElm* head = list.GetFirstElm();
  EXPECT_EQ(list.Remove(head), head->GetNext());
  EXPECT_EQ(static_cast<Node*>(list.GetFirstElm())->id, 1);
  EXPECT_EQ(list.Length(), 12);
  EXPECT_EQ(list.GetFirstElm()->GetPrev(), nullptr);
  head->Null();
  // A removed element no longer belongs to the list, so the test frees it.
  delete head;
}

TEST(List, DivideListCases) {
  struct Case {
    int first, last;  // positions, -1 for null
    Ints kept, moved;
  };
  // The run from first to last, both included, moves to a new list and the rest is joined up:
  // taking 1 to 2 out of 0 1 2 3 leaves 0 3. A null last reaches to the tail, and two nulls move
  // the whole chain.
  const Case runs[] = {
      {1, 2, {0, 3}, {1, 2}},
      {0, 1, {2, 3}, {0, 1}},
      {2, -1, {0, 1}, {2, 3}},
      {-1, -1, {}, {0, 1, 2, 3}},
  };
  for (const Case& c : runs) {
    NodeList list(MakeChain(0, 4));
    IListElm* head = list.GetFirstElm();
    ITYRList* part = list.DivideList(c.first < 0 ? nullptr : head->GetNext(c.first),
                                     c.last < 0 ? nullptr : head->GetNext(c.last));
    EXPECT_EQ(Ids(list), c.kept);
    EXPECT_EQ(list.Length(), static_cast<int>(c.kept.size()));
    EXPECT_EQ(Ids(*part), c.moved);
    EXPECT_EQ(part->Length(), static_cast<int>(c.moved.size()));
    // The new list owns the moved nodes; the kept ones go with list at the end of the round.
    delete part;
  }
  // The form with one argument moves everything from that element on. The head, or null, leaves
  // the original empty.
  const struct {
    int at;
    Ints kept, moved;
  } cuts[] = {{1, {0}, {1, 2, 3}}, {0, {}, {0, 1, 2, 3}}, {-1, {}, {0, 1, 2, 3}}};
  for (const auto& c : cuts) {
    NodeList list(MakeChain(0, 4));
    ITYRList* part = list.DivideList(c.at < 0 ? nullptr : list.GetFirstElm()->GetNext(c.at));
    EXPECT_EQ(Ids(list), c.kept);
    EXPECT_EQ(list.Length(), static_cast<int>(c.kept.size()));
    EXPECT_EQ(Ids(*part), c.moved);
    EXPECT_EQ(part->Length(), static_cast<int>(c.moved.size()));
    delete part;
  }
}

TEST(List, CloneEmptyAndClear) {
  NodeList list(MakeChain(1, 3));
  ITYRList* copy = list.CloneList();
  EXPECT_EQ(Ids(*copy), (Ints{1, 2, 3}));
  EXPECT_NE(copy->GetFirstElm(), list.GetFirstElm());
  EXPECT_EQ(copy->Length(), 3);
  delete copy;
  EXPECT_EQ(ITYRList::CreateList(nullptr), nullptr);

  IListElm* head = list.GetFirstElm();
  // ClearList lets go of the chain without deleting it, which is why head can be added again
  // below.
  list.ClearList();
  EXPECT_EQ(list.Length(), 0);
  list.AddTail(head);
  list.EmptyList();
  EXPECT_EQ(list.GetFirstElm(), nullptr);
  EXPECT_EQ(list.Length(), 0);
}

TEST(List, AChainIsNeverAddedToItself) {
  // Each of these would close the chain into a ring (every later walk would
  // loop for ever); they leave it as it is.
  NodeList list(MakeChain(1, 3));
  IListElm* head = list.GetFirstElm();
  IListElm* second = head->GetNext();
  // The result is the tail of the chain, even when nothing was added.
  EXPECT_EQ(second->Append(head), head->GetTail());
  EXPECT_EQ(head->Append(second), head->GetTail());
  list.AddTail(second);
  list.AddTop(head->GetTail());
  list.Add(second, head);
  // Two lists now hold the same three nodes. One must be emptied before both destructors run, or
  // the nodes would be deleted twice.
  NodeList shared(list);  // a field copy shares the chain
  list.ConcatR(&shared);
  list.ConcatL(&shared);
  list.Insert(head, &shared);
  EXPECT_EQ(Ids(list), (Ints{1, 2, 3}));
  EXPECT_EQ(list.Length(), 3);
  EXPECT_TRUE(list.ValidateList());
  EXPECT_EQ(shared.GetFirstElm(), nullptr);  // Insert still empties the other list
}

namespace {
using TYR::ITYRRect;
TYRLinkRect* LinkRect(int l, int t, int r, int b) { return new TYRLinkRect(TYRRect(l, t, r, b)); }
}  // namespace

using RectList = SetUpThread;

TEST_F(RectList, CopyDividesOutwards) {
  TYRRectList list(LinkRect(3, 3, 8, 9));
  list.AddTail(LinkRect(0, 0, 4, 4));
  TYRRectList* copy = list.Copy(2);
  ASSERT_EQ(copy->Length(), 2);
  const TYRLinkRect* r = copy->GetFirst();
  EXPECT_TRUE(*r == ITYRRect(1, 1, 4, 5));
  EXPECT_TRUE(*r->GetNextRect() == ITYRRect(0, 0, 2, 2));
  EXPECT_TRUE(*list.GetFirst() == ITYRRect(3, 3, 8, 9));  // the original stays
  EXPECT_EQ(copy->GetFirst()->GetMemory(), list.GetFirst()->GetMemory());
  delete copy;
  EXPECT_THROW(list.Copy(0), TYRException);

  // Doubling makes the edges even, so the halving is exact and its rounding does not show.
  list *= 2;
  EXPECT_TRUE(*list.GetFirst() == ITYRRect(6, 6, 16, 18));
  list /= 2;
  EXPECT_TRUE(*list.GetFirst() == ITYRRect(3, 3, 8, 9));
}

TEST_F(RectList, InclusionAndOverlapTests) {
  TYRRectList empty;
  const ITYRRect r(12, 12, 14, 14);
  EXPECT_FALSE(empty.IsInclude(r));
  EXPECT_FALSE(empty.IsOverlap(r));
  // With no element to decide, the pair test answers true, while the other tests of an empty list
  // answer false.
  EXPECT_TRUE(empty.IsIncludeE(r, r));
  EXPECT_FALSE(empty.IsIncludeE(r));

  TYRRectList one(LinkRect(10, 10, 20, 20));
  EXPECT_TRUE(one.IsIncludeE(r));
  one.AddTail(LinkRect(0, 0, 30, 30));  // nested: an even count
  EXPECT_FALSE(one.IsIncludeE(r));
  one.AddTail(LinkRect(11, 11, 15, 15));
  EXPECT_TRUE(one.IsIncludeE(r));
  EXPECT_TRUE(one.IsInclude(r));
  EXPECT_TRUE(one.IsOverlap(ITYRRect(29, 29, 40, 40)));
  EXPECT_FALSE(one.IsOverlap(ITYRRect(30, 0, 40, 40)));
  // r has an area of 100, of which 5 x 5 = 25 lie in the 0..30 rectangle. That is 250 per mille:
  // more than 200, but not more than 250.
  EXPECT_TRUE(one.IsInclude(ITYRRect(25, 25, 35, 35), 200));
  EXPECT_FALSE(one.IsInclude(ITYRRect(25, 25, 35, 35), 250));

  // R1 includes a and b, R2 only a: the first one met decides.
  const ITYRRect a(1, 1, 2, 2), b(8, 8, 9, 9);
  TYRRectList r1First(LinkRect(0, 0, 10, 10));
  r1First.AddTail(LinkRect(0, 0, 3, 3));
  EXPECT_TRUE(r1First.IsIncludeE(a, b));
  TYRRectList r2First(LinkRect(0, 0, 3, 3));
  r2First.AddTail(LinkRect(0, 0, 10, 10));
  EXPECT_FALSE(r2First.IsIncludeE(a, b));
}

TEST_F(RectList, LinkRectsCloneUnlinkedAndKeepTheirDirection) {
  TYRLinkRectHV v(1, 2, 3, 4, false);
  TYRLinkRectHV* other = new TYRLinkRectHV(5, 6, 7, 8, true);
  v.PutNext(other);
  TYRLinkRectHV copy(v);
  // The copy takes the edges and the direction but not the link; otherwise two elements would
  // claim the same successor.
  EXPECT_EQ(copy.GetNext(), nullptr);
  EXPECT_FALSE(copy.IsHorizontal());
  EXPECT_TRUE(copy == ITYRRect(1, 2, 3, 4));
  // Deleting an element clears the link its predecessor holds, so v is not left pointing at freed
  // memory.
  delete other;
  EXPECT_EQ(v.GetNext(), nullptr);
}

TEST(PlainClasses, DeletedOnAThreadWithoutAManager) {
  // A plain rectangle and a plain list made and deleted on a thread that
  // was never set up: nothing crashes and nothing leaks.
  std::thread t([] {
    auto* r = new ITYRRectBase(1, 2, 3, 4);
    delete r;
    auto* list = new NodeList(MakeChain(0, 3));
    delete list;
  });
  // An exception that left the thread would end the program, so getting past the join is the
  // check.
  t.join();
  SUCCEED();
}
