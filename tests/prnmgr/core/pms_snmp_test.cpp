/*
 * Exercises the SNMP data objects from the inside out: bindings, lists of bindings, PDUs, packets,
 * targets and the generic owning list. Ownership is the common thread: a setter that succeeds
 * takes over the OID, value or PDU it is given, a refused one leaves it with the caller, and the
 * take and detach calls hand it back. Plain getters only lend, and objects from the factories end
 * with release(). A target's address is the exception, since the target clones it and the caller
 * keeps its own. Counters in two helper classes make these rules visible.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "prnmgr/core/pms_list.h"
#include "prnmgr/core/pms_snmp.h"
#include "prnmgr_test_util.h"

namespace {

using prnmgr_test::Oid;

// A stand-in for the network layer's address: text, protocol and port.
class FakeAddress : public IPmcNetworkAddress {
 public:
  // The counter goes up for each object built with it, clones included, and down again in the
  // destructor. It is optional and only borrowed, so it has to outlive the addresses.
  explicit FakeAddress(std::string text, int* live = nullptr) : text_(std::move(text)), live_(live) {
    if (live_) ++*live_;
  }
  ~FakeAddress() override {
    if (live_) --*live_;
  }
  // Deletes the object, so it may be called only on one made with new. The tests also put
  // addresses on the stack and never release those.
  void release() override { delete this; }
  int set_address_text(const char* t) override {
    text_ = t;
    return 0;
  }
  int set(const char* t, std::int32_t, std::uint16_t) override {
    text_ = t;
    return 0;
  }
  IPmsString* get_address_string() override { return nullptr; }
  int get(IPmsString**, std::int32_t*, std::uint16_t*) override { return -5; }
  int set_protocol(std::int32_t) override { return 0; }
  int set_port(std::uint16_t) override { return 0; }
  std::int32_t get_protocol() override { return 1; }
  std::uint16_t get_port() override { return 161; }
  bool equals(IPmcNetworkAddress* other) override { return other != nullptr && text_ == other->get_address_text(); }
  // A clone shares the counter but starts with fail_clone off. On the forced failure nothing is
  // written to *out.
  int clone(IPmcNetworkAddress** out) override {
    if (fail_clone) return -3;
    *out = new FakeAddress(text_, live_);
    return 0;
  }
  bool is_valid() override { return true; }
  int canonicalize() override { return 0; }
  const char* get_address_text() override { return text_.c_str(); }

  bool fail_clone = false;

 private:
  std::string text_;
  int* live_;
};

// The binding takes over the OID and the value, and the caller owns the binding until it passes it
// on, for example to a list's prepend.
IPmsVarBind* Bind(const char* oid, IPmsValue* value) {
  IPmsVarBind* b = core_create_varbind(nullptr);
  b->set(Oid(oid), value);
  return b;
}

TEST(PmsVarBind, SetDetachAndClone) {
  IPmsVarBind* b = core_create_varbind(nullptr);
  EXPECT_EQ(b->oid(), nullptr);
  EXPECT_EQ(b->set(Oid("1.3.6"), nullptr), 0);
  // A null value is not kept as a null pointer: the binding holds a value of type PMS_TAG_NULL
  // instead.
  ASSERT_NE(b->value(), nullptr);
  EXPECT_EQ(b->value()->type(), PMS_TAG_NULL);
  b->set_status(0);
  IPmsVarBind* c = b->clone(nullptr);
  EXPECT_TRUE(c->equals(b));
  // Status counts in the comparison. It is set back to 0 below so that the changed value alone
  // explains the next inequality.
  c->set_status(100);
  EXPECT_FALSE(c->equals(b));
  c->set_status(0);
  c->set_value(core_create_value_from_int32(1, 2, nullptr));
  EXPECT_FALSE(c->equals(b));
  // Null receivers mean that nobody wants the parts; the binding is empty afterwards all the same.
  b->detach(nullptr, nullptr);
  EXPECT_EQ(b->oid(), nullptr);
  EXPECT_EQ(b->value(), nullptr);
  IPmsOid* o = nullptr;
  IPmsValue* v = nullptr;
  // The OID and the value now belong to the test, which has to release them apart from the emptied
  // binding.
  c->detach(&o, &v);
  EXPECT_STREQ(o->text(), "1.3.6");
  EXPECT_EQ(v->get_int32(nullptr), 1);
  o->release();
  v->release();
  b->release();
  c->release();
}

TEST(PmsVarBindList, Operations) {
  IPmsVarBindList* list = core_create_varbind_list(nullptr);
  // Builds 1.3.0 to 1.3.3, so the last arc equals the index as long as nothing stands in front.
  for (int i = 0; i < 4; ++i) list->append_new(Oid(("1.3." + std::to_string(i)).c_str()), nullptr);
  EXPECT_EQ(list->append_new(nullptr, nullptr), -2);
  EXPECT_EQ(list->append(nullptr), -2);
  list->prepend(Bind("1.2", nullptr));
  ASSERT_EQ(list->size(), 5u);
  EXPECT_STREQ(list->at(0)->oid()->text(), "1.2");
  EXPECT_EQ(list->at(5), nullptr);
  // Removes the 1.2 put in front above. Four bindings are left, so index 4 is out of range in the
  // next call.
  EXPECT_EQ(list->remove(0, nullptr), 0);
  EXPECT_EQ(list->remove(4, nullptr), -2);

  // The position counts from 1: status 2 at position 3 lands on at(2), and the other bindings get
  // 100.
  list->mark_error(2, 3);
  int expected[] = {100, 100, 2, 100};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(list->at(i)->status(), expected[i]);
  // Position 0 names no binding, so even the earlier 2 is replaced by 100.
  list->mark_error(2, 0);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(list->at(i)->status(), 100);
  list->mark_all(0);

  int status = 0;
  // The last index is 3, so a start of 4 is refused with null and status -2.
  EXPECT_EQ(list->copy_range(4, 1, &status), nullptr);
  EXPECT_EQ(status, -2);
  IPmsVarBindList* middle = list->copy_range(1, 2, &status);
  ASSERT_NE(middle, nullptr);
  EXPECT_EQ(middle->size(), 2u);
  EXPECT_STREQ(middle->at(0)->oid()->text(), "1.3.1");
  IPmsVarBindList* copy = list->clone(&status);
  EXPECT_TRUE(copy->equals(list));
  EXPECT_FALSE(copy->equals(middle));

  // Asking for more than there is takes what there is: both bindings move to the new list and
  // middle stays behind, empty but usable.
  IPmsVarBindList* front = middle->take_front(10, &status);
  EXPECT_EQ(front->size(), 2u);
  EXPECT_EQ(middle->size(), 0u);
  // An empty list clones to an empty list, not to null, so null can be kept for failure.
  IPmsVarBindList* empty_clone = middle->clone(&status);
  ASSERT_NE(empty_clone, nullptr);
  EXPECT_TRUE(empty_clone->equals(middle));

  IPmsOid* o = nullptr;
  // Nonzero means that a binding was taken, and 0, as for the empty list below, that there was
  // none. The null receiver says the value is not wanted.
  EXPECT_NE(copy->take_first_parts(&o, nullptr), 0);
  EXPECT_STREQ(o->text(), "1.3.0");
  o->release();
  EXPECT_EQ(middle->take_first_parts(nullptr, nullptr), 0);
  IPmsVarBind* popped = copy->pop_front();
  EXPECT_STREQ(popped->oid()->text(), "1.3.1");
  popped->release();
  for (IPmsVarBindList* l : {list, middle, copy, front, empty_clone}) l->release();
}

TEST(PmsPdu, CreationResetAndBindings) {
  IPmsPdu* pdu = core_create_pdu(nullptr);
  // A new PDU has type -1 and no list of bindings at all, not an empty one. The list comes into
  // being with the first add_binding.
  EXPECT_EQ(pdu->type(), -1);
  EXPECT_EQ(pdu->bindings(), nullptr);
  EXPECT_EQ(pdu->error_status(), 0);
  EXPECT_EQ(pdu->take_first_varbind(), nullptr);
  IPmsOid* keep = nullptr;
  EXPECT_EQ(pdu->take_first_binding(&keep, nullptr), 0);
  EXPECT_EQ(pdu->add_binding(Oid("1.3.6.1"), nullptr), 0);
  ASSERT_NE(pdu->bindings(), nullptr);
  // Inserts at the front, so 1.2 is also the binding taken first below.
  pdu->insert_binding(Oid("1.2"), nullptr);
  EXPECT_STREQ(pdu->bindings()->at(0)->oid()->text(), "1.2");
  EXPECT_NE(pdu->take_first_binding(&keep, nullptr), 0);
  EXPECT_STREQ(keep->text(), "1.2");
  keep->release();
  pdu->reset();
  // reset does not restore the state of a new PDU exactly: error_status is -1 here but 0 after
  // creation.
  EXPECT_EQ(pdu->error_status(), -1);
  EXPECT_EQ(pdu->type(), -1);
  EXPECT_EQ(pdu->bindings(), nullptr);
  pdu->release();
}

TEST(PmsPdu, TimeStampAndEnterprise) {
  IPmsPdu* pdu = core_create_pdu(nullptr);
  IPmsValue* counter = core_create_value(PMS_TAG_COUNTER32, nullptr);
  // Only the right type is accepted. After the refusal the value still belongs to the test, hence
  // the release; the accepted TimeTicks value below is not released here.
  EXPECT_EQ(pdu->set_time_stamp(counter), -2);
  counter->release();
  EXPECT_EQ(pdu->set_time_stamp(core_create_value(PMS_TAG_TIMETICKS, nullptr)), 0);
  IPmsValue* integer = core_create_value(PMS_TAG_INTEGER, nullptr);
  EXPECT_EQ(pdu->set_enterprise(integer), -2);
  integer->release();
  EXPECT_EQ(pdu->set_enterprise(Oid("1.3.6.1.4.1.9999")->as_value()), 0);
  EXPECT_STREQ(pdu->enterprise()->text(), "1.3.6.1.4.1.9999");
  // Taking the stamp empties the PDU's field and makes the caller its owner.
  IPmsValue* stamp = pdu->take_time_stamp();
  EXPECT_EQ(pdu->time_stamp(), nullptr);
  stamp->release();
  pdu->release();
}

TEST(PmsPdu, Equality) {
  // Builds traps that differ in nothing but the request ID.
  auto trap = [](int id) {
    IPmsPdu* p = core_create_pdu(nullptr);
    p->set_type(PMS_PDU_TRAP);
    p->set_request_id(id);
    IPmsValue* t = core_create_value(PMS_TAG_TIMETICKS, nullptr);
    t->set_uint32(77);
    p->set_time_stamp(t);
    p->set_enterprise(Oid("1.3.6.1.4.1.9999.0.1")->as_value());
    return p;
  };
  IPmsPdu* a = trap(1);
  IPmsPdu* b = trap(2);
  EXPECT_TRUE(a->equals(b));  // request ids do not count for traps
  // Changes the stamp inside b through the lent pointer; one tick, 77 against 78, is enough to
  // make the traps unequal.
  b->time_stamp()->set_uint32(78);
  EXPECT_FALSE(a->equals(b));

  IPmsPdu* g1 = core_create_pdu(nullptr);
  g1->set_type(PMS_PDU_GET);
  g1->set_request_id(1);
  IPmsPdu* g2 = g1->clone(nullptr);
  EXPECT_TRUE(g1->equals(g2));
  // For a GET the request ID does count, unlike for the traps above.
  g2->set_request_id(2);
  EXPECT_FALSE(g1->equals(g2));
  IPmsPdu* none = core_create_pdu(nullptr);
  // Without a type a PDU is not even equal to itself, so equality cannot be used to recognise an
  // unset PDU.
  EXPECT_FALSE(none->equals(none));  // type -1
  // Makes the IDs equal again, so that the added list is the only difference left.
  g2->set_request_id(1);
  g2->add_binding(Oid("1.3"), nullptr);
  EXPECT_FALSE(g1->equals(g2));  // a list against none
  EXPECT_EQ(g1->assign(g2), 0);
  EXPECT_TRUE(g1->equals(g2));
  EXPECT_EQ(g1->assign(nullptr), -2);

  // assign_header keeps an own time stamp when the other has none.
  EXPECT_EQ(a->assign_header(g1), 0);
  EXPECT_NE(a->time_stamp(), nullptr);
  EXPECT_EQ(a->type(), PMS_PDU_GET);
  for (IPmsPdu* p : {a, b, g1, g2, none}) p->release();
}

TEST(PmsPacket, CloneAndEquality) {
  IPmsSnmpPacket* p = core_create_packet(nullptr);
  p->set_pdu(core_create_pdu(nullptr));
  p->pdu()->set_type(PMS_PDU_GET);
  IPmsSnmpPacket* c = p->clone(nullptr);
  EXPECT_EQ(c->target(), nullptr);
  EXPECT_TRUE(c->equals(p));
  IPmsSnmpPacket* bare = core_create_packet(nullptr);
  EXPECT_FALSE(bare->equals(p));
  EXPECT_FALSE(p->equals(bare));
  // The taken PDU leaves the clone's field null and is released by the test; the clone must not
  // release it again.
  IPmsPdu* taken = c->take_pdu();
  EXPECT_EQ(c->pdu(), nullptr);
  taken->release();
  for (IPmsSnmpPacket* x : {p, c, bare}) x->release();
}

// A community of any length, set over one of any length (and over itself),
// reads back as given.
TEST(PmsTarget, CommunitiesOfEveryLength) {
  // The two different texts of 32 characters show a replacement of equal length, where an old text
  // left in place would otherwise go unseen.
  const std::string texts[] = {"", "public", std::string(31, 'a'), std::string(32, 'b'), std::string(32, 'c'),
                               std::string(200, 'd'), "private"};
  for (const std::string& before : texts) {
    for (const std::string& after : texts) {
      CPmsCommunityTarget* t = core_create_community_target(nullptr);
      ASSERT_EQ(t->set_community(before.c_str()), 0);
      ASSERT_EQ(t->set_community(after.c_str()), 0);
      EXPECT_EQ(std::string(t->community()), after) << before.size() << " then " << after.size();
      // The source is the target's own text, so it must be copied before the old storage is
      // overwritten or freed.
      ASSERT_EQ(t->set_community(t->community()), 0);
      EXPECT_EQ(std::string(t->community()), after);
      // The leading bytes of a longer text.
      ASSERT_EQ(t->set_community(before.c_str(), before.size() / 2), 0);
      EXPECT_EQ(std::string(t->community()), before.substr(0, before.size() / 2));
      t->release();
    }
  }
}

TEST(PmsTarget, CommunityTargets) {
  int live = 0;
  CPmsCommunityTarget* a = core_create_community_target(nullptr);
  EXPECT_EQ(a->version(), -1);
  EXPECT_EQ(a->timeout(), -1);
  EXPECT_EQ(a->retries(), 0);
  EXPECT_EQ(a->max_size(), 0u);
  EXPECT_EQ(a->community(), nullptr);
  a->set_community("public");
  FakeAddress* address = new FakeAddress("10.0.0.1", &live);
  EXPECT_EQ(a->set_address(address), 0);
  EXPECT_EQ(live, 2);  // the target holds its own copy
  address->release();
  a->set_port(161);
  a->set_version(1);

  CPmsCommunityTarget* b = a->clone(nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_STREQ(b->address()->get_address_text(), "10.0.0.1");
  EXPECT_EQ(b->port(), 161);
  EXPECT_EQ(b->version(), 1);
  FakeAddress other("10.0.0.2");
  // The address lives on the stack, which works only because the target stores a clone and never
  // releases the object it was given.
  b->set_address(&other);
  EXPECT_TRUE(a->equals(b));  // addresses are not compared
  // Communities are compared with regard to case.
  b->set_community("Public");
  EXPECT_FALSE(a->equals(b));
  b->set_community(nullptr);
  EXPECT_FALSE(a->equals(b));
  a->reset();
  // a has lost its community too, so it matches b, whose community was set to null above.
  EXPECT_TRUE(a->equals(b));

  CPmsUsmTarget* usm = core_create_usm_target(nullptr);
  // Targets of different kinds are unequal whichever side is asked, and assign refuses the other
  // kind with -2.
  EXPECT_FALSE(a->equals(usm));
  EXPECT_FALSE(usm->equals(a));
  EXPECT_EQ(a->assign(usm), -2);
  // Starts as a non-null pointer, so the null below proves that query writes its result even for
  // an identifier it does not support.
  void* out = reinterpret_cast<void*>(1);
  a->query(4, &out);
  EXPECT_EQ(out, nullptr);
  a->query(2, &out);
  EXPECT_EQ(out, a);
  EXPECT_EQ(usm->kind(), 1);
  EXPECT_EQ(a->kind(), 0);

  EXPECT_EQ(b->set_address(nullptr), 0);
  EXPECT_EQ(b->address(), nullptr);
  FakeAddress failing("x");
  failing.fail_clone = true;
  // The clone's own error, -3, is passed on, and the target is left without an address.
  EXPECT_EQ(b->set_address(&failing), -3);
  EXPECT_EQ(b->address(), nullptr);

  int err = 0;
  // Kind 1 is refused here although a USM target reports that kind; such targets come from
  // core_create_usm_target.
  EXPECT_EQ(core_create_target(1, &err), nullptr);
  EXPECT_EQ(err, -2);
  IPmsSnmpTarget* t = core_create_target(0, &err);
  ASSERT_NE(t, nullptr);
  t->release();
  a->release();
  b->release();
  usm->release();
  // Proves that no clone made from the counted address outlived the targets.
  EXPECT_EQ(live, 0);
}

TEST(PmsTarget, UsmTargets) {
  CPmsUsmTarget* u = core_create_usm_target(nullptr);
  std::string name32(32, 'u');
  EXPECT_EQ(u->set_user_name(name32.c_str()), 0);
  // 32 characters are the limit. A longer name is refused whole, and the name set before stays in
  // place.
  EXPECT_EQ(u->set_user_name(std::string(33, 'v').c_str()), -2);
  EXPECT_EQ(u->user_name(), name32);
  EXPECT_EQ(u->set_user_name(nullptr), 0);
  // A null name reads back as an empty text, whereas an unset community reads back as null.
  EXPECT_STREQ(u->user_name(), "");
  u->set_user_name("admin");
  u->set_security_level(2);
  u->set_auth_protocol(1);
  u->set_priv_protocol(2);
  u->set_auth_pass_phrase("authpass");
  u->set_priv_pass_phrase("privpass");
  u->set_context_name(nullptr);
  // Holds zero bytes in the middle, so the length must travel with it: treated as a C string it
  // would end after one byte, not four.
  const std::uint8_t engine[] = {0x80, 0, 0, 1};
  u->set_engine_id(engine, 4);
  CPmsUsmTarget* c = u->clone(nullptr);
  ASSERT_NE(c, nullptr);
  EXPECT_TRUE(c->equals(u));
  EXPECT_EQ(c->engine_id()->length(), 4u);
  c->set_engine_id(nullptr, 0);
  EXPECT_TRUE(c->equals(u));  // the engine identifier is not compared
  c->set_priv_pass_phrase("other");
  EXPECT_FALSE(c->equals(u));
  void* out = nullptr;
  u->query(5, &out);
  // The pointer comes back as void*, so it has to be compared with the address of the same
  // interface, which may differ from that of the object.
  EXPECT_EQ(out, static_cast<IPmsUsmTarget*>(u));
  u->release();
  c->release();
}

// Counts releases and deletes itself, so it must be made with new and released once. The counter
// belongs to the test.
class CountedItem {
 public:
  explicit CountedItem(int* released) : released_(released) {}
  void release() {
    ++*released_;
    delete this;
  }

 private:
  int* released_;
};

TEST(PmsList, OwningListWithIterators) {
  int released = 0;
  // The list is given only a pointer to the policy, so the policy must stay alive until the list
  // is released.
  CPmsReleasingPolicy<CountedItem> policy;
  IPmsList<CountedItem>* list = new CPmsList<CountedItem>(&policy);
  EXPECT_EQ(list->push_back(nullptr), -2);
  int err = 1;
  // On an empty list begin still returns an iterator. It has no item, may be advanced without harm
  // and must be released.
  auto* it = list->begin(&err);
  EXPECT_EQ(err, 0);
  EXPECT_EQ(list->item_at(it), nullptr);
  list->advance(it);
  EXPECT_EQ(list->item_at(it), nullptr);
  list->release_iterator(it);

  CountedItem* a = new CountedItem(&released);
  CountedItem* b = new CountedItem(&released);
  list->push_front(a);
  list->push_front(b);
  // Two push_front calls leave b before a, so the back item is a.
  list->pop_back();  // releases a
  EXPECT_EQ(released, 1);
  CountedItem* c = new CountedItem(&released);
  list->push_back(c);
  it = list->begin(nullptr);
  list->advance(it);
  EXPECT_EQ(list->item_at(it), c);
  list->erase_at(it);  // the last item: the caller owns it now
  EXPECT_EQ(list->item_at(it), nullptr);
  EXPECT_EQ(list->size(), 1u);
  EXPECT_EQ(released, 1);
  c->release();
  // The erased item was the last, so the iterator stood at the end; rewinding makes it usable
  // again.
  list->rewind(it);
  EXPECT_EQ(list->item_at(it), b);
  list->release_iterator(it);
  // Null iterators are tolerated: these three calls only have to return.
  list->item_at(nullptr);
  list->advance(nullptr);
  list->erase_at(nullptr);
  list->release();
  // The three are a through pop_back, c by the test after erase_at, and b when the list itself was
  // released.
  EXPECT_EQ(released, 3);
}

TEST(PmsList, PacketListReleasesItsPackets) {
  IPmsSnmpPacketList* list = core_create_packet_list(nullptr);
  for (int i = 0; i < 3; ++i) {
    IPmsSnmpPacket* p = core_create_packet(nullptr);
    p->set_pdu(core_create_pdu(nullptr));
    list->push_back(p);
  }
  EXPECT_EQ(list->size(), 3u);
  list->release();  // leak-checked by the sanitizer build

  IPmsPduList* rows = pmc_create_value_list(nullptr);
  rows->push_back(core_create_pdu(nullptr));
  // Releases the PDUs but keeps the list, which still answers size() and needs its own release.
  rows->clear();
  EXPECT_EQ(rows->size(), 0u);
  rows->release();
}

}  // namespace
