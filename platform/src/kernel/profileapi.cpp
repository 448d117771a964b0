// INI files: parsed afresh on every call into lines, sections and entries;
// writes change the lines they must and write the whole file back.
#include "platform/profileapi.h"

#include <sys/stat.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/codepage.h"
#include "platform/kernel.h"
#include "platform/layer.h"
#include "platform/paths.h"

namespace {

// Case folding for section and key names: ASCII, Latin-1, Latin Extended-A,
// Greek, Cyrillic and the full-width Latin letters (what names in INI files
// are made of).
char16_t Fold(char16_t c) {
  if (c < 0x80) return plat::FoldAscii(c);
  // In these ranges the capital lies 0x20 lower: 0xE9 becomes 0xC9, 0x430 becomes 0x410. 0xF7 is
  // the division sign and 0x3C2 the final sigma, which have no capital at that distance.
  if ((c >= 0xE0 && c <= 0xFE && c != 0xF7) || (c >= 0x3B1 && c <= 0x3C9 && c != 0x3C2) || (c >= 0x430 && c <= 0x44F) ||
      (c >= 0xFF41 && c <= 0xFF5A))
    return static_cast<char16_t>(c - 0x20);
  // The capital of this letter lies outside Latin-1, so the subtraction above cannot reach it.
  if (c == 0xFF) return 0x178;
  if (c >= 0x450 && c <= 0x45F) return static_cast<char16_t>(c - 0x50);
  // The characters left out have no partner next to them and would be folded onto an unrelated
  // letter.
  if (c >= 0x100 && c <= 0x17F && c != 0x130 && c != 0x131 && c != 0x138 && c != 0x149 && c != 0x17F) {
    // Pairs: even upper, odd lower, except 0x139..0x148 and 0x179..0x17E where odd is upper.
    bool odd_upper = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
    // Here 0x13A folds to 0x139; in the ordinary pairs below, 0x101 folds to 0x100.
    if (odd_upper) return (c % 2 == 0) ? static_cast<char16_t>(c - 1) : c;
    return (c % 2 == 1) ? static_cast<char16_t>(c - 1) : c;
  }
  return c;
}

// Fold maps one unit to one unit, so names of different length can never match.
bool SameName(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (Fold(a[i]) != Fold(b[i])) return false;
  return true;
}

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t'; }

std::u16string Trim(std::u16string_view s) {
  std::size_t b = 0, e = s.size();
  while (b < e && IsBlank(s[b])) ++b;
  while (e > b && IsBlank(s[e - 1])) --e;
  return std::u16string(s.substr(b, e - b));
}

// Used for the default value of a read, whose leading blanks are kept.
std::u16string TrimRight(std::u16string_view s) {
  std::size_t e = s.size();
  while (e > 0 && IsBlank(s[e - 1])) --e;
  return std::u16string(s.substr(0, e));
}

// Taken from the byte order mark: a file without one counts as kAnsi.
enum class Encoding { kAnsi, kUtf8, kUtf16 };

struct Line {
  std::u16string text;
  std::u16string end;  // "\r\n", "\n", "\r" or "" for a last line without one
};

struct Entry {
  std::u16string key;    // trimmed
  std::u16string value;  // trimmed, quotes kept
  // Tells "key" from "key=", which both have an empty value; ReadSection gives each back in its
  // own form.
  bool has_equals;
  // An index into Document::lines. Inserting or erasing lines makes later indexes stale, so Write
  // makes one change and saves without using them again.
  std::size_t line;
};

struct Section {
  std::u16string name;
  std::size_t header_line;
  std::vector<Entry> entries;
};

// The lines are what Save writes; the sections are an index over them built by Parse. A change
// made to the sections alone would never reach the file.
struct Document {
  bool exists = false;
  Encoding encoding = Encoding::kAnsi;
  std::vector<Line> lines;
  std::vector<Section> sections;

