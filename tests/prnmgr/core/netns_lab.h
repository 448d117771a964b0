// Several responders to one broadcast: network namespaces that the test
// makes on a bridge of its own (ip netns add, veth pairs, a bridge with the
// first address of a private /24), each with an agent that answers GET of
// sysObjectID.0.  Broadcasts go to that /24's broadcast address only.  Needs
// the right to make namespaces (root or CAP_NET_ADMIN); tests skip without it.
//
// The agents are scripted responders, not snmpd: snmpd 5.9 bound to the
// wildcard address answers a broadcast request from the broadcast address,
// which the system refuses (ENETUNREACH), so it never answers a broadcast.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "scripted_peer.h"
#include "snmpd_agent.h"

namespace prnmgr_test {

class NetnsLab {
 public:
  NetnsLab() = default;
  ~NetnsLab();
  NetnsLab(const NetnsLab&) = delete;
  NetnsLab& operator=(const NetnsLab&) = delete;

  // The bridge and `members` namespaces on it; false with the reason when
  // they cannot be made (everything made so far is removed again).
  bool Create(int members, std::string* reason);
  // An agent in every namespace on 0.0.0.0:port; member i answers with the
  // sysObjectID given for it.
  bool StartAgents(std::uint16_t port, const std::vector<std::string>& sys_object_ids, std::string* error);

  // Debian's snmpd of the fixture printer (with its SNMPv3 users) in every
  // namespace, instead of the scripted agents.  snmpd does not answer a
  // datagram sent to a broadcast address, so each namespace has a relay on
  // 0.0.0.0:port that passes every datagram to its snmpd (on the namespace's
  // 127.0.0.1:port + 1) and sends the answer back from its own address.
  bool StartSnmpdAgents(std::uint16_t port, std::string* error);

  // Routes every destination that has no route of its own (the limited
  // broadcast 255.255.255.255 among them) over the bridge.  Only inside the
  // process's private network (EnterPrivateNetwork): false there otherwise.
  bool RouteEverythingOverBridge(std::string* error);

  std::string BroadcastAddress() const { return prefix_ + "255"; }
  std::string MemberAddress(int i) const { return prefix_ + std::to_string(2 + i); }
  int members() const { return static_cast<int>(namespaces_.size()); }

 private:
  void Remove();

  std::string prefix_;  // "10.231.N."
  std::string bridge_;
  std::vector<std::string> namespaces_;
  std::vector<std::string> host_links_;
  std::vector<std::unique_ptr<ScriptedPeer>> agents_;
  std::vector<std::unique_ptr<SnmpdAgent>> snmpd_agents_;
};

}  // namespace prnmgr_test
