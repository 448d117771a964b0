#include "platform/layer.h"

#include <algorithm>
#include <mutex>
#include <utility>
#include <vector>

namespace plat {
namespace {

struct ResetEntry {
  std::string name;
  const void* owner;
  ResetRank rank;
  std::function<void()> reset;
  // Tells a registration apart from a later one of the same name and owner
  // (an object made again at the same address).
  unsigned long long serial;
};

// Never destroyed: registrations are removed while static objects go, in any
// order.
std::mutex& ResetMutex() {
  static auto* m = new std::mutex;
  return *m;
}

std::vector<ResetEntry>& ResetEntries() {
  static auto* entries = new std::vector<ResetEntry>;
  return *entries;
}

unsigned long long g_next_serial = 0;

}  // namespace

void RegisterReset(const std::string& name, ResetRank rank, std::function<void()> reset, const void* owner) {
  std::lock_guard<std::mutex> lock(ResetMutex());
  auto& entries = ResetEntries();
  auto it = std::find_if(entries.begin(), entries.end(),
                         [&](const ResetEntry& e) { return e.name == name && e.owner == owner; });
  if (it != entries.end()) {
    it->rank = rank;
    it->reset = std::move(reset);
  } else {
    entries.push_back({name, owner, rank, std::move(reset), ++g_next_serial});
  }
}

bool UnregisterReset(const std::string& name, const void* owner) {
  std::function<void()> gone;  // destroyed once the lock is left
  std::lock_guard<std::mutex> lock(ResetMutex());
  auto& entries = ResetEntries();
  auto it = std::find_if(entries.begin(), entries.end(),
                         [&](const ResetEntry& e) { return e.name == name && e.owner == owner; });
  if (it == entries.end()) return false;
  gone = std::move(it->reset);
  entries.erase(it);
  return true;
}

void ResetAll() {
  // The order is taken once; each reset is looked up again before it runs,
  // since an earlier one may have removed it (a module unloaded by the
  // library reset takes its registrations with it).
  std::vector<std::pair<ResetRank, unsigned long long>> order;
  {
    std::lock_guard<std::mutex> lock(ResetMutex());
    for (const ResetEntry& e : ResetEntries()) order.emplace_back(e.rank, e.serial);
  }
  std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& step : order) {
    const unsigned long long serial = step.second;
    std::function<void()> reset;
    {
      std::lock_guard<std::mutex> lock(ResetMutex());
      const auto& entries = ResetEntries();
      auto it = std::find_if(entries.begin(), entries.end(), [&](const ResetEntry& e) { return e.serial == serial; });
      if (it == entries.end()) continue;
      reset = it->reset;
    }
    reset();
  }
}

std::string ToUtf8(std::u16string_view text) {
  // An ASCII start (the whole of most texts) is copied unit by unit.
  std::size_t ascii = 0;
  while (ascii < text.size() && text[ascii] < 0x80) ++ascii;
  std::string out(ascii, '\0');
  for (std::size_t i = 0; i < ascii; ++i) out[i] = static_cast<char>(text[i]);
  if (ascii == text.size()) return out;
  out.reserve(text.size() + (text.size() - ascii) * 2);
  for (std::size_t i = ascii; i < text.size(); ++i) {
    char32_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;
    }
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

std::u16string ToUtf16(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  std::size_t i = 0;
  auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  while (i < text.size()) {
    unsigned char b = byte(i);
    char32_t c;
    std::size_t extra;
    if (b < 0x80) {
      c = b;
      extra = 0;
    } else if ((b & 0xE0) == 0xC0) {
      c = b & 0x1F;
      extra = 1;
    } else if ((b & 0xF0) == 0xE0) {
      c = b & 0x0F;
      extra = 2;
    } else if ((b & 0xF8) == 0xF0) {
      c = b & 0x07;
      extra = 3;
    } else {
      out += u'\uFFFD';
      ++i;
      continue;
    }
    bool ok = i + extra < text.size();
    for (std::size_t k = 1; ok && k <= extra; ++k) {
      if ((byte(i + k) & 0xC0) != 0x80)
        ok = false;
      else
        c = (c << 6) | (byte(i + k) & 0x3F);
    }
    static constexpr char32_t kMin[] = {0, 0x80, 0x800, 0x10000};
    if (!ok || c < kMin[extra] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
      out += u'\uFFFD';
      ++i;
      continue;
    }
    if (c >= 0x10000) {
      c -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (c >> 10));
      out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    } else {
      out += static_cast<char16_t>(c);
    }
    i += extra + 1;
  }
  return out;
}

std::size_t WideLength(const WCHAR* text) {
  if (!text) return 0;
  std::size_t n = 0;
  while (text[n]) ++n;
  return n;
}

namespace {
// FoldAscii, inlined into the loops that compare text by text: a call of the
// exported function per character costs more than the fold.
inline char16_t Fold(char16_t c) { return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - u'a' + u'A') : c; }
}  // namespace

char16_t FoldAscii(char16_t c) { return Fold(c); }

bool EqualsNoCase(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (Fold(a[i]) != Fold(b[i])) return false;
  return true;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 32);
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 32);
    if (x != y) return false;
  }
  return true;
}

}  // namespace plat