  // Every call looks section and key names up trimmed, as they are stored
  // (names in the file are trimmed when read, names written are trimmed).
  const Section* Find(std::u16string_view name) const {
    const std::u16string trimmed = Trim(name);
    // Of several sections with the same name the first is used, for reads and writes alike.
    for (auto& s : sections)
      if (SameName(s.name, trimmed)) return &s;
    return nullptr;
  }
};

const Entry* FindKey(const Section& section, std::u16string_view key) {
  const std::u16string trimmed = Trim(key);
  for (auto& e : section.entries)
    if (SameName(e.key, trimmed)) return &e;
  return nullptr;
}

// Held from loading to saving, so that two writers in this process cannot overwrite each other's
// change. It is not recursive: ReadSectionNames leaves the locking to ReadString.
std::mutex& ProfileMutex() {
  static std::mutex m;
  return m;
}

// "x.ini" lies in the Windows folder; anything with a folder is taken as it is.
std::u16string ResolveName(LPCWSTR file_name) {
  std::u16string name = file_name ? std::u16string(file_name) : u"win.ini";
  if (name.find_first_of(u"\\/:") == std::u16string::npos) return plat::WindowsFolder() + u"\\" + name;
  return name;
}

std::u16string Decode(const std::string& bytes, Encoding* encoding) {
  if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
      static_cast<unsigned char>(bytes[1]) == 0xFE) {
    *encoding = Encoding::kUtf16;
    std::u16string out;
    out.reserve((bytes.size() - 2) / 2);
    // Low byte first: 0x41 0x00 gives 0x0041. An odd byte at the end is dropped.
    for (std::size_t i = 2; i + 1 < bytes.size(); i += 2)
      out +=
          static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) | (static_cast<unsigned char>(bytes[i + 1]) << 8));
    return out;
  }
  if (bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) {
    *encoding = Encoding::kUtf8;
    return plat::ToUtf16(std::string_view(bytes).substr(3));
  }
  *encoding = Encoding::kAnsi;
  if (bytes.empty()) return {};
  // The first call, without a buffer, only measures; the second fills a string of exactly that
  // length.
  int n = MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
  if (n <= 0) return {};
  std::u16string out(static_cast<std::size_t>(n), u'\0');
  MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), out.data(), n);
  return out;
}

void Parse(const std::u16string& text, Document* doc) {
  std::size_t i = 0;
  // First pass: cut the text into lines, each with its own line end, so that joining them again
  // yields the same text. "\r\n" counts as one end, and text that finishes with a line end gets no
  // extra empty line.
  while (i < text.size()) {
    std::size_t e = i;
    while (e < text.size() && text[e] != u'\r' && text[e] != u'\n') ++e;
    Line line{text.substr(i, e - i), {}};
    if (e < text.size()) {
      std::size_t len = (text[e] == u'\r' && e + 1 < text.size() && text[e + 1] == u'\n') ? 2 : 1;
      line.end = text.substr(e, len);
      e += len;
    }
    doc->lines.push_back(std::move(line));
    i = e;
  }
  // Second pass: index headers and entries by line number. Blank lines and comments are skipped
  // here but stay in the lines, so a write preserves them.
  for (std::size_t n = 0; n < doc->lines.size(); ++n) {
    const std::u16string& t = doc->lines[n].text;
    std::size_t b = 0;
    while (b < t.size() && IsBlank(t[b])) ++b;
    if (b == t.size() || t[b] == u';') continue;
    if (t[b] == u'[') {
      std::size_t close = t.find(u']', b + 1);
      // Without a closing bracket the rest of the line is the name; text after a closing bracket
      // is ignored.
      std::u16string_view inner =
          std::u16string_view(t).substr(b + 1, close == std::u16string::npos ? std::u16string::npos : close - b - 1);
      doc->sections.push_back(Section{Trim(inner), n, {}});
      continue;
    }
    if (doc->sections.empty()) continue;  // before the first section: belongs to none
    // The first equals sign splits the line, so "a=b=c" has key "a" and value "b=c". Without one,
    // eq is npos and the whole line becomes the key.
    std::size_t eq = t.find(u'=');
    Entry entry;
    entry.line = n;
    entry.has_equals = eq != std::u16string::npos;
    entry.key = Trim(std::u16string_view(t).substr(0, eq));
    if (entry.has_equals) entry.value = Trim(std::u16string_view(t).substr(eq + 1));
    doc->sections.back().entries.push_back(std::move(entry));
  }
}

