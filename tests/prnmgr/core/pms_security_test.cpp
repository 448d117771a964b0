// The SNMPv3 security layer: RFC 3414 key vectors, RFC 2202 keyed hashes,
// FIPS 81 / SP 800-38A cipher vectors, agreement with Net-SNMP's own key
// derivation, and the answers without cryptographic services.
#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "prnmgr/core/pms_security.h"
#include "prnmgr_test_util.h"

namespace {

using prnmgr_test::Bytes;
namespace sec = NPmsSecurity;

// Goes with each protocol identifier handed to the functions under test. An identifier is known
// only with its full arc count: key_length answers -1 for MD5 when told 9 arcs.
constexpr std::size_t kArcs = PMS_USM_PROTOCOL_ARCS;

// Reads two digits at a time, so "0b10" gives the bytes 11 and 16. A lone last digit is dropped,
// because the loop needs i + 1 inside the text, and std::stoi throws when a pair does not start
// with a hex digit.
Bytes FromHex(const std::string& hex) {
  Bytes out;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
    out.push_back(static_cast<std::uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return out;
}

// Writes the high half of a byte first and in lower case, so 0x9f becomes "9f". Expected texts
// must be in lower case too, since results are compared as text; a difference in length then shows
// up as well.
std::string ToHex(const std::uint8_t* data, std::size_t n) {
  static const char* d = "0123456789abcdef";
  std::string s;
  for (std::size_t i = 0; i < n; ++i) {
    s += d[data[i] >> 4];
    s += d[data[i] & 15];
  }
  return s;
}
std::string ToHex(const Bytes& b) { return ToHex(b.data(), b.size()); }

// Lends the string's own bytes: the pointer is good only while the string lives unchanged. The
// length has to be passed separately.
const std::uint8_t* U8(const std::string& s) { return reinterpret_cast<const std::uint8_t*>(s.data()); }

// One row of the key test: ku is expected from the pass phrase alone, localized from that key plus
// the engine ID. The label becomes part of the test's name, so it has to be unique and made of
// letters and digits.
struct KeyVector {
  const char* label;
  const PmsOidArc* protocol;
  const char* ku;
  const char* localized;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// KeyVector. Without it, a failure would show the raw bytes of the struct, which are mostly
// pointers.
void PrintTo(const KeyVector& v, std::ostream* os) { *os << v.label; }

class SecurityKeys : public testing::TestWithParam<KeyVector> {};

// RFC 3414 A.3.1 and A.3.2: "maplesyrup", engine 00..02.
TEST_P(SecurityKeys, Rfc3414Vectors) {
  const KeyVector& v = GetParam();
  const std::string phrase = "maplesyrup";
  std::uint8_t ku[PMS_USM_KEY_BUFFER];
  // Carries the buffer's capacity into the call and the key's length out of it, here 16 for MD5 or
  // 20 for SHA-1. It therefore needs setting again before a variable is reused.
  std::size_t ku_length = sizeof ku;
  ASSERT_EQ(sec::password_to_key(v.protocol, kArcs, U8(phrase), phrase.size(), ku, &ku_length), PMS_SC_OK);
  EXPECT_EQ(ToHex(ku, ku_length), v.ku);

  Bytes engine = FromHex("000000000000000000000002");
  std::uint8_t kul[PMS_USM_KEY_BUFFER];
  std::size_t kul_length = sizeof kul;
  // Works from the key just derived, not from the expected text, so the two steps are tested as a
  // chain. The ASSERT above stops the test before an unset key could be used.
  ASSERT_EQ(sec::localize_key(v.protocol, kArcs, ku, ku_length, engine.data(), engine.size(), kul, &kul_length),
            PMS_SC_OK);
  EXPECT_EQ(ToHex(kul, kul_length), v.localized);
}

INSTANTIATE_TEST_SUITE_P(Rfc3414, SecurityKeys,
                         testing::Values(KeyVector{"Md5", pms_usm_hmac_md5_protocol, "9faf3283884e92834ebc9847d8edd963",
                                                   "526f5eed9fcce26f8964c2930787d82b"},
                                         KeyVector{"Sha1", pms_usm_hmac_sha1_protocol,
                                                   "9fb5cc0381497b3793528939ff788d5d79145211",
                                                   "6695febc9288e36282235fc7151f128497b38f3f"}),
                         [](const testing::TestParamInfo<KeyVector>& p) { return std::string(p.param.label); });

// The SNMP library derives the same keys from a pass phrase that does not
// divide 64 (so the repetition wraps inside a block) and an engine ID of the
// agent's usual 17-byte form.
TEST(Security, KeysAgreeWithTheSnmpLibrary) {
  // 27 characters go into a 64-byte block twice with 10 left over, so the first block ends inside
  // the third copy and the next block must go on from character 11.
  const std::string phrase = "a pass phrase of 27 letters";
  Bytes engine = FromHex("80001f8880c6a2b1d3e4f5a6b7c8d9e0f1");
  for (const PmsOidArc* protocol : {pms_usm_hmac_md5_protocol, pms_usm_hmac_sha1_protocol}) {
    std::uint8_t ours[PMS_USM_KEY_BUFFER], theirs[PMS_USM_KEY_BUFFER];
    std::size_t ours_length = sizeof ours, theirs_length = sizeof theirs;
    ASSERT_EQ(sec::password_to_key(protocol, kArcs, U8(phrase), phrase.size(), ours, &ours_length), 0);
    // const_cast can change constness only, so this compiles only while PmsOidArc is the same type
    // as the library's oid. The library also uses the length as capacity on entry and result on
    // return.
    ASSERT_EQ(generate_Ku(const_cast<oid*>(protocol), kArcs, const_cast<u_char*>(U8(phrase)), phrase.size(), theirs,
                          &theirs_length),
              SNMPERR_SUCCESS);
    EXPECT_EQ(ToHex(ours, ours_length), ToHex(theirs, theirs_length));

    std::uint8_t our_kul[PMS_USM_KEY_BUFFER], their_kul[PMS_USM_KEY_BUFFER];
    std::size_t our_kul_length = sizeof our_kul, their_kul_length = sizeof their_kul;
    // Each side localizes the key it derived itself. As the two keys were just found equal, a
    // difference below points to the localization step.
    ASSERT_EQ(
        sec::localize_key(protocol, kArcs, ours, ours_length, engine.data(), engine.size(), our_kul, &our_kul_length),
        0);
    ASSERT_EQ(generate_kul(const_cast<oid*>(protocol), kArcs, engine.data(), engine.size(), theirs, theirs_length,
                           their_kul, &their_kul_length),
              SNMPERR_SUCCESS);
    EXPECT_EQ(ToHex(our_kul, our_kul_length), ToHex(their_kul, their_kul_length));
  }
}

TEST(Security, KeyLengthAndRefusedArguments) {
  // The length is that of the digest: 16 bytes for MD5, 20 for SHA-1. A privacy protocol has no
  // digest and gives -1.
  EXPECT_EQ(sec::key_length(pms_usm_hmac_md5_protocol, kArcs), 16);
  EXPECT_EQ(sec::key_length(pms_usm_hmac_sha1_protocol, kArcs), 20);
  EXPECT_EQ(sec::key_length(pms_usm_des_protocol, kArcs), -1);
  EXPECT_EQ(sec::key_length(pms_usm_hmac_md5_protocol, 9), -1);

  std::uint8_t out[PMS_USM_KEY_BUFFER];
  // The refused calls below share n without setting it again, so the accepted call with 8
  // characters also relies on a refusal leaving at least 16 in it.
  std::size_t n = sizeof out;
  const std::string phrase = "maplesyrup";
  // A privacy protocol is no hash; an empty pass phrase gives no key; a
  // buffer shorter than the key is refused.
  EXPECT_EQ(sec::password_to_key(pms_usm_aes_protocol, kArcs, U8(phrase), phrase.size(), out, &n), -1);
  // The pointer is valid and only the length is 0, so the refusal comes from the length.
  EXPECT_EQ(sec::password_to_key(pms_usm_hmac_md5_protocol, kArcs, U8(phrase), 0, out, &n), -1);
  // Fewer than 8 characters: below the user-based security model's minimum.
  EXPECT_EQ(sec::password_to_key(pms_usm_hmac_md5_protocol, kArcs, U8(phrase), 7, out, &n), -1);
  // 8 is the lowest length accepted, the neighbour of the refused 7: the phrase used is
  // "maplesyr".
  EXPECT_EQ(sec::password_to_key(pms_usm_hmac_md5_protocol, kArcs, U8(phrase), 8, out, &n), 0);
  // One byte short of the 16-byte MD5 key. The call is refused and does not hand back a cut key.
  n = 15;
  EXPECT_EQ(sec::password_to_key(pms_usm_hmac_md5_protocol, kArcs, U8(phrase), phrase.size(), out, &n), -1);
  // One byte short of the 20-byte SHA-1 key.
  n = 19;
  Bytes ku(20, 1);
  EXPECT_EQ(sec::localize_key(pms_usm_hmac_sha1_protocol, kArcs, ku.data(), ku.size(), nullptr, 0, out, &n), -1);
  // Full capacity again, so that the refusal below is due to the protocol and not to the buffer.
  n = sizeof out;
  EXPECT_EQ(sec::hash(pms_usm_des_protocol, kArcs, U8(phrase), phrase.size(), out, &n), -1);
}

TEST(Security, Hashes) {
  const std::string abc = "abc";
  std::uint8_t out[32];
  std::size_t n = sizeof out;
  // The identifier of a keyed protocol selects the plain digest beneath it here: no key takes
  // part, and the result is the well-known MD5 of "abc".
  ASSERT_EQ(sec::hash(pms_usm_hmac_md5_protocol, kArcs, U8(abc), abc.size(), out, &n), 0);
  EXPECT_EQ(ToHex(out, n), "900150983cd24fb0d6963f7d28e17f72");
  // The MD5 call left 16 in n, while the SHA-1 result needs 20 bytes.
  n = sizeof out;
  ASSERT_EQ(sec::hash(pms_usm_hmac_sha1_protocol, kArcs, U8(abc), abc.size(), out, &n), 0);
  EXPECT_EQ(ToHex(out, n), "a9993e364706816aba3e25717850c26c9cd0d89d");
}

// One row of the keyed-hash test. Key and data are held by value, so a row can build an 80-byte
// key on the spot and still own it when the test runs later.
struct HmacVector {
  const char* label;
  const PmsOidArc* protocol;
  Bytes key;
  std::string data;
  const char* code;
};

void PrintTo(const HmacVector& v, std::ostream* os) { *os << v.label; }

class SecurityHmac : public testing::TestWithParam<HmacVector> {};

// RFC 2202 cases 1 and 6 (a key longer than a block is hashed first).
TEST_P(SecurityHmac, Rfc2202Vectors) {
  const HmacVector& v = GetParam();
  std::uint8_t out[32];
  std::size_t n = sizeof out;
  // The buffer of 32 bytes is longer than either digest, so the full code comes back. A smaller
  // capacity would cut it, as the test of the 12-byte message form shows.
  ASSERT_EQ(sec::keyed_hash(v.protocol, kArcs, v.key.data(), v.key.size(), U8(v.data), v.data.size(), out, &n), 0);
  EXPECT_EQ(ToHex(out, n), v.code);
}

// The Case1 keys are as long as the digest, 16 and 20 bytes, and fit in the 64-byte block. The
// Case6 keys have 80 bytes and take the other path, where the key is hashed before use.
INSTANTIATE_TEST_SUITE_P(Rfc2202, SecurityHmac,
                         testing::Values(HmacVector{"Md5Case1", pms_usm_hmac_md5_protocol, Bytes(16, 0x0b), "Hi There",
                                                    "9294727a3638bb1c13f48ef8158bfc9d"},
                                         HmacVector{"Sha1Case1", pms_usm_hmac_sha1_protocol, Bytes(20, 0x0b),
                                                    "Hi There", "b617318655057264e28bc0b6fb378c8ef146be00"},
                                         HmacVector{"Md5Case6", pms_usm_hmac_md5_protocol, Bytes(80, 0xaa),
                                                    "Test Using Larger Than Block-Size Key - Hash Key First",
                                                    "6b1ab7fe4bd7bf8f0b62e6ce61b9d0cd"},
                                         HmacVector{"Sha1Case6", pms_usm_hmac_sha1_protocol, Bytes(80, 0xaa),
                                                    "Test Using Larger Than Block-Size Key - Hash Key First",
                                                    "aa4ae5e15272d00e95705637ce8a3b55ed402112"}),
                         [](const testing::TestParamInfo<HmacVector>& p) { return std::string(p.param.label); });

// HMAC replaces a key longer than its 64-byte block by the key's digest. Passing that digest as
// the key must therefore give the same code as passing the 70 bytes themselves.
TEST(Security, LongKeyEqualsItsHashAndCodesAreCut) {
  Bytes key(70);
  // The bytes run 1, 8, 15 and so on, wrapping at 256: i = 36 gives 253 and i = 37 gives 260,
  // stored as 4. No value repeats within the 70, so a lost or swapped byte changes the digest.
  for (std::size_t i = 0; i < key.size(); ++i) key[i] = static_cast<std::uint8_t>(i * 7 + 1);
  const std::string message = "a message to authenticate";
  for (const PmsOidArc* protocol : {pms_usm_hmac_md5_protocol, pms_usm_hmac_sha1_protocol}) {
    std::uint8_t key_hash[32];
    std::size_t key_hash_length = sizeof key_hash;
    ASSERT_EQ(sec::hash(protocol, kArcs, key.data(), key.size(), key_hash, &key_hash_length), 0);
    std::uint8_t a[32], b[32];
    std::size_t na = sizeof a, nb = sizeof b;
    ASSERT_EQ(sec::keyed_hash(protocol, kArcs, key.data(), key.size(), U8(message), message.size(), a, &na), 0);
    // The digest has 16 or 20 bytes, so this call uses it directly as a key that fits in the
    // block.
    ASSERT_EQ(sec::keyed_hash(protocol, kArcs, key_hash, key_hash_length, U8(message), message.size(), b, &nb), 0);
    EXPECT_EQ(ToHex(a, na), ToHex(b, nb));
    // The message form: 12 bytes, the first 12 of the full code.
    std::uint8_t mac[PMS_USM_MAC_LENGTH];
    // A capacity below the digest length asks keyed_hash for the leading bytes, whereas
    // password_to_key refuses such a buffer.
    std::size_t nm = sizeof mac;
    ASSERT_EQ(sec::keyed_hash(protocol, kArcs, key.data(), key.size(), U8(message), message.size(), mac, &nm), 0);
    EXPECT_EQ(nm, 12u);
    EXPECT_EQ(ToHex(mac, nm), ToHex(a, 12));
  }
}

TEST(Security, KeyedHashCheck) {
  // The localized MD5 key from the RFC 3414 vector above, so the key has the length that real
  // messages use with MD5.
  Bytes key = FromHex("526f5eed9fcce26f8964c2930787d82b");
  const std::string message = "whole message with zeroed parameters";
  std::uint8_t mac[PMS_USM_MAC_LENGTH];
  std::size_t n = sizeof mac;
  ASSERT_EQ(
      sec::keyed_hash(pms_usm_hmac_md5_protocol, kArcs, key.data(), key.size(), U8(message), message.size(), mac, &n),
      0);
  EXPECT_EQ(sec::check_keyed_hash(pms_usm_hmac_md5_protocol, kArcs, key.data(), key.size(), U8(message), message.size(),
                                  mac, 12),
            0);
  // Another code, a short code, another key or another protocol: -38.
  std::uint8_t wrong[PMS_USM_MAC_LENGTH];
  std::memcpy(wrong, mac, sizeof wrong);
  // Only the lowest bit of the last byte differs, so a comparison that stopped before the twelfth
  // byte would accept this code.
  wrong[11] ^= 1;
  EXPECT_EQ(sec::check_keyed_hash(pms_usm_hmac_md5_protocol, kArcs, key.data(), key.size(), U8(message), message.size(),
                                  wrong, 12),
            -38);
  // The bytes given are right but one is missing: a matching beginning is not enough, the length
  // itself has to be 12.
  EXPECT_EQ(sec::check_keyed_hash(pms_usm_hmac_md5_protocol, kArcs, key.data(), key.size(), U8(message), message.size(),
                                  mac, 11),
            -38);
  // Changes the key in place, and it stays changed for the remaining calls of this test.
  key[0] ^= 1;
  EXPECT_EQ(sec::check_keyed_hash(pms_usm_hmac_md5_protocol, kArcs, key.data(), key.size(), U8(message), message.size(),
                                  mac, 12),
            -38);
  // An unsuitable protocol answers -38 here, where hash and password_to_key answer -1: the caller
  // of the check sees the same result as for a wrong code.
  EXPECT_EQ(
      sec::check_keyed_hash(pms_usm_des_protocol, kArcs, key.data(), key.size(), U8(message), message.size(), mac, 12),
      -38);
}

// FIPS 81, CBC example: "Now is the time for all ".
TEST(Security, DesCbcVectorAndPadding) {
  Bytes key = FromHex("0123456789abcdef");
  Bytes iv = FromHex("1234567890abcdef");
  const std::string plain = "Now is the time for all ";
  std::uint8_t out[64];
  std::size_t n = sizeof out;
  ASSERT_EQ(sec::encrypt(pms_usm_des_protocol, kArcs, key.data(), key.size(), iv.data(), iv.size(), U8(plain),
                         plain.size(), out, &n),
            0)
      << "DES is refused by this system's libcrypto";
  // 24 bytes are three whole blocks and come out as 24: no padding block is added when the length
  // already divides by 8.
  EXPECT_EQ(ToHex(out, n), "e5c7cdde872bf27c43e934008c389c0f683788499a7c05f6");
  std::uint8_t back[64];
  std::size_t nb = sizeof back;
  ASSERT_EQ(sec::decrypt(pms_usm_des_protocol, kArcs, key.data(), key.size(), iv.data(), iv.size(), out, n, back, &nb),
            0);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(back), nb), plain);

  // 13 bytes become 16; the last three plaintext bytes are 3, 3, 3.
  const std::string thirteen = "thirteen byte";
  // The first encryption left 24 in n, so the capacity is restored before the next call.
  n = sizeof out;
  ASSERT_EQ(sec::encrypt(pms_usm_des_protocol, kArcs, key.data(), key.size(), iv.data(), iv.size(), U8(thirteen),
                         thirteen.size(), out, &n),
            0);
  EXPECT_EQ(n, 16u);
  nb = sizeof back;
  ASSERT_EQ(sec::decrypt(pms_usm_des_protocol, kArcs, key.data(), key.size(), iv.data(), iv.size(), out, n, back, &nb),
            0);
  // Decryption does not strip the padding: 13 bytes went in and 16 come back. A caller has to
  // learn the real length in some other way, for instance from the decrypted data.
  ASSERT_EQ(nb, 16u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(back), 13), thirteen);
  EXPECT_EQ(ToHex(back + 13, 3), "030303");

