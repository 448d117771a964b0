/*
 * Checks which codec factory the registry treats as current and what encode, decode and peek
 * return as a result. All tests work on the registry that codec_registry() returns, so a selection
 * or a registered factory outlasts the statement that made it and has to be reset between tests.
 * Packets, PDUs and targets belong to the test, which releases them itself.
 */
#include "prnmgr/core/pmc_codec_registry.h"

#include <gtest/gtest.h>

#include "prnmgr_test_util.h"

namespace {

using namespace prnmgr_test;

// Names match by exact case: "transstream" gives -2 and keeps the current codec. A null name is a
// valid choice that leaves no codec, after which encode, decode and peek give -8 until one is
// selected.
TEST(PmcCodecRegistry, SelectByName) {
  CPmcCodecRegistry* registry = codec_registry();
  EXPECT_STREQ(registry->name(), "TransStream");
  EXPECT_EQ(registry->select("transstream"), -2);
  EXPECT_STREQ(registry->name(), "TransStream");
  EXPECT_EQ(registry->select(nullptr), 0);
  EXPECT_EQ(registry->name(), nullptr);

  IPmsRawPacket* raw = Raw(B({0x30, 0x00}));
  IPmsPdu* pdu = core_create_pdu(nullptr);
  CPmsCommunityTarget* target = Community("public");
  std::int32_t status = 0, id = 0;
  EXPECT_EQ(registry->encode(pdu, target, raw, nullptr), -8);
  EXPECT_EQ(registry->decode(raw, pdu, target, 0), -8);
  EXPECT_EQ(registry->peek(raw, &status, &id, 0), -8);
  EXPECT_EQ(registry->select("TransStream"), 0);
  EXPECT_STREQ(registry->name(), "TransStream");
  pdu->release();
  target->release();
  raw->release();
}

// This test leaves no codec current; the reset before the next one puts
// "TransStream" back.
TEST(PmcCodecRegistry, ResetRestoresTheCodec_1) { EXPECT_EQ(codec_registry()->select(nullptr), 0); }

// Depends on running after ResetRestoresTheCodec_1; run alone it passes without showing that
// anything was reset.
TEST(PmcCodecRegistry, ResetRestoresTheCodec_2) { EXPECT_STREQ(codec_registry()->name(), "TransStream"); }

TEST(PmcCodecRegistry, NullArguments) {
  IPmsPdu* pdu = core_create_pdu(nullptr);
  pdu->set_type(PMS_PDU_GET);
  CPmsCommunityTarget* target = Community("public");
  std::uint32_t count = 0;
  EXPECT_EQ(codec_registry()->encode(pdu, target, nullptr, &count), -2);
  EXPECT_EQ(codec_registry()->encode_packet(nullptr, nullptr, &count), -2);
  IPmsRawPacket* raw = core_create_raw_packet(nullptr);
  EXPECT_EQ(codec_registry()->encode(nullptr, target, raw, &count), -2);
  std::int32_t status = 0;
  EXPECT_EQ(codec_registry()->peek(raw, &status, nullptr, 0), -2);
  EXPECT_EQ(codec_registry()->decode_packet(raw, nullptr, 0), -2);
  // The caller's objects stay the caller's after the call.
  EXPECT_EQ(codec_registry()->encode(pdu, target, raw, &count), 0);
  EXPECT_EQ(pdu->type(), PMS_PDU_GET);
  EXPECT_EQ(target->version(), PMS_VERSION_1);
  raw->release();
  pdu->release();
  target->release();
}

TEST(PmcCodecRegistry, PeekReadsOnlyTheHeader) {
  // The binding list is broken: peek does not look at it.
  Bytes message = Message(1, "public", Tlv(0xA2, Cat({Int(7), Int(1), Int(0), B({0x30, 0x03, 0xFF, 0xFF, 0xFF})})));
  // Before the binding list the PDU holds 7, 1 and 0; peek returns the 7 as the id and the 1 as
  // the status.
  IPmsRawPacket* raw = Raw(message);
  std::int32_t status = 0, id = 0;
  EXPECT_EQ(codec_registry()->peek(raw, &status, &id, PMS_TARGET_COMMUNITY), 0);
  EXPECT_EQ(id, 7);
  EXPECT_EQ(status, 1);
  IPmsPdu* pdu = core_create_pdu(nullptr);
  // The same bytes fail here, because decode goes on into the binding list.
  EXPECT_EQ(codec_registry()->decode(raw, pdu, nullptr, PMS_TARGET_COMMUNITY), -250);
  pdu->release();
  raw->release();
}

// Creates nothing and reports -3, a status that differs from the registry's own -8 for no codec.
class OtherFactory : public IPmcCodecFactory {
 public:
  const char* name() override { return "Other"; }
  IPmsMessageCodec* create_encoder(int* status) override {
    if (status) *status = -3;
    return nullptr;
  }
  IPmsMessageCodec* create_decoder(int* status) override { return create_encoder(status); }
};

TEST(PmcCodecRegistry, NewestFactoryBecomesCurrent) {
  // Static, so that the pointer given to the registry stays valid after the test body ends.
  static OtherFactory other;
  CPmcCodecRegistry* registry = codec_registry();
  EXPECT_EQ(registry->register_factory(&other), 0);
  EXPECT_STREQ(registry->name(), "Other");
  IPmsRawPacket* raw = core_create_raw_packet(nullptr);
  IPmsPdu* pdu = core_create_pdu(nullptr);
  CPmsCommunityTarget* target = Community("public");
  EXPECT_EQ(registry->encode(pdu, target, raw, nullptr), -3);  // the factory's status
  EXPECT_EQ(registry->select("TransStream"), 0);
  EXPECT_EQ(registry->encode(pdu, target, raw, nullptr), 0);
  EXPECT_EQ(registry->register_factory(nullptr), -2);
  pdu->release();
  target->release();
  raw->release();
}

}  // namespace