Document Load(const std::u16string& windows_path) {
  Document doc;
  std::string path = plat::MapPath(std::u16string_view(windows_path));
  struct stat st;
  // A missing path, or one that is no regular file, gives an empty document with exists false.
  // Write can still add to it and so create the file, in the ANSI code page by default.
  if (path.empty() || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return doc;
  std::ifstream in(path, std::ios::binary);
  if (!in) return doc;
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  doc.exists = true;
  Parse(Decode(bytes, &doc.encoding), &doc);
  return doc;
}

// Text in the ANSI code page when every character fits, else nothing.
std::optional<std::string> ToAnsiExact(const std::u16string& text) {
  // A zero length makes WideCharToMultiByte return 0, which below would read as "does not fit" and
  // turn an emptied file into UTF-16.
  if (text.empty()) return std::string();
  BOOL used_default = FALSE;
  int n =
      WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, &used_default);
  // used_default reports that some character had to be replaced; the caller must not store such a
  // lossy text.
  if (n <= 0 || used_default) return std::nullopt;
  std::string out(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr, &used_default);
  if (used_default) return std::nullopt;
  return out;
}

// On return the last error is ERROR_SUCCESS or the reason for the failure.
bool Save(const std::u16string& windows_path, Document* doc) {
  std::u16string text;
  for (auto& l : doc->lines) text += l.text + l.end;
  std::string bytes;
  if (doc->encoding == Encoding::kAnsi) {
    if (auto ansi = ToAnsiExact(text)) {
      bytes = std::move(*ansi);
    } else {
      doc->encoding = Encoding::kUtf16;  // keeps what the ANSI code page cannot hold
    }
  }
  // A separate test, not an else, because the ANSI branch may just have switched the encoding to
  // UTF-16.
  if (doc->encoding == Encoding::kUtf8) {
    bytes = "\xEF\xBB\xBF" + plat::ToUtf8(text);
  } else if (doc->encoding == Encoding::kUtf16) {
    bytes = "\xFF\xFE";
    for (char16_t c : text) {
      bytes += static_cast<char>(c & 0xFF);
      bytes += static_cast<char>(c >> 8);
    }
  }
  // OPEN_ALWAYS creates a missing file but does not empty an existing one; its old tail is cut off
  // after the write.
  HANDLE h = CreateFileW(windows_path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  // The order matters: SetEndOfFile cuts at the position the write reached, so it may run only
  // after all bytes are written. Without it, a shorter text would leave the end of the old file
  // behind.
  BOOL ok = WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
            written == bytes.size() && SetEndOfFile(h);
  // Read before CloseHandle, which could replace the error.
  DWORD error = GetLastError();
  CloseHandle(h);
  if (!ok) {
    SetLastError(error);
    return false;
  }
  SetLastError(ERROR_SUCCESS);
  return true;
}

bool HasLineBreak(std::u16string_view s) { return s.find_first_of(u"\r\n") != std::u16string_view::npos; }

// Without this, a section added after an unterminated "a=1" would give the line "a=1[new]".
void EnsureLastLineEnds(Document* doc) {
  if (!doc->lines.empty() && doc->lines.back().end.empty()) doc->lines.back().end = u"\r\n";
}

// The value rules of a single read: quotes of the same kind on both ends go.
std::u16string Unquote(const std::u16string& value) {
  // The length test keeps a lone quote from counting as both ends. Only one pair goes, and quotes
  // that differ stay.
  if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') && value.back() == value.front())
    return value.substr(1, value.size() - 2);
  return value;
}

// A list of strings in the caller's buffer, or one string.
DWORD CopyValue(std::u16string_view value, LPWSTR buffer, DWORD size) {
  if (!buffer || size == 0) return 0;
  // One unit is kept for the NUL, which the returned count leaves out: "abcdef" with size 4 gives
  // "abc" and 3.
  std::size_t n = std::min<std::size_t>(value.size(), size - 1);
  std::memcpy(buffer, value.data(), n * sizeof(WCHAR));
  buffer[n] = 0;
  return static_cast<DWORD>(n);
}

std::u16string JoinList(const std::vector<std::u16string>& items) {
  std::u16string list;
  // Each item ends in a NUL and one more closes the list: "a" and "b" become a, NUL, b, NUL, NUL,
  // five units.
  for (auto& s : items) {
    list += s;
    list += u'\0';
  }
  list += u'\0';
  if (items.empty()) list += u'\0';  // an empty list is two NULs
  return list;
}

DWORD CopyList(const std::u16string& list, LPWSTR buffer, DWORD size) {
  if (!buffer || size == 0) return 0;
  if (size == 1) {
    buffer[0] = 0;
    return 0;
  }
  // The list carries its own NULs, so it may fill the buffer exactly. The count leaves out the
  // last NUL: the five units of "a" and "b" return 4. Two units or fewer hold no text and return
  // 0.
  if (list.size() <= size) {
    std::memcpy(buffer, list.data(), list.size() * sizeof(WCHAR));
    return list.size() <= 2 ? 0 : static_cast<DWORD>(list.size() - 1);
  }
  // A cut list must still end in two NULs. The five-unit list of "a" and "b" with size 4 keeps a
  // and NUL, then gets two NULs, and returns 2.
  std::memcpy(buffer, list.data(), (size - 2) * sizeof(WCHAR));
  buffer[size - 2] = 0;
  buffer[size - 1] = 0;
  return size - 2;
}

// --- The "A" forms: text in and out in the ANSI code page ---------------------
std::optional<std::u16string> Widen(LPCSTR text) {
  // Null must stay distinct from an empty string: a null section or key asks for a list, and a
  // null value removes a key.
  if (!text) return std::nullopt;
  int n = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
  if (n <= 0) return std::u16string();
  std::u16string out(static_cast<std::size_t>(n), u'\0');
  MultiByteToWideChar(CP_ACP, 0, text, -1, out.data(), n);
  // With length -1 the count includes the terminating NUL, which a std::u16string must not hold as
  // text.
  out.resize(static_cast<std::size_t>(n - 1));
  return out;
}

// The pointer is good only while the optional lives, so callers keep it in a named variable or use
// it within one expression.
LPCWSTR Ptr(const std::optional<std::u16string>& s) { return s ? s->c_str() : nullptr; }

// The wide text in the ANSI code page, with the byte offset at which each
// character starts, so that a cut never splits a double-byte character.
std::string Narrow(const std::u16string& text, std::vector<std::size_t>* starts) {
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    // Both halves of a surrogate pair are converted together, as neither is a character on its
    // own.
    std::size_t len = (text[i] >= 0xD800 && text[i] <= 0xDBFF && i + 1 < text.size()) ? 2 : 1;
    starts->push_back(out.size());
    char buf[16];
    int n = WideCharToMultiByte(CP_ACP, 0, text.data() + i, static_cast<int>(len), buf, sizeof(buf), nullptr, nullptr);
    if (n > 0) out.append(buf, static_cast<std::size_t>(n));
    i += len;
  }
  // The closing entry is the total length, so a cut at the very end is possible too.
  starts->push_back(out.size());
  return out;
}