  // Ciphertext that is no multiple of 8, or an output that is too short.
  nb = sizeof back;
  // The buffer still holds the good 16-byte ciphertext; only the length passed, 15, is wrong.
  EXPECT_EQ(sec::decrypt(pms_usm_des_protocol, kArcs, key.data(), key.size(), iv.data(), iv.size(), out, 15, back, &nb),
            -1);
  // Enough for the 13 bytes given but one short of the padded 16, so the capacity has to be
  // measured against the padded length.
  n = 15;
  EXPECT_EQ(sec::encrypt(pms_usm_des_protocol, kArcs, key.data(), key.size(), iv.data(), iv.size(), U8(thirteen),
                         thirteen.size(), out, &n),
            -1);
}

// SP 800-38A F.3.13 (CFB128-AES128.Encrypt), and a round trip of 20 bytes.
TEST(Security, AesCfbVectorAndShortBlock) {
  Bytes key = FromHex("2b7e151628aed2a6abf7158809cf4f3c");
  Bytes iv = FromHex("000102030405060708090a0b0c0d0e0f");
  Bytes plain = FromHex("6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51");
  std::uint8_t out[64];
  std::size_t n = sizeof out;
  // The plaintext fills two blocks. In CFB the second block depends on the first block's
  // ciphertext, so this vector covers the chaining too.
  ASSERT_EQ(sec::encrypt(pms_usm_aes_protocol, kArcs, key.data(), key.size(), iv.data(), iv.size(), plain.data(),
                         plain.size(), out, &n),
            0);
  EXPECT_EQ(ToHex(out, n), "3b3fd92eb72dad20333449f8e83cfb4ac8a64537a0b3a93fcde3cdad9f1ce58b");

  n = sizeof out;
  // 20 bytes are one block and 4 bytes of the next. CFB needs no padding, so the result is also 20
  // bytes long and equals the first 20 of the longer ciphertext above.
  ASSERT_EQ(sec::encrypt(pms_usm_aes_protocol, kArcs, key.data(), key.size(), iv.data(), iv.size(), plain.data(), 20,
                         out, &n),
            0);
  EXPECT_EQ(n, 20u);
  EXPECT_EQ(ToHex(out, n), "3b3fd92eb72dad20333449f8e83cfb4ac8a64537");
  std::uint8_t back[64];
  std::size_t nb = sizeof back;
  ASSERT_EQ(sec::decrypt(pms_usm_aes_protocol, kArcs, key.data(), key.size(), iv.data(), iv.size(), out, n, back, &nb),
            0);
  EXPECT_EQ(ToHex(back, nb), ToHex(Bytes(plain.begin(), plain.begin() + 20)));
  // A key shorter than 16 bytes is refused.
  nb = sizeof back;
  // 8 bytes would do as a DES key; the remaining arguments are those of the decryption that just
  // succeeded.
  EXPECT_EQ(sec::decrypt(pms_usm_aes_protocol, kArcs, key.data(), 8, iv.data(), iv.size(), out, n, back, &nb), -1);
}

