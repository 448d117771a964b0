// A hostile agent's answers for the SNMPv3 tests: an authenticated message
// whose authentication code is replaced (random bytes of the same length, or
// an empty code with the authentication flag still set), the rest of the
// message as the real agent sent it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "scripted_peer.h"

namespace prnmgr_test {

// A BER element of a message: its tag, where it starts, where its content
// starts, the content's length.
struct BerElement {
  int tag = -1;
  std::size_t start = 0;
  std::size_t at = 0;
  std::size_t length = 0;
  std::size_t end() const { return at + length; }
};

// The element at `at` of the message; false when it does not fit in it.
bool ReadBerElement(const std::vector<std::uint8_t>& message, std::size_t at, BerElement* element);

enum class DigestForgery { kRandom, kEmpty };

// The message with its msgAuthenticationParameters forged; a message without
// the authentication flag (the discovery's Report) comes back unchanged, as
// does one that does not parse as SNMPv3.
std::vector<std::uint8_t> ForgeDigest(const std::vector<std::uint8_t>& message, DigestForgery forgery);

// A relay to the agent at host:port that forges every authenticated answer.
ScriptedPeer::Handler ForgingRelay(DigestForgery forgery, const std::string& host, std::uint16_t port);

}  // namespace prnmgr_test