// Finds the last character start within the limit. The offsets must ascend: with starts 0, 2, 4
// and limit 3 the answer is 2, leaving the second double-byte character out whole.
std::size_t CutPoint(const std::vector<std::size_t>& starts, std::size_t limit) {
  std::size_t cut = 0;
  for (std::size_t s : starts) {
    if (s > limit) break;
    cut = s;
  }
  return cut;
}

DWORD NarrowValue(const std::u16string& value, LPSTR buffer, DWORD size) {
  if (!buffer || size == 0) return 0;
  std::vector<std::size_t> starts;
  std::string bytes = Narrow(value, &starts);
  std::size_t n = bytes.size() <= size - 1 ? bytes.size() : CutPoint(starts, size - 1);
  std::memcpy(buffer, bytes.data(), n);
  buffer[n] = 0;
  return bytes.size() <= size - 1 ? static_cast<DWORD>(n) : size - 1;
}

DWORD NarrowList(const std::u16string& list, LPSTR buffer, DWORD size) {
  if (!buffer || size == 0) return 0;
  if (size == 1) {
    buffer[0] = 0;
    return 0;
  }
  std::vector<std::size_t> starts;
  std::string bytes = Narrow(list, &starts);
  if (bytes.size() <= size) {
    std::memcpy(buffer, bytes.data(), bytes.size());
    return bytes.size() <= 2 ? 0 : static_cast<DWORD>(bytes.size() - 1);
  }
  std::size_t n = CutPoint(starts, size - 2);
  std::memcpy(buffer, bytes.data(), n);
  // The cut may fall short of the limit, so all the rest is cleared; as n is at most size - 2, at
  // least two NULs close the list.
  std::memset(buffer + n, 0, size - n);
  return size - 2;
}

// --- Reads --------------------------------------------------------------------
enum class ReadKind { kValue, kList };

