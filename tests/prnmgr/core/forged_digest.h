// A hostile agent's answers for the SNMPv3 tests: an authenticated message
// whose authentication code is replaced (random bytes of the same length, or
// an empty code with the authentication flag still set), the rest of the
// message as the real agent sent it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "scripted_peer.h"

namespace prnmgr_test {

enum class DigestForgery { kRandom, kEmpty };

// The message with its msgAuthenticationParameters forged; a message without
// the authentication flag (the discovery's Report) comes back unchanged, as
// does one that does not parse as SNMPv3.
std::vector<std::uint8_t> ForgeDigest(const std::vector<std::uint8_t>& message, DigestForgery forgery);

// A relay to the agent at host:port that forges every authenticated answer.
ScriptedPeer::Handler ForgingRelay(DigestForgery forgery, const std::string& host, std::uint16_t port);

}  // namespace prnmgr_test
