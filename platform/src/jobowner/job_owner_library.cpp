/*
 * Answers job owner and host address queries with "@JOAU=" and "@HOAD=" texts and keeps a log of
 * the queries. Each output entry first works out an optional text, where no value means refusal,
 * then logs it, then passes it to Answer, which alone handles the caller's buffer and size. The
 * log and the address override share one mutex. It is not recursive, so Log must be called without
 * holding it.
 */
#include "platform/job_owner_library.h"

#include <cstring>
#include <mutex>

#include "platform/layer.h"
#include "platform/network.h"
#include "platform/profile.h"

namespace plat::jobowner {
namespace {

struct State {
  std::optional<std::string> host_address;
  std::vector<std::string> calls;
};

std::mutex& Mutex() {
  static std::mutex mutex;
  return mutex;
}

State& S() {
  static State state;
  return state;
}

// Assigning a fresh State drops both the address override and the log.
ResetRegistration g_reset("plat.jobowner", ResetRank::kSystemServices, [] {
  std::lock_guard hold(Mutex());
  S() = State{};
});

void Log(std::string line, const std::optional<std::string>& made) {
  line += " -> ";
  line += made ? *made : "refused";
  std::lock_guard hold(Mutex());
  S().calls.push_back(std::move(line));
}

// Length is counted in UTF-16 units. Control characters, DEL, quotes and backslashes are refused,
// and so is a text made only of spaces, where the ideographic space U+3000 counts as a space too.
bool IsValidOwner(std::u16string_view text) {
  if (text.empty() || text.size() > static_cast<std::size_t>(kMaxOwnerUnits)) return false;
  bool blank = true;
  for (const char16_t unit : text) {
    if (unit < 0x20 || unit == 0x7F || unit == u'"' || unit == u'\\') return false;
    if (unit != u' ' && unit != u'\x3000') blank = false;
  }
  return !blank;
}

// A name of the system (user or computer) that a job text may carry.
bool IsWritableName(std::u16string_view text) {
  if (text.empty()) return false;
  for (const char16_t unit : text) {
    if (unit < 0x20 || unit == 0x7F || unit == u'"' || unit == u'\\') return false;
  }
  return true;
}

// Writes the text when it fits with its NUL; the answer of an output entry.
int Answer(const std::optional<std::string>& text, char* buffer, WORD* size, WORD* extra) {
  if (!buffer || !size) return 0;
  // The size is both input and output, so the capacity is read before it is overwritten.
  const WORD capacity = *size;
  // A 12-byte text needs a capacity of 13. With 12 the buffer gets an empty string, size becomes
  // 13 and the result is 0; with 13 the text is written and size becomes 12, without the NUL.
  if (!text || text->size() + 1 > capacity) {
    if (capacity > 0) buffer[0] = '\0';
    *size = text && text->size() + 1 <= 0xFFFF ? static_cast<WORD>(text->size() + 1) : 0;
    return 0;
  }
  std::memcpy(buffer, text->data(), text->size());
  buffer[text->size()] = '\0';
  *size = static_cast<WORD>(text->size());
  if (extra) *extra = 0;
  return 1;
}

std::optional<std::string> HostAddressText() {
  std::optional<std::string> chosen;
  {
    // The override is copied so that the mutex is free again before the adapters are read.
    std::lock_guard hold(Mutex());
    chosen = S().host_address;
  }
  if (chosen) {
    // An empty override means that there is no address at all; only an unset one leads on to the
    // adapters.
    if (chosen->empty()) return std::nullopt;
    return "@HOAD=" + *chosen;
  }
  for (const NetworkAdapter& adapter : CurrentNetworkHost().adapters) {
    if (!adapter.up || adapter.type == kIfTypeSoftwareLoopback) continue;
    for (const UnicastAddress& unicast : adapter.addresses) {
      const IpAddress& address = unicast.address;
      // The first usable IPv4 address in adapter order wins.
      if (address.IsV4() && !address.IsLoopback() && !address.IsLinkLocal() && !address.IsUnspecified())
        return "@HOAD=" + address.ToString();
    }
  }
  return std::nullopt;
}

}  // namespace

int IsValidJobOwnerStringCodeAndLength(const WCHAR* text, int length) {
  // The sign is checked before the cast, since a negative length would turn into a huge size.
  const bool valid = text && length >= 0 && IsValidOwner(std::u16string_view(text, static_cast<std::size_t>(length)));
  Log("IsValid(" + std::to_string(length) + ")", valid ? std::optional<std::string>("valid") : std::nullopt);
  return valid ? 1 : 0;
}

int GetJobOwnerFromInput(WORD code, const WCHAR* name, WORD kind, void*, char* buffer, WORD* size, WORD* extra) {
  const std::u16string owner = name ? std::u16string(name) : std::u16string();
  std::optional<std::string> text;
  if (code == kCode && kind == kKind && IsValidOwner(owner)) text = "@JOAU=" + ToUtf8(owner);
  Log("FromInput(" + std::to_string(code) + "," + ToUtf8(owner) + "," + std::to_string(kind) + ")", text);
  return Answer(text, buffer, size, extra);
}

int GetJobOwnerFromUserHostName(WORD code, WORD kind, void*, char* buffer, WORD* size, WORD* extra) {
  const SystemProfile profile = GetSystemProfile();
  std::optional<std::string> text;
  // User "ann" on computer "PC1" gives "@JOAU=ann\PC1". The backslash is the separator, which is
  // why IsWritableName refuses it inside either name.
  if (code == kCode && kind == kKind && IsWritableName(profile.user_name) && IsWritableName(profile.computer_name))
    text = "@JOAU=" + ToUtf8(profile.user_name) + "\\" + ToUtf8(profile.computer_name);
  Log("FromUserHostName(" + std::to_string(code) + "," + std::to_string(kind) + ")", text);
  return Answer(text, buffer, size, extra);
}

int GetHostAddress(char* buffer, WORD* size, WORD* extra) {
  const std::optional<std::string> text = HostAddressText();
  Log("HostAddress", text);
  return Answer(text, buffer, size, extra);
}

// There is no text for this query, so it is logged as refused and Answer returns 0.
int GetNup(char* buffer, WORD* size, WORD* extra) {
  Log("Nup", std::nullopt);
  return Answer(std::nullopt, buffer, size, extra);
}

void SetHostAddress(std::optional<std::string> address) {
  std::lock_guard hold(Mutex());
  S().host_address = std::move(address);
}

const std::vector<std::string>& Calls() {
  std::lock_guard hold(Mutex());
  return S().calls;
}

}  // namespace plat::jobowner