// What GetPrivateProfileString answers, as one value or as a list.
std::u16string ReadString(LPCWSTR section, LPCWSTR key, LPCWSTR default_value, LPCWSTR file_name, ReadKind* kind) {
  // The last error set below is part of the answer: the integer and struct reads use it to tell a
  // stored value from a missing one. The kind tells the caller which copy routine fits.
  std::lock_guard<std::mutex> lock(ProfileMutex());
  Document doc = Load(ResolveName(file_name));
  if (!section) {
    *kind = ReadKind::kList;
    std::vector<std::u16string> names;
    for (auto& s : doc.sections) names.push_back(s.name);
    SetLastError(doc.exists ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND);
    return JoinList(names);
  }
  const Section* s = doc.Find(section);
  if (!key) {
    *kind = ReadKind::kList;
    std::vector<std::u16string> keys;
    if (s)
      for (auto& e : s->entries) keys.push_back(e.key);
    SetLastError(s ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND);
    return JoinList(keys);
  }
  *kind = ReadKind::kValue;
  if (const Entry* e = s ? FindKey(*s, key) : nullptr) {
    SetLastError(ERROR_SUCCESS);
    return Unquote(e->value);
  }
  SetLastError(ERROR_FILE_NOT_FOUND);
  // The default is not unquoted and keeps its leading blanks, unlike a stored value.
  return TrimRight(default_value ? std::u16string_view(default_value) : std::u16string_view());
}

std::u16string ReadSection(LPCWSTR section, LPCWSTR file_name) {
  std::lock_guard<std::mutex> lock(ProfileMutex());
  Document doc = Load(ResolveName(file_name));
  std::vector<std::u16string> lines;
  const Section* s = section ? doc.Find(section) : nullptr;
  if (s) {
    // Quotes stay here, while blanks around the equals sign are gone: k = "v" is listed as k="v".
    for (auto& e : s->entries) lines.push_back(e.has_equals ? e.key + u"=" + e.value : e.key);
    SetLastError(ERROR_SUCCESS);
  } else {
    SetLastError(ERROR_FILE_NOT_FOUND);
  }
  return JoinList(lines);
}

std::u16string ReadSectionNames(LPCWSTR file_name) {
  ReadKind kind;
  return ReadString(nullptr, nullptr, nullptr, file_name, &kind);
}