TEST(Security, RandomBytes) {
  // Both start as zeros, so a call that reported success without writing anything would leave them
  // equal and fail the comparison below.
  std::uint8_t a[16] = {}, b[16] = {};
  ASSERT_EQ(sec::random_bytes(a, sizeof a), 0);
  ASSERT_EQ(sec::random_bytes(b, sizeof b), 0);
  EXPECT_NE(ToHex(a, 16), ToHex(b, 16));
  snmp_crypto_fail_random_for_testing(true);
  // EXPECT and not ASSERT, so that a failure here still reaches the next line. Otherwise the
  // forced failure would stay on for the tests that follow.
  EXPECT_EQ(sec::random_bytes(a, sizeof a), -1);
  snmp_crypto_fail_random_for_testing(false);
  EXPECT_EQ(sec::random_bytes(a, sizeof a), 0);
}

// Threads share the process-wide contexts; the library lock keeps their
// results apart.
TEST(Security, ThreadsGetTheirOwnResults) {
  std::vector<std::thread> threads;
  // Sized before the threads start: each thread writes only its own element, and the vector never
  // reallocates under them.
  std::vector<std::string> results(6);
  for (std::size_t t = 0; t < results.size(); ++t) {
    // t is captured by value because the loop goes on changing it while the thread runs; results
    // is shared by reference and outlives the threads, which are joined below.
    threads.emplace_back([t, &results] {
      // Even threads use MD5 and odd ones SHA-1, so a mix-up of contexts between neighbours could
      // show as a code of the wrong length, 16 against 20 bytes.
      const PmsOidArc* protocol = t % 2 ? pms_usm_hmac_sha1_protocol : pms_usm_hmac_md5_protocol;
      std::string all;
      for (int round = 0; round < 20; ++round) {
        std::string message = "message " + std::to_string(t);
        std::uint8_t out[32];
        std::size_t n = sizeof out;
        Bytes key(20, static_cast<std::uint8_t>(t));
        // Leaves results[t] empty on failure, which the comparison after the join then reports
        // from the main thread.
        if (sec::keyed_hash(protocol, kArcs, key.data(), key.size(), U8(message), message.size(), out, &n) != 0) return;
        // The first round sets the reference for the other 19. Once the text is "differs" it can
        // match no later code, so a single bad round is not forgotten.
        if (round == 0)
          all = ToHex(out, n);
        else if (all != ToHex(out, n))
          all = "differs";
      }
      results[t] = all;
    });
  }
  // The results may be read only after this: joining makes the threads' writes visible here.
  for (std::thread& t : threads) t.join();
  for (std::size_t t = 0; t < results.size(); ++t) {
    const PmsOidArc* protocol = t % 2 ? pms_usm_hmac_sha1_protocol : pms_usm_hmac_md5_protocol;
    std::string message = "message " + std::to_string(t);
    std::uint8_t out[32];
    std::size_t n = sizeof out;
    Bytes key(20, static_cast<std::uint8_t>(t));
    // Computes the same code again with no other thread running. Protocol, message and key must be
    // built exactly as in the thread, or the comparison means nothing.
    ASSERT_EQ(sec::keyed_hash(protocol, kArcs, key.data(), key.size(), U8(message), message.size(), out, &n), 0);
    EXPECT_EQ(results[t], ToHex(out, n)) << t;
  }
}

