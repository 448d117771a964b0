// GUIDs and RPC UUIDs: creation (random version-4 UUIDs), text forms and
// failure injection.
#include <sys/random.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>

#include "platform/com.h"
#include "platform/layer.h"

namespace plat {
namespace {

// Hands out GUIDs from a queue filled in advance or from the kernel's random source, converts them
// to and from text, and can be told to report chosen failures. The setters and QueueGuids change
// one mutex-guarded state, which the creation and UUID-to-text calls consult first. Both creation
// calls end in NextGuid; the conversions meet in GuidToString and ParseGuid. The mutex is not
// recursive, so a creation call copies its injected status under the lock and releases it before
// NextGuid locks again.
struct GuidState {
  std::mutex mutex;
  RPC_STATUS uuid_create = RPC_S_OK;
  HRESULT co_create_guid = S_OK;
  RPC_STATUS uuid_to_string = RPC_S_OK;
  std::deque<GUID> queued;
};

// A function-local static is built on first use, so the state exists whichever static object or
// caller asks for it first.
GuidState& State() {
  static GuidState state;
  return state;
}

// Puts the three injected results back to success and drops unused queued values, so nothing set
// up earlier carries over a reset.
ResetRegistration reset_guids("guids", ResetRank::kUserAndCom, [] {
  GuidState& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.uuid_create = RPC_S_OK;
  s.co_create_guid = S_OK;
  s.uuid_to_string = RPC_S_OK;
  s.queued.clear();
});

// getrandom may deliver fewer bytes than asked, so the loop advances by what arrived until size is
// zero. On false the buffer may be partly filled.
bool RandomBytes(void* out, std::size_t size) {
  auto* p = static_cast<unsigned char*>(out);
  while (size > 0) {
    ssize_t n = ::getrandom(p, size, 0);
    if (n < 0) {
      // A signal interrupted the call before it delivered anything; trying again is correct, not
      // an error.
      if (errno == EINTR) continue;
      return false;
    }
    p += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// A queued value, else a random version-4 UUID.
bool NextGuid(GUID* guid) {
  {
    // The lock covers just the queue and ends with this block, so the random source is read
    // without holding it.
    GuidState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!s.queued.empty()) {
      *guid = s.queued.front();
      // Queued values come out in the order they went in, each once, and exactly as given: the
      // version and variant bits are not forced on them.
      s.queued.pop_front();
      return true;
    }
  }
  unsigned char bytes[16];
  if (!RandomBytes(bytes, sizeof bytes)) return false;
  // Keeps the low four bits and sets the high four to 4: 0xAB becomes 0x4B. This byte leads the
  // third text group, which therefore starts with 4.
  bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);  // version 4
  // Fixes the top two bits to 10, so the byte lies between 0x80 and 0xBF: 0xFF becomes 0xBF.
  bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant
  // The text form shows Data1..Data3 as numbers: fill them so that the text
  // reads the bytes in order.
  guid->Data1 = (static_cast<std::uint32_t>(bytes[0]) << 24) | (static_cast<std::uint32_t>(bytes[1]) << 16) |
                (static_cast<std::uint32_t>(bytes[2]) << 8) | bytes[3];
  // High byte first, whatever the machine's byte order: bytes 0x12 and 0x34 give 0x1234, printed
  // as "1234". Copying the memory on a little-endian machine would print "3412".
  guid->Data2 = static_cast<std::uint16_t>((bytes[4] << 8) | bytes[5]);
  guid->Data3 = static_cast<std::uint16_t>((bytes[6] << 8) | bytes[7]);
  std::memcpy(guid->Data4, bytes + 8, 8);
  return true;
}

// The value 0 to 15 of a hex digit in either case, or -1, which ParseGuid takes as a reason to
// refuse the whole text.
int HexValue(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

}  // namespace

// The status stays in force for later UuidCreate calls until it is set again or reset; it is not
// used up by one call.
void SetUuidCreateStatus(RPC_STATUS status) {
  std::lock_guard<std::mutex> lock(State().mutex);
  State().uuid_create = status;
}

void SetCoCreateGuidResult(HRESULT result) {
  std::lock_guard<std::mutex> lock(State().mutex);
  State().co_create_guid = result;
}

void SetUuidToStringStatus(RPC_STATUS status) {
  std::lock_guard<std::mutex> lock(State().mutex);
  State().uuid_to_string = status;
}

// Appends behind values still waiting. CoCreateGuid and UuidCreate draw from this same queue, so
// the order of calls across both decides who gets which value.
void QueueGuids(std::vector<GUID> guids) {
  std::lock_guard<std::mutex> lock(State().mutex);
  for (const auto& g : guids) State().queued.push_back(g);
}

// One flag picks both the braces and the digit case: true gives 38 characters with upper-case
// digits, false 36 with lower-case ones.
std::u16string GuidToString(const GUID& g, bool braces_upper) {
  const char* digits = braces_upper ? "0123456789ABCDEF" : "0123456789abcdef";
  std::u16string out;
  auto hex = [&](std::uint64_t v, int n) {
    // Writes n digits from the highest down, keeping leading zeros: 0x1A with n = 4 shifts by 12,
    // 8, 4 and 0 and gives "001A".
    for (int i = n - 1; i >= 0; --i) out += static_cast<char16_t>(digits[(v >> (4 * i)) & 0xF]);
  };
  if (braces_upper) out += u'{';
  hex(g.Data1, 8);
  out += u'-';
  hex(g.Data2, 4);
  out += u'-';
  hex(g.Data3, 4);
  out += u'-';
  hex(g.Data4[0], 2);
  hex(g.Data4[1], 2);
  out += u'-';
  for (int i = 2; i < 8; ++i) hex(g.Data4[i], 2);
  if (braces_upper) out += u'}';
  return out;
}

// Accepts the 36-character form, bare or in braces, with digits of either case. Anything else
// gives nullopt.
std::optional<GUID> ParseGuid(std::u16string_view text) {
  if (text.size() == 38 && text.front() == u'{' && text.back() == u'}') text = text.substr(1, 36);
  if (text.size() != 36) return std::nullopt;
  std::uint8_t bytes[16];
  std::size_t b = 0;
  for (std::size_t i = 0; i < 36;) {
    // The dashes stand at fixed places. The groups between them have 8, 4, 4, 4 and 12 digits, all
    // even, so reading pairs never runs past index 35 and fills exactly 16 bytes.
    if (i == 8 || i == 13 || i == 18 || i == 23) {
      if (text[i] != u'-') return std::nullopt;
      ++i;
      continue;
    }
    int hi = HexValue(text[i]), lo = HexValue(text[i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    bytes[b++] = static_cast<std::uint8_t>(hi * 16 + lo);
    i += 2;
  }
  GUID g;
  // The inverse of the layout NextGuid uses, so that GuidToString of the result gives the same
  // digits back.
  g.Data1 = (static_cast<std::uint32_t>(bytes[0]) << 24) | (static_cast<std::uint32_t>(bytes[1]) << 16) |
            (static_cast<std::uint32_t>(bytes[2]) << 8) | bytes[3];
  g.Data2 = static_cast<std::uint16_t>((bytes[4] << 8) | bytes[5]);
  g.Data3 = static_cast<std::uint16_t>((bytes[6] << 8) | bytes[7]);
  std::memcpy(g.Data4, bytes + 8, 8);
  return g;
}

}  // namespace plat

extern "C" {

HRESULT CoCreateGuid(GUID* guid) {
  if (!guid) return E_INVALIDARG;
  HRESULT injected;
  {
    std::lock_guard<std::mutex> lock(plat::State().mutex);
    injected = plat::State().co_create_guid;
  }
  // An injected failure leaves both the output and the queue untouched. An injected success code
  // other than S_OK does not pass through: the result is then S_OK or E_FAIL.
  if (FAILED(injected)) return injected;
  return plat::NextGuid(guid) ? S_OK : E_FAIL;
}

RPC_STATUS UuidCreate(UUID* uuid) {
  if (!uuid) return ERROR_INVALID_PARAMETER;
  RPC_STATUS injected;
  {
    std::lock_guard<std::mutex> lock(plat::State().mutex);
    injected = plat::State().uuid_create;
  }
  if (injected != RPC_S_OK) {
    // RPC_S_UUID_LOCAL_ONLY still delivers a value, as on Windows.
    if (injected == RPC_S_UUID_LOCAL_ONLY) plat::NextGuid(uuid);
    return injected;
  }
  // When no random bytes can be had, the failure is reported as RPC_S_UUID_NO_ADDRESS.
  return plat::NextGuid(uuid) ? RPC_S_OK : RPC_S_UUID_NO_ADDRESS;
}

RPC_STATUS UuidToStringW(const UUID* uuid, RPC_WSTR* text) {
  if (!uuid || !text) return ERROR_INVALID_PARAMETER;
  {
    std::lock_guard<std::mutex> lock(plat::State().mutex);
    if (plat::State().uuid_to_string != RPC_S_OK) {
      *text = nullptr;
      return plat::State().uuid_to_string;
    }
  }
  std::u16string s = plat::GuidToString(*uuid);
  // The string is allocated with malloc because RpcStringFreeW releases it with free; the caller
  // owns it. The extra element holds the terminator, 37 in all.
  auto* out = static_cast<WCHAR*>(std::malloc((s.size() + 1) * sizeof(WCHAR)));
  if (!out) return RPC_S_OUT_OF_MEMORY;
  std::memcpy(out, s.c_str(), (s.size() + 1) * sizeof(WCHAR));
  *text = out;
  return RPC_S_OK;
}

RPC_STATUS UuidToStringA(const UUID* uuid, RPC_CSTR* text) {
  if (!uuid || !text) return ERROR_INVALID_PARAMETER;
  {
    std::lock_guard<std::mutex> lock(plat::State().mutex);
    if (plat::State().uuid_to_string != RPC_S_OK) {
      *text = nullptr;
      return plat::State().uuid_to_string;
    }
  }
  // The text is hex digits and dashes, so UTF-8 needs one byte per character.
  std::string s = plat::ToUtf8(plat::GuidToString(*uuid));
  auto* out = static_cast<unsigned char*>(std::malloc(s.size() + 1));
  if (!out) return RPC_S_OUT_OF_MEMORY;
  std::memcpy(out, s.c_str(), s.size() + 1);
  *text = out;
  return RPC_S_OK;
}

RPC_STATUS RpcStringFreeW(RPC_WSTR* text) {
  if (!text) return ERROR_INVALID_PARAMETER;
  // free accepts null, and the pointer is cleared afterwards, so a second call on the same
  // variable does nothing.
  std::free(*text);
  *text = nullptr;
  return RPC_S_OK;
}

RPC_STATUS RpcStringFreeA(RPC_CSTR* text) {
  if (!text) return ERROR_INVALID_PARAMETER;
  std::free(*text);
  *text = nullptr;
  return RPC_S_OK;
}

RPC_STATUS UuidFromStringW(RPC_WSTR text, UUID* uuid) {
  if (!uuid) return ERROR_INVALID_PARAMETER;
  // No text, or an empty one, is not an error here: it yields the nil UUID.
  if (!text || !*text) {
    *uuid = GUID_NULL;
    return RPC_S_OK;
  }
  std::u16string_view view(text, plat::WideLength(text));
  // ParseGuid would also take the braced form; this check limits the call to the bare 36
  // characters. On failure the output is not written.
  if (view.size() != 36) return RPC_S_INVALID_STRING_UUID;
  auto g = plat::ParseGuid(view);
  if (!g) return RPC_S_INVALID_STRING_UUID;
  *uuid = *g;
  return RPC_S_OK;
}

int StringFromGUID2(REFGUID guid, LPOLESTR text, int size) {
  std::u16string s = plat::GuidToString(guid, true);
  // The size counts the terminator: 38 characters need 39 elements. With 38 nothing is written and
  // 0 is returned.
  if (!text || size < static_cast<int>(s.size() + 1)) return 0;
  std::memcpy(text, s.c_str(), (s.size() + 1) * sizeof(WCHAR));
  return static_cast<int>(s.size() + 1);
}

HRESULT CLSIDFromString(LPCOLESTR text, LPCLSID clsid) {
  if (!clsid) return E_INVALIDARG;
  if (!text) {
    *clsid = GUID_NULL;
    return S_OK;
  }
  std::u16string_view view(text, plat::WideLength(text));
  // Only the braced form passes: 38 characters that lack the braces are refused inside ParseGuid,
  // and the bare 36 are refused here.
  auto g = view.size() == 38 ? plat::ParseGuid(view) : std::nullopt;
  if (!g) return CO_E_CLASSSTRING;
  *clsid = *g;
  return S_OK;
}

HRESULT IIDFromString(LPCOLESTR text, LPIID iid) {
  if (!iid) return E_INVALIDARG;
  if (!text) {
    *iid = GUID_NULL;
    return S_OK;
  }
  std::u16string_view view(text, plat::WideLength(text));
  auto g = view.size() == 38 ? plat::ParseGuid(view) : std::nullopt;
  // The same parsing as CLSIDFromString, but malformed text is reported with a different code.
  if (!g) return E_INVALIDARG;
  *iid = *g;
  return S_OK;
}

}  // extern "C"