// The default stands in only for a missing key. A key whose text does not begin with a number
// gives 0, and digits count up to the first other character: "12abc" is 12.
UINT ParseInt(const std::u16string& text, INT default_value, bool found) {
  if (!found) return static_cast<UINT>(default_value);
  std::size_t i = 0;
  while (i < text.size() && IsBlank(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) negative = text[i++] == u'-';
  unsigned base = 10;
  // A hexadecimal prefix may follow the sign; "0x1F" gives 31.
  if (i + 1 < text.size() && text[i] == u'0' && (text[i + 1] == u'x' || text[i + 1] == u'X')) {
    base = 16;
    i += 2;
  }
  std::uint64_t value = 0;
  for (; i < text.size(); ++i) {
    char16_t c = text[i];
    unsigned digit;
    if (c >= u'0' && c <= u'9')
      digit = c - u'0';
    else if (base == 16 && c >= u'a' && c <= u'f')
      digit = c - u'a' + 10;
    else if (base == 16 && c >= u'A' && c <= u'F')
      digit = c - u'A' + 10;
    else
      break;
    value = value * base + digit;
    // Pinning the value just above 32 bits keeps a long run of digits from wrapping the 64-bit
    // total, while further digits still leave it too large.
    if (value > 0xFFFFFFFFull) value = 0xFFFFFFFFull + 1;  // stays out of range
  }
  // A minus sign gives 0 whatever digits follow; values too large end at 0xFFFFFFFF.
  if (negative) return 0;
  return value > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<UINT>(value);
}

// --- Writes -------------------------------------------------------------------
// value: the text to store; nullopt removes the key.  A null key removes the section.
BOOL Write(LPCWSTR section, LPCWSTR key, const std::optional<std::u16string>& value, LPCWSTR file_name) {
  if (!section) {
    // All three null flushes the (non-existent) cache; a null section otherwise is an error.
    if (!key && !value) return TRUE;
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::u16string_view sec(section);
  // A name with a line break or a closing bracket could not be read back as the same header. All
  // names and values are checked before the file is touched.
  if (HasLineBreak(sec) || sec.find(u']') != std::u16string_view::npos) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::u16string k = key ? Trim(key) : std::u16string();
  if (key &&
      (HasLineBreak(k) || k.find(u'=') != std::u16string::npos || (!k.empty() && (k[0] == u';' || k[0] == u'[')))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (value && HasLineBreak(*value)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::lock_guard<std::mutex> lock(ProfileMutex());
  std::u16string path = ResolveName(file_name);
  Document doc = Load(path);
  const Section* found = doc.Find(sec);
  if (!key) {  // remove the section
    // Removing what is not there succeeds without saving, so no file is created for it. The same
    // holds for a missing key.
    if (!found) return TRUE;
    std::size_t first = found->header_line;
    std::size_t last = doc.lines.size();
    // Sections are in file order, so the first header further down ends this one. Comments and
    // blank lines in between go with the section.
    for (auto& s : doc.sections)
      if (s.header_line > first) {
        last = s.header_line;
        break;
      }
    doc.lines.erase(doc.lines.begin() + static_cast<std::ptrdiff_t>(first),
                    doc.lines.begin() + static_cast<std::ptrdiff_t>(last));
    return Save(path, &doc);
  }
  const Entry* entry = found ? FindKey(*found, k) : nullptr;
  if (!value) {  // remove the key
    if (!entry) return TRUE;
    doc.lines.erase(doc.lines.begin() + static_cast<std::ptrdiff_t>(entry->line));
    return Save(path, &doc);
  }
  // The value is stored as given; the next read trims blanks at its ends unless quotes protect
  // them.
  std::u16string text = k + u"=" + *value;
  if (entry) {
    // Only the text changes, so the line keeps its place and its own line end.
    doc.lines[entry->line].text = text;
  } else if (found) {
    std::size_t after = found->entries.empty() ? found->header_line : found->entries.back().line;
    // The line before may be the unterminated last one of the file; the new text would otherwise
    // run on in it.
    if (doc.lines[after].end.empty()) doc.lines[after].end = u"\r\n";
    doc.lines.insert(doc.lines.begin() + static_cast<std::ptrdiff_t>(after + 1), Line{text, u"\r\n"});
  } else {
    EnsureLastLineEnds(&doc);
    doc.lines.push_back(Line{u"[" + Trim(sec) + u"]", u"\r\n"});
    doc.lines.push_back(Line{text, u"\r\n"});
  }
  return Save(path, &doc);
}

// Returns 0 to 15, or -1 for anything that is not a hexadecimal digit.
int HexDigit(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  return -1;
}

}  // namespace

extern "C" {

DWORD GetPrivateProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR default_value, LPWSTR buffer, DWORD size,
                               LPCWSTR file_name) {
  ReadKind kind;
  std::u16string answer = ReadString(section, key, default_value, file_name, &kind);
  return kind == ReadKind::kList ? CopyList(answer, buffer, size) : CopyValue(answer, buffer, size);
}

DWORD GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR default_value, LPSTR buffer, DWORD size,
                               LPCSTR file_name) {
  auto s = Widen(section), k = Widen(key), d = Widen(default_value), f = Widen(file_name);
  ReadKind kind;
  std::u16string answer = ReadString(Ptr(s), Ptr(k), Ptr(d), Ptr(f), &kind);
  // Narrowing calls conversion functions that may change the last error, so the result of the read
  // is kept and set again.
  DWORD error = GetLastError();
  DWORD n = kind == ReadKind::kList ? NarrowList(answer, buffer, size) : NarrowValue(answer, buffer, size);
  SetLastError(error);
  return n;
}

UINT GetPrivateProfileIntW(LPCWSTR section, LPCWSTR key, INT default_value, LPCWSTR file_name) {
  // Without both names ReadString would return a list, which is no number.
  if (!section || !key) return static_cast<UINT>(default_value);
  ReadKind kind;
  std::u16string answer = ReadString(section, key, nullptr, file_name, &kind);
  // The last error is the only sign that the key was found, so nothing may run between the read
  // and this test that could change it.
  return ParseInt(answer, default_value, GetLastError() == ERROR_SUCCESS);
}

UINT GetPrivateProfileIntA(LPCSTR section, LPCSTR key, INT default_value, LPCSTR file_name) {
  auto s = Widen(section), k = Widen(key), f = Widen(file_name);
  return GetPrivateProfileIntW(Ptr(s), Ptr(k), default_value, Ptr(f));
}

DWORD GetPrivateProfileSectionW(LPCWSTR section, LPWSTR buffer, DWORD size, LPCWSTR file_name) {
  return CopyList(ReadSection(section, file_name), buffer, size);
}

DWORD GetPrivateProfileSectionA(LPCSTR section, LPSTR buffer, DWORD size, LPCSTR file_name) {
  auto s = Widen(section), f = Widen(file_name);
  std::u16string list = ReadSection(Ptr(s), Ptr(f));
  DWORD error = GetLastError();
  DWORD n = NarrowList(list, buffer, size);
  SetLastError(error);
  return n;
}

DWORD GetPrivateProfileSectionNamesW(LPWSTR buffer, DWORD size, LPCWSTR file_name) {
  return CopyList(ReadSectionNames(file_name), buffer, size);
}

DWORD GetPrivateProfileSectionNamesA(LPSTR buffer, DWORD size, LPCSTR file_name) {
  auto f = Widen(file_name);
  std::u16string list = ReadSectionNames(Ptr(f));
  DWORD error = GetLastError();
  DWORD n = NarrowList(list, buffer, size);
  SetLastError(error);
  return n;
}

BOOL WritePrivateProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR value, LPCWSTR file_name) {
  std::optional<std::u16string> v;
  // A null value stays nullopt and removes the key; an empty string stores "key=".
  if (value) v = std::u16string(value);
  return Write(section, key, v, file_name);
}

BOOL WritePrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR file_name) {
  auto s = Widen(section), k = Widen(key), f = Widen(file_name);
  return Write(Ptr(s), Ptr(k), Widen(value), Ptr(f));
}