// Undoes what its tests do to the process-wide binding. GoogleTest runs TearDown even when an
// ASSERT ends the test early, so a substituted library cannot leak into later tests.
class SecurityWithoutServices : public testing::Test {
 protected:
  void TearDown() override {
    // The name is reset first and the binding dropped second, so that the next binding finds the
    // usual library.
    snmp_crypto_set_library_for_testing(nullptr);
    snmp_crypto_unload();
  }
};

// Runs the operations with arguments that succeed when the services are there, so the same calls
// serve for PMS_SC_OK and for PMS_SC_UNAVAILABLE. Inputs are taken from the start of out, where
// earlier calls left their results, which makes the order of the calls matter.
void ExpectEveryOperation(int expected) {
  const std::string phrase = "maplesyrup";
  std::uint8_t out[64];
  std::size_t n = sizeof out;
  EXPECT_EQ(sec::random_bytes(out, 8), expected);
  n = sizeof out;
  EXPECT_EQ(sec::hash(pms_usm_hmac_md5_protocol, kArcs, U8(phrase), phrase.size(), out, &n), expected);
  n = sizeof out;
  EXPECT_EQ(sec::password_to_key(pms_usm_hmac_sha1_protocol, kArcs, U8(phrase), phrase.size(), out, &n), expected);
  n = sizeof out;
  // The result goes to out + 32, clear of the 16 key bytes and 4 engine bytes read from the start
  // of the buffer.
  EXPECT_EQ(sec::localize_key(pms_usm_hmac_md5_protocol, kArcs, out, 16, out, 4, out + 32, &n), expected);
  n = sizeof out;
  EXPECT_EQ(sec::keyed_hash(pms_usm_hmac_md5_protocol, kArcs, out, 16, out, 16, out + 32, &n), expected);
  // Must directly follow keyed_hash with the same key and message: it compares the first 12 bytes
  // of the code that call left at out + 32. When the services are missing, the answer is theirs
  // and not -38.
  EXPECT_EQ(sec::check_keyed_hash(pms_usm_hmac_md5_protocol, kArcs, out, 16, out, 16, out + 32, 12), expected);
  // 64 - 16 = 48 bytes remain from out + 16, where the output starts.
  n = sizeof out - 16;
  EXPECT_EQ(sec::encrypt(pms_usm_des_protocol, kArcs, out, 8, out, 8, out, 8, out + 16, &n), expected);
  n = sizeof out - 16;
  // 8 bytes are half an AES block, which CFB accepts.
  EXPECT_EQ(sec::decrypt(pms_usm_aes_protocol, kArcs, out, 16, out, 16, out, 8, out + 16, &n), expected);
  // The protocol is checked before the services: -1 either way.
  n = sizeof out;
  EXPECT_EQ(sec::hash(pms_usm_aes_protocol, kArcs, U8(phrase), phrase.size(), out, &n), -1);
}

