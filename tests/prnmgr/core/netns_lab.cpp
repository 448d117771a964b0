/*
 * Builds a small virtual network with the ip command and puts an SNMP responder in each of its
 * namespaces. Create has to come first: both Start methods walk namespaces_, which it fills, and
 * with an empty list they start nothing and still return true. Scripted responders and relays both
 * live in agents_, while the snmpd processes behind the relays live in snmpd_agents_. Names are
 * recorded as soon as the thing they name exists, so Remove can undo a half-finished setup.
 */
#include "netns_lab.h"

#include <unistd.h>

#include "net_test_util.h"
#include "snmpd_agent.h"

namespace prnmgr_test {
namespace {

// Runs ip with the arguments: true when it succeeds; its output when asked.
bool Ip(const std::vector<std::string>& arguments, std::string* output = nullptr) {
  int status = 0;
  std::string out = RunCommand("ip", arguments, &status);
  // The output is handed over on failure too, because callers put it in their error text.
  if (output) *output = out;
  return status == 0;
}

}  // namespace

NetnsLab::~NetnsLab() { Remove(); }

bool NetnsLab::Create(int members, std::string* reason) {
  // At most five digits, since Linux limits interface names to 15 characters: process 1234567
  // gives "qvh34567x0" for member 0.
  std::string id = std::to_string(::getpid() % 100000);
  // A /24 of 10.231.0.0/16 that the host does not route yet.
  for (int n = ::getpid() % 250, tries = 0; tries < 250 && prefix_.empty(); ++tries, n = (n + 1) % 250) {
    std::string net = "10.231." + std::to_string(n) + ".";
    std::string routes;
    // A failing ip ends the search with prefix_ still empty, which the check below reports.
    if (!Ip({"-4", "route", "show", "to", "match", net + "77"}, &routes)) break;
    // Only the default route may hold it.
    if (routes.find(net) == std::string::npos) prefix_ = net;
  }
  if (prefix_.empty()) {
    *reason = "no free private /24 for the namespaces";
    return false;
  }
  bridge_ = "qvbr" + id;
  std::string failed;
  if (!Ip({"link", "add", bridge_, "type", "bridge"}, &failed)) {
    *reason = "cannot make a bridge (" + failed + "); network namespaces need root or CAP_NET_ADMIN";
    bridge_.clear();
    return false;
  }
  bool ok = Ip({"addr", "add", prefix_ + "1/24", "brd", "+", "dev", bridge_}) && Ip({"link", "set", bridge_, "up"});
  for (int i = 0; ok && i < members; ++i) {
    std::string ns = "qvns" + id + "-" + std::to_string(i);
    std::string host = "qvh" + id + "x" + std::to_string(i);
    std::string peer = "qvp" + id + "x" + std::to_string(i);
    ok = Ip({"netns", "add", ns}, &failed);
    if (!ok) break;
    namespaces_.push_back(ns);
    ok = Ip({"link", "add", host, "type", "veth", "peer", "name", peer}, &failed);
    if (!ok) break;
    // Only the host end is recorded; deleting one end of a veth pair deletes the other, even
    // inside a namespace.
    host_links_.push_back(host);
    // The peer moves first, because the later commands look it up by name inside the namespace. A
    // new namespace has its loopback down, and the snmpd relay needs it.
    ok = Ip({"link", "set", peer, "netns", ns}, &failed) && Ip({"link", "set", host, "master", bridge_}, &failed) &&
         Ip({"link", "set", host, "up"}, &failed) &&
         Ip({"netns", "exec", ns, "ip", "addr", "add", MemberAddress(i) + "/24", "brd", "+", "dev", peer}, &failed) &&
         Ip({"netns", "exec", ns, "ip", "link", "set", peer, "up"}, &failed) &&
         Ip({"netns", "exec", ns, "ip", "link", "set", "lo", "up"}, &failed);
  }
  if (!ok) {
    *reason = "cannot set up the network namespaces: " + failed;
    Remove();
    return false;
  }
  return true;
}

bool NetnsLab::StartAgents(std::uint16_t port, const std::vector<std::string>& sys_object_ids, std::string* error) {
  for (std::size_t i = 0; i < namespaces_.size(); ++i) {
    auto agent = std::make_unique<ScriptedPeer>(namespaces_[i], std::vector<std::string>{"0.0.0.0"}, port);
    if (!agent->ok()) {
      *error = agent->error();
      return false;
    }
    std::string id = i < sys_object_ids.size() ? sys_object_ids[i] : "1.3.6.1.4.1.32473.1.11.93.1.39.4.1";
    // The handler outlives this loop pass, so it holds its own copy of id. Requests that do not
    // decode or are not GET get no reply.
    agent->set_handler([id](const PeerDatagram& d, int) {
      SeenRequest r = DecodeRequest(d.bytes);
      if (!r.ok || r.type != PMS_PDU_GET) return std::vector<PeerReply>{};
      if (r.oids != std::vector<std::string>{"1.3.6.1.2.1.1.2.0"})
        return std::vector<PeerReply>{Reply(EchoResponse(r, 2, 1))};
      return std::vector<PeerReply>{Reply(ResponseMessage(r.request_id, {{r.oids[0], PMS_TAG_OID, id}}))};
    });
    agents_.push_back(std::move(agent));
  }
  return true;
}

bool NetnsLab::StartSnmpdAgents(std::uint16_t port, std::string* error) {
  // The port must be below 65535, or the sum wraps to 0.
  const std::uint16_t agent_port = static_cast<std::uint16_t>(port + 1);
  for (const std::string& ns : namespaces_) {
    std::unique_ptr<SnmpdAgent> agent =
        SnmpdAgent::Start({"udp:127.0.0.1:" + std::to_string(agent_port)}, {"ip", "netns", "exec", ns}, error);
    if (!agent) return false;
    snmpd_agents_.push_back(std::move(agent));
    // The relay's handler runs on its thread inside the namespace, so its
    // exchange reaches the namespace's own loopback.
    auto relay = std::make_unique<ScriptedPeer>(ns, std::vector<std::string>{"0.0.0.0"}, port);
    if (!relay->ok()) {
      *error = relay->error();
      return false;
    }
    relay->set_handler([agent_port](const PeerDatagram& d, int) {
      std::vector<std::uint8_t> answer = ExchangeWithAgent(d.bytes, "127.0.0.1", agent_port, 1000);
      // No answer from snmpd becomes no reply, so the requester sees silence.
      return answer.empty() ? std::vector<PeerReply>{} : std::vector<PeerReply>{PeerReply{answer, 0}};
    });
    agents_.push_back(std::move(relay));
  }
  return true;
}

bool NetnsLab::RouteEverythingOverBridge(std::string* error) {
  if (!InPrivateNetwork()) {
    *error = "the default route is only changed inside the process's private network";
    return false;
  }
  std::string out;
  if (bridge_.empty() || !Ip({"route", "add", "default", "dev", bridge_}, &out)) {
    *error = "cannot route over the bridge: " + out;
    return false;
  }
  return true;
}

// Relays go before the snmpd processes they forward to. The lists are emptied at the end, so the
// destructor finds nothing left to delete after a failed Create.
void NetnsLab::Remove() {
  agents_.clear();
  snmpd_agents_.clear();
  for (const std::string& link : host_links_) Ip({"link", "del", link});
  for (const std::string& ns : namespaces_) Ip({"netns", "del", ns});
  if (!bridge_.empty()) Ip({"link", "del", bridge_});
  host_links_.clear();
  namespaces_.clear();
  bridge_.clear();
}

}  // namespace prnmgr_test