BOOL GetPrivateProfileStructW(LPCWSTR section, LPCWSTR key, LPVOID data, UINT size, LPCWSTR file_name) {
  if (!section || !key || (!data && size != 0)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  ReadKind kind;
  std::u16string text = ReadString(section, key, nullptr, file_name, &kind);
  // The error left by ReadString goes on to the caller.
  if (GetLastError() != ERROR_SUCCESS) return FALSE;
  // Two hexadecimal digits for each byte and two for the checksum: a struct of 2 bytes needs 6
  // characters.
  if (text.size() != 2 * (static_cast<std::size_t>(size) + 1)) {
    SetLastError(ERROR_BAD_LENGTH);
    return FALSE;
  }
  // Decoded into a buffer of its own, so the caller's data stays unchanged unless digits and
  // checksum are right.
  std::vector<BYTE> bytes(static_cast<std::size_t>(size) + 1);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    int hi = HexDigit(text[2 * i]), lo = HexDigit(text[2 * i + 1]);
    if (hi < 0 || lo < 0) {
      SetLastError(ERROR_INVALID_DATA);
      return FALSE;
    }
    bytes[i] = static_cast<BYTE>(hi * 16 + lo);
  }
  BYTE sum = 0;
  // The sum is kept modulo 256, as the writer computes it.
  for (UINT i = 0; i < size; ++i) sum = static_cast<BYTE>(sum + bytes[i]);
  if (sum != bytes[size]) {
    SetLastError(ERROR_INVALID_DATA);
    return FALSE;
  }
  if (size) std::memcpy(data, bytes.data(), size);
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

BOOL WritePrivateProfileStructW(LPCWSTR section, LPCWSTR key, LPVOID data, UINT size, LPCWSTR file_name) {
  if (!section || !key) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Null data removes the key, whatever the size says.
  if (!data) return Write(section, key, std::nullopt, file_name);
  static constexpr char16_t kHex[] = u"0123456789ABCDEF";
  std::u16string text;
  text.reserve(2 * (static_cast<std::size_t>(size) + 1));
  BYTE sum = 0;
  const auto* p = static_cast<const BYTE*>(data);
  for (UINT i = 0; i < size; ++i) {
    text += kHex[p[i] >> 4];
    text += kHex[p[i] & 15];
    // Wraps at 256: the bytes FF and 02 add up to 01 and are stored as "FF0201".
    sum = static_cast<BYTE>(sum + p[i]);
  }
  text += kHex[sum >> 4];
  text += kHex[sum & 15];
  return Write(section, key, text, file_name);
}

}  // extern "C"