// A library that has the entry point every operation needs but none of the
// cryptographic ones (a stand-in built by the tests): the binding holds with
// the crypto flag 0, and every operation answers -66.
TEST_F(SecurityWithoutServices, EntryPointsMissing) {
  // An earlier test may have bound the usual library already, so that binding is dropped before
  // another name is set.
  snmp_crypto_unload();
  snmp_crypto_set_library_for_testing(QV_PARTIAL_CRYPTO_LIBRARY);
  EXPECT_TRUE(snmp_crypto_bind());
  EXPECT_EQ(snmp_crypto_flag(), 0);
  ExpectEveryOperation(PMS_SC_UNAVAILABLE);
}

TEST_F(SecurityWithoutServices, LibraryMissing) {
  snmp_crypto_unload();
  snmp_crypto_set_library_for_testing("libqv-no-such-crypto.so.3");
  EXPECT_FALSE(snmp_crypto_bind());
  // The flag is 0 here as well as in the test above; only the result of snmp_crypto_bind tells a
  // missing library from one without the cryptographic entry points.
  EXPECT_EQ(snmp_crypto_flag(), 0);
  ExpectEveryOperation(PMS_SC_UNAVAILABLE);
  // The next binding tries again.
  snmp_crypto_set_library_for_testing(nullptr);
  // No unload comes before this: a failed binding leaves nothing behind that would block the next
  // attempt.
  EXPECT_TRUE(snmp_crypto_bind());
  ExpectEveryOperation(PMS_SC_OK);
}

}  // namespace
