// Decoding into a new PDU takes the thread's kept bindings (another message's
// OIDs and values): every message, valid or refused, must decode to what new
// bindings would hold, with the same result and the same log lines.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "prnmgr_test_util.h"

namespace {

using namespace prnmgr_test;

// What a decoded PDU answers: its header and, per binding, the name, the
// value's type, text, size and whether it hands out bytes.
std::string Describe(int result, IPmsPdu* pdu) {
  std::string out = "result " + std::to_string(result) + " type " + std::to_string(pdu->type()) + " id " +
                    std::to_string(pdu->request_id()) + "\n";
  IPmsVarBindList* list = pdu->bindings();
  for (std::size_t i = 0; list != nullptr && i < list->size(); ++i) {
    IPmsVarBind* b = list->at(i);
    out += "  " + std::string(b->oid() != nullptr ? b->oid()->text() : "(no oid)") + " status " +
           std::to_string(b->status());
    IPmsValue* v = b->value();
    if (v == nullptr) {
      out += " (no value)\n";
      continue;
    }
    out += " tag " + std::to_string(v->type()) + " size " + std::to_string(v->size());
    std::size_t length = 0;
    int err = 0;
    const std::uint8_t* bytes = v->get_octets(&length, &err);
    out += " octets " + std::string(bytes == nullptr ? "null" : "set") + " " + std::to_string(length);
    IPmsString* text = v->to_string(nullptr);
    if (text != nullptr) {
      out += " '" + std::string(text->text() != nullptr ? text->text() : "") + "'";
      text->release();
    }
    out += "\n";
  }
  return out;
}

struct Decoded {
  std::string pdu;
  std::vector<std::string> log;
};

class KeptBindingTest : public testing::Test {
 protected:
  void SetUp() override { CaptureAllLogs(&log_); }
  void TearDown() override { pms_set_binding_keeping(pms_pool_keeps_blocks()); }

  Decoded DecodeNew(const Bytes& message) {
    log_.lines.clear();
    IPmsPdu* pdu = core_create_pdu(nullptr);
    CPmsCommunityTarget* target = core_create_community_target(nullptr);
    int result = Decode(message, pdu, target);
    Decoded out{Describe(result, pdu), {}};
    // The lines without their time.
    for (const std::string& line : log_.lines) out.log.push_back(line.substr(line.find(',') + 1));
    pdu->release();
    target->release();
    return out;
  }

  // Leaves the kept bindings of a decoded message behind.
  void Prime(const Bytes& message) {
    IPmsPdu* pdu = core_create_pdu(nullptr);
    CPmsCommunityTarget* target = core_create_community_target(nullptr);
    Decode(message, pdu, target);
    pdu->release();
    target->release();
  }

  CaptureSink log_;
};

std::vector<std::pair<std::string, Bytes>> Corpus() {
  std::vector<std::pair<std::string, Bytes>> messages;
  for (const auto& entry : std::filesystem::directory_iterator(QV_FUZZ_CORPUS_DIR)) {
    std::ifstream in(entry.path(), std::ios::binary);
    messages.emplace_back(entry.path().filename().string(),
                          Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
  }
  return messages;
}

// A Response of community "public" (v1) whose binding list is `list`.
Bytes ResponseWith(const Bytes& list) {
  Bytes pdu = {0x02, 0x01, 0x07, 0x02, 0x01, 0x00, 0x02, 0x01, 0x00};
  pdu.insert(pdu.end(), list.begin(), list.end());
  Bytes body = {0x02, 0x01, 0x00, 0x04, 0x06, 'p', 'u', 'b', 'l', 'i', 'c', 0xA2, static_cast<std::uint8_t>(pdu.size())};
  body.insert(body.end(), pdu.begin(), pdu.end());
  Bytes message = {0x30, static_cast<std::uint8_t>(body.size())};
  message.insert(message.end(), body.begin(), body.end());
  return message;
}

// A binding list of sysDescr.0 with each value element.
Bytes ListOf(const std::vector<Bytes>& values) {
  Bytes bindings;
  for (const Bytes& value : values) {
    Bytes binding = {0x06, 0x08, 0x2B, 0x06, 0x01, 0x02, 0x01, 0x01, 0x01, 0x00};
    binding.insert(binding.end(), value.begin(), value.end());
    bindings.push_back(0x30);
    bindings.push_back(static_cast<std::uint8_t>(binding.size()));
    bindings.insert(bindings.end(), binding.begin(), binding.end());
  }
  Bytes list = {0x30, static_cast<std::uint8_t>(bindings.size())};
  list.insert(list.end(), bindings.begin(), bindings.end());
  return list;
}

TEST_F(KeptBindingTest, KeptBindingsDecodeAsNewOnes) {
  std::vector<std::pair<std::string, Bytes>> messages = Corpus();
  // Strings that fill a kept buffer and then an empty one; a value of a
  // tag the kept one lacks; a refused value after a good one; a bad tag.
  messages.emplace_back("strings", ResponseWith(ListOf({{0x04, 0x03, 'a', 'b', 'c'}, {0x04, 0x02, 'x', 'y'}})));
  messages.emplace_back("empty-strings", ResponseWith(ListOf({{0x04, 0x00}, {0x44, 0x00}, {0x04, 0x00}})));
  messages.emplace_back("numbers", ResponseWith(ListOf({{0x02, 0x01, 0x05}, {0x43, 0x02, 0x01, 0x00}})));
  messages.emplace_back("bad-second-value", ResponseWith(ListOf({{0x02, 0x01, 0x05}, {0x02, 0x05, 1, 2, 3, 4, 5}})));
  messages.emplace_back("bad-tag", ResponseWith(ListOf({{0x04, 0x01, 'a'}, {0x31, 0x00}})));
  messages.emplace_back("bad-ip", ResponseWith(ListOf({{0x40, 0x04, 10, 0, 0, 1}, {0x40, 0x03, 1, 2, 3}})));
  messages.emplace_back("bad-length", ResponseWith(ListOf({{0x02, 0x01, 0x05, 0x05, 0x00}})));

  for (const auto& [name, message] : messages) {
    pms_set_binding_keeping(false);
    const Decoded fresh = DecodeNew(message);
    pms_set_binding_keeping(true);
    // Every other message leaves its bindings to be decoded into.
    for (const auto& [other_name, other] : messages) {
      Prime(other);
      const Decoded kept = DecodeNew(message);
      EXPECT_EQ(kept.pdu, fresh.pdu) << name << " after " << other_name;
      EXPECT_EQ(kept.log, fresh.log) << name << " after " << other_name;
    }
  }
}

// Keeping switched off drops what is kept: decoding then makes new bindings.
TEST_F(KeptBindingTest, SwitchedOffKeepsNone) {
  pms_set_binding_keeping(true);
  Prime(ResponseWith(ListOf({{0x04, 0x03, 'a', 'b', 'c'}})));
  IPmsVarBind* kept = pms_take_kept_binding();
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(kept->status(), 0);
  EXPECT_STREQ(kept->oid()->text(), "1.3.6.1.2.1.1.1.0");
  kept->release();
  pms_set_binding_keeping(false);
  EXPECT_EQ(pms_take_kept_binding(), nullptr);
}

// A released list may be handed out again as the next new one: it is empty
// and takes bindings as a new list does, however full the released one was.
TEST_F(KeptBindingTest, ANewListIsEmptyAfterAFullOneIsReleased) {
  for (bool keeping : {true, false}) {
    SCOPED_TRACE(keeping);
    pms_set_binding_keeping(keeping);
    for (std::size_t full : {std::size_t{0}, std::size_t{3}, std::size_t{40}, std::size_t{100}}) {
      SCOPED_TRACE(full);
      IPmsVarBindList* list = core_create_varbind_list(nullptr);
      ASSERT_NE(list, nullptr);
      for (std::size_t i = 0; i < full; ++i)
        ASSERT_EQ(list->append_new(core_create_oid_from_text("1.3.6.1.2.1.1.1.0", nullptr), nullptr), PMS_OK);
      list->release();

      int err = -1;
      IPmsVarBindList* fresh = core_create_varbind_list(&err);
      ASSERT_NE(fresh, nullptr);
      EXPECT_EQ(err, PMS_OK);
      EXPECT_EQ(fresh->size(), 0u);
      EXPECT_EQ(fresh->at(0), nullptr);
      ASSERT_EQ(fresh->append_new(core_create_oid_from_text("1.3.6.1.2.1.1.5.0", nullptr), nullptr), PMS_OK);
      ASSERT_EQ(fresh->prepend_new(core_create_oid_from_text("1.3.6.1.2.1.1.4.0", nullptr), nullptr), PMS_OK);
      ASSERT_EQ(fresh->size(), 2u);
      EXPECT_STREQ(fresh->at(0)->oid()->text(), "1.3.6.1.2.1.1.4.0");
      EXPECT_STREQ(fresh->at(1)->oid()->text(), "1.3.6.1.2.1.1.5.0");
      fresh->release();
    }
  }
  pms_set_binding_keeping(false);
}

// A list released with its bindings keeps them as its spares; with the
// thread's own kept ones they stay within the limit, and each comes back with
// status 0.
TEST_F(KeptBindingTest, TheThreadKeepsAtMost128Bindings) {
  pms_set_binding_keeping(false);
  pms_set_binding_keeping(true);
  IPmsVarBindList* list = core_create_varbind_list(nullptr);
  ASSERT_NE(list, nullptr);
  for (int i = 0; i < 100; ++i)
    ASSERT_EQ(list->append_new(core_create_oid_from_text("1.3.6.1.2.1.1.1.0", nullptr),
                               core_create_value_from_int32(i, PMS_TAG_INTEGER, nullptr)),
              PMS_OK);
  list->mark_all(7);
  list->release();
  for (int i = 0; i < 60; ++i) {
    IPmsVarBind* binding = core_create_varbind(nullptr);
    ASSERT_NE(binding, nullptr);
    binding->set(core_create_oid_from_text("1.3.6.1.2.1.1.2.0", nullptr), nullptr);
    binding->set_status(3);
    binding->release();
  }
  std::vector<IPmsVarBind*> taken;
  while (IPmsVarBind* binding = pms_take_kept_binding()) {
    EXPECT_EQ(binding->status(), 0);
    taken.push_back(binding);
  }
  EXPECT_EQ(taken.size(), 128u);
  pms_set_binding_keeping(false);
  for (IPmsVarBind* binding : taken) binding->release();
}

// The spares of a released list come back first to last.
TEST_F(KeptBindingTest, SparesComeBackInTheListsOrder) {
  pms_set_binding_keeping(false);
  pms_set_binding_keeping(true);
  IPmsVarBindList* list = core_create_varbind_list(nullptr);
  ASSERT_NE(list, nullptr);
  const std::vector<std::string> names = {"1.3.6.1.2.1.1.1.0", "1.3.6.1.2.1.1.2.0", "1.3.6.1.2.1.1.3.0"};
  for (const std::string& name : names)
    ASSERT_EQ(list->append_new(core_create_oid_from_text(name.c_str(), nullptr), nullptr), PMS_OK);
  list->release();
  std::vector<IPmsVarBind*> taken;
  for (std::size_t i = 0; i < names.size(); ++i) taken.push_back(pms_take_kept_binding());
  EXPECT_EQ(pms_take_kept_binding(), nullptr);
  pms_set_binding_keeping(false);
  for (std::size_t i = 0; i < names.size(); ++i) {
    ASSERT_NE(taken[i], nullptr);
    EXPECT_STREQ(taken[i]->oid()->text(), names[i].c_str());
    taken[i]->release();
  }
}

// Decoding into a PDU that holds a binding of its own in a list with spares:
// the own binding is read over, the rest decode into the spares, and the
// PDU ends as it does with new bindings.
TEST_F(KeptBindingTest, OwnBindingsAndSparesDecodeAsNewOnes) {
  const Bytes message =
      ResponseWith(ListOf({{0x02, 0x01, 0x05}, {0x04, 0x02, 'x', 'y'}, {0x43, 0x02, 0x01, 0x00}}));
  auto decode_with_own = [&] {
    IPmsPdu* pdu = core_create_pdu(nullptr);
    pdu->add_binding(core_create_oid_from_text("1.3.6.1.2.1.1.5.0", nullptr), nullptr);
    CPmsCommunityTarget* target = core_create_community_target(nullptr);
    const std::string out = Describe(Decode(message, pdu, target), pdu);
    pdu->release();
    target->release();
    return out;
  };
  pms_set_binding_keeping(false);
  const std::string fresh = decode_with_own();
  pms_set_binding_keeping(true);
  Prime(ResponseWith(ListOf({{0x04, 0x03, 'a', 'b', 'c'}, {0x06, 0x03, 0x2B, 0x06, 0x01}, {0x05, 0x00}})));
  EXPECT_EQ(decode_with_own(), fresh);
  // Again, into the spares that decode left.
  EXPECT_EQ(decode_with_own(), fresh);
}

}  // namespace
