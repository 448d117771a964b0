/*
 * Keeps the facts about one print job in a single byte buffer with a directory of numbered entries
 * and a fixed slot for each value, and turns them into a block of bytes and back. The constructor
 * lays the buffer out; the setters end in SetBytes, which checks the capacity and marks the entry
 * as set, and the getters find a slot through ReadDir. FillJobEnvironment gathers the values from
 * the printer, the spooler, the login and the device settings, using the job id stored beforehand.
 * The utf8_ flag decides how texts are stored, so they must be read under the same flag.
 */
#include "jobheader/job_owner_info.h"

#include <algorithm>
#include <cstring>
#include <string.h>  // explicit_bzero
#include <vector>

#include "common/code_page_conversion.h"
#include "common/host_address.h"
#include "common/login_user.h"
#include "common/string_codec.h"
#include "devmodel/job_owner_helper.h"
#include "jobheader/job_text.h"
#include "platform/codepage.h"
#include "platform/spooler.h"
#include "platform/sysinfo.h"

namespace Qvpf {

namespace {

// Capacity is in bytes and, for a text, includes its NUL.
struct SchemaEntry {
  DWORD type;
  DWORD capacity;
};

// The position in the table is the entry id, so id 0 has an empty placeholder and the order must
// not change. Entry 1 is a 4-byte DWORD, entry 2 a text of at most 1044 bytes and its NUL. A
// changed capacity moves the slots of the entries after it.
constexpr SchemaEntry kSchema[kJoiEntryCount + 1] = {
    {0, 0},
    {kJoiTypeDword, 4},       {kJoiTypeString, 1045}, {kJoiTypeString, 1025}, {kJoiTypeString, 1029},
    {kJoiTypeString, 61},     {kJoiTypeString, 161},  {kJoiTypeString, 1041}, {kJoiTypeWord, 2},
    {kJoiTypeWord, 2},        {kJoiTypeString, 513},  {kJoiTypeString, 325},  {kJoiTypeString, 257},
    {kJoiTypeString, 257},    {kJoiTypeString, 257},  {kJoiTypeString, 257},  {kJoiTypeRecord, 2092},
    {kJoiTypeString, 257},    {kJoiTypeString, 257},  {kJoiTypeString, 257},  {kJoiTypeString, 257},
    {kJoiTypeString, 513},    {kJoiTypeString, 102848}, {kJoiTypeString, 129}, {kJoiTypeString, 129},
    {kJoiTypeString, 325},    {kJoiTypeWord, 2},      {kJoiTypeString, 257},  {kJoiTypeString, 257},
    {kJoiTypeString, 257},    {kJoiTypeString, 257},  {kJoiTypeString, 257},  {kJoiTypeString, 1041},
    {kJoiTypeString, 1041},
};

// The bytes are put together one by one, so the buffer needs no alignment and the layout does not
// depend on the machine's byte order. The casts come before the shifts so that a high top byte
// does not reach an int's sign bit.
DWORD ReadLe32(const BYTE* p) {
  return static_cast<DWORD>(p[0]) | (static_cast<DWORD>(p[1]) << 8) | (static_cast<DWORD>(p[2]) << 16) |
         (static_cast<DWORD>(p[3]) << 24);
}

void WriteLe32(BYTE* p, DWORD v) {
  p[0] = static_cast<BYTE>(v);
  p[1] = static_cast<BYTE>(v >> 8);
  p[2] = static_cast<BYTE>(v >> 16);
  p[3] = static_cast<BYTE>(v >> 24);
}

// The length of a text that may fill its slot without a NUL: "abc" and a NUL in 5 bytes give 3,
// five bytes without a NUL give 5. Nothing past the capacity is read.
std::size_t BoundedLength(const BYTE* data, std::size_t capacity) {
  const void* zero = std::memchr(data, 0, capacity);
  return zero ? static_cast<std::size_t>(static_cast<const BYTE*>(zero) - data) : capacity;
}

std::u16string ReadOptionW(IDeviceModelMgr* manager, const char* feature) {
  // Settings that cannot be read come back as an empty text, so the callers cannot tell them from
  // settings that are empty.
  std::u16string value;
  if (!manager || FAILED(manager->GetOptionW(feature, value))) return {};
  return value;
}

bool OptionIs(IDeviceModelMgr* manager, const char* feature, const char* keyword) {
  std::string value;
  return manager && SUCCEEDED(manager->GetOptionString(feature, value)) && value == keyword;
}

// The encoded form of a password: the encoder's base64 text of `text`.
std::u16string EncodeWide(const std::string& text) {
  std::string encoded = ScrambleAndEncodeBase64(text);
  // Base64 text is plain ASCII, so widening it character by character loses nothing.
  return std::u16string(encoded.begin(), encoded.end());
}

}  // namespace

// The limits come from the table and not from a block, so this works without an object. An unknown
// id leaves both outputs untouched.
bool JobOwnerEntrySchema(DWORD id, DWORD& type, DWORD& capacity) {
  if (id < 1 || id > kJoiEntryCount) return false;
  type = kSchema[id].type;
  capacity = kSchema[id].capacity;
  return true;
}

DWORD AccountFlags(const BYTE* record) { return ReadLe32(record + kAccountFlags); }
void SetAccountFlags(BYTE* record, DWORD flags) { WriteLe32(record + kAccountFlags, flags); }

// Units are stored low byte first, and reading stops at the first NUL or at the field's end, so a
// field filled to the brim is still read correctly.
std::u16string AccountText(const BYTE* record, AccountField field) {
  std::u16string text;
  for (std::size_t i = 0; i < field.units; ++i) {
    const BYTE* p = record + field.offset + 2 * i;
    char16_t c = static_cast<char16_t>(p[0] | (p[1] << 8));
    if (c == 0) break;
    text.push_back(c);
  }
  return text;
}

void SetAccountText(BYTE* record, AccountField field, const std::u16string& text) {
  std::u16string value = text;
  // One unit is kept back for the NUL: a field of 10 units takes at most 9. The number written
  // below relies on this cut.
  TruncateToCharCount(value, field.units - 1, true);
  BYTE* p = record + field.offset;
  // The whole field is cleared first, so a shorter text leaves nothing of a longer one behind it.
  std::memset(p, 0, field.units * 2);
  for (std::size_t i = 0; i < value.size(); ++i) {
    p[2 * i] = static_cast<BYTE>(value[i]);
    p[2 * i + 1] = static_cast<BYTE>(value[i] >> 8);
  }
}

CJobOwnerInfo::CJobOwnerInfo() {
  std::size_t sum = 0;
  for (int id = 1; id <= kJoiEntryCount; ++id) sum += kSchema[id].capacity;
  buffer_size_ = 688 + sum;
  // An allocation that fails leaves buffer_ null instead of throwing. ReadDir then fails for each
  // id, so the setters return false and the getters empty values.
  buffer_.reset(new (std::nothrow) BYTE[buffer_size_]);
  if (buffer_) InitBuffer();
}

CJobOwnerInfo::~CJobOwnerInfo() { Release(); }

void CJobOwnerInfo::ZeroBuffer() {
  // explicit_bzero is used because a plain memset before the memory is freed may be dropped by the
  // optimiser, and the buffer can hold passwords.
  if (buffer_) explicit_bzero(buffer_.get(), buffer_size_);
}

void CJobOwnerInfo::Release() {
  // Wiping must come before the reset, while the memory still belongs to the object.
  ZeroBuffer();
  buffer_.reset();
  for (int i = 0; i < kAuxBufferCount; ++i) FreeAuxBuffer(i);
}

void CJobOwnerInfo::InitBuffer() {
  if (!buffer_) return;
  ZeroBuffer();
  WriteLe32(buffer_.get(), static_cast<DWORD>(buffer_size_));
  // Slots follow each other without gaps, so an offset is the sum of the capacities before it: 0
  // for entry 1, 4 for entry 2 and 4 + 1045 = 1049 for entry 3.
  DWORD offset = 0;
  for (DWORD id = 1; id <= kJoiEntryCount; ++id) {
    BYTE* rec = buffer_.get() + kJoiDirectoryOffset + id * kJoiDirectoryRecordSize;
    WriteLe32(rec, id);
    WriteLe32(rec + 4, kSchema[id].type);
    WriteLe32(rec + 8, kSchema[id].capacity);
    WriteLe32(rec + 12, offset);
    rec[16] = 0;
    offset += kSchema[id].capacity;
  }
  std::vector<BYTE> zeros(kAccountRecordSize, 0);
  // The account record is set to zeros at once, so FillAccountRecord and GetOverrideString find a
  // record with no flags and empty texts.
  SetBytes(kJoiAccountRecord, zeros.data(), zeros.size());
  // The placeholders go in first. A system call that fails, or a name the entry refuses, leaves
  // them in place.
  SetString(kJoiUserName, "UnknownUser");
  SetString(kJoiHostName, "UnknownHost");
  WCHAR name[257] = {};
  DWORD size = 257;
  if (GetUserNameW(name, &size)) SetWideString(kJoiUserName, name);
  WCHAR host[16] = {};
  size = 16;
  if (GetComputerNameW(host, &size)) SetWideString(kJoiHostName, host);
}

// The one gate to a slot: it refuses a missing buffer and ids outside 1 to kJoiEntryCount. It
// succeeds for entries not yet set, so a reader has to look at entry.set itself.
bool CJobOwnerInfo::ReadDir(DWORD id, DirEntry& entry) const {
  if (!buffer_ || id < 1 || id > kJoiEntryCount) return false;
  const BYTE* rec = buffer_.get() + kJoiDirectoryOffset + id * kJoiDirectoryRecordSize;
  entry.id = ReadLe32(rec);
  entry.type = ReadLe32(rec + 4);
  entry.capacity = ReadLe32(rec + 8);
  entry.offset = ReadLe32(rec + 12);
  entry.set = rec[16];
  return true;
}

// Has no checks of its own; SetBytes calls it after ReadDir has accepted the id.
void CJobOwnerInfo::MarkSet(DWORD id) { buffer_[kJoiDirectoryOffset + id * kJoiDirectoryRecordSize + 16] = 1; }

bool CJobOwnerInfo::IsSet(DWORD id) const {
  DirEntry e{};
  return ReadDir(id, e) && e.set;
}

DWORD CJobOwnerInfo::GetType(DWORD id) const {
  DirEntry e{};
  return ReadDir(id, e) ? e.type : 0;
}

std::size_t CJobOwnerInfo::GetValueSize(DWORD id) const {
  DirEntry e{};
  if (!ReadDir(id, e) || !e.set) return 0;
  switch (e.type) {
    case kJoiTypeWord:
    case kJoiTypeDword:
    case kJoiTypeRecord:
      return e.capacity;
    case kJoiTypeString:
      // The size of a text counts its NUL, so "abc" gives 4. A slot filled without a NUL gives the
      // capacity, not one more.
      return std::min<std::size_t>(BoundedLength(Slot(e), e.capacity) + 1, e.capacity);
    default:
      return 0;
  }
}

std::string CJobOwnerInfo::GetString(DWORD id) const {
  DirEntry e{};
  if (!ReadDir(id, e) || !e.set || e.type != kJoiTypeString) return {};
  const BYTE* data = Slot(e);
  return std::string(reinterpret_cast<const char*>(data), BoundedLength(data, e.capacity));
}

WORD CJobOwnerInfo::GetWord(DWORD id) const {
  DirEntry e{};
  // A wrong type and an entry not set both give 0, the same as a stored 0; callers that must tell
  // them apart use GetType or IsSet.
  if (!ReadDir(id, e) || !e.set || e.type != kJoiTypeWord) return 0;
  const BYTE* p = Slot(e);
  return static_cast<WORD>(p[0] | (p[1] << 8));
}

DWORD CJobOwnerInfo::GetDword(DWORD id) const {
  DirEntry e{};
  if (!ReadDir(id, e) || !e.set || e.type != kJoiTypeDword) return 0;
  return ReadLe32(Slot(e));
}

// The size is in bytes and includes the NUL, although the result is a string. On failure text is
// left unchanged.
bool CJobOwnerInfo::GetValueAsWide(DWORD id, std::u16string& text, std::size_t size) const {
  DirEntry e{};
  if (!ReadDir(id, e) || !e.set || e.type != kJoiTypeString) return false;
  std::string value = GetString(id);
  if (!utf8_) {
    // The ANSI test reckons two bytes for each stored byte before converting: a 15-character name
    // is stored in 16 bytes and needs 32. The UTF-8 branch measures the converted text instead, as
    // several bytes can become one unit.
    if (size < 2 * GetValueSize(id)) return false;
    text = AnsiToWide(value);
    return true;
  }
  std::u16string wide = Utf8ToWide(value);
  if ((wide.size() + 1) * 2 > size) return false;
  text = wide;
  return true;
}

bool CJobOwnerInfo::GetValueAsWide(DWORD id, WCHAR* buffer, std::size_t size) const {
  // Fewer than 2 bytes cannot hold the NUL, and size / 2 - 1 below would wrap round for them.
  if (!buffer || size < 2) return false;
  std::u16string text;
  if (!GetValueAsWide(id, text, size)) return false;
  std::size_t units = std::min(text.size(), size / 2 - 1);
  std::memcpy(buffer, text.data(), units * 2);
  buffer[units] = 0;
  return true;
}

bool CJobOwnerInfo::GetAccountBlob(BYTE* record) const {
  if (!record || !buffer_) return false;
  // The size test protects the caller's buffer, which must have room for kAccountRecordSize bytes.
  if (GetValueSize(kJoiAccountRecord) > kAccountRecordSize) return false;
  DirEntry e{};
  ReadDir(kJoiAccountRecord, e);
  std::memcpy(record, Slot(e), kAccountRecordSize);
  return true;
}

bool CJobOwnerInfo::SetBytes(DWORD id, const void* data, std::size_t length) {
  DirEntry e{};
  // A value too long is refused whole and the old one stays; nothing is cut here.
  if (!data || !ReadDir(id, e) || length > e.capacity) return false;
  // Only the given bytes are written and the rest of the slot keeps its contents. Texts must
  // therefore be passed with their NUL, which is why the callers add 1 to the length.
  std::memcpy(Slot(e), data, length);
  MarkSet(id);
  return true;
}

bool CJobOwnerInfo::SetString(DWORD id, const std::string& text) {
  DirEntry e{};
  if (!ReadDir(id, e) || e.type != kJoiTypeString) return false;
  std::string value = utf8_ ? AnsiToUtf8(text) : text;
  // An empty result from a text that was not empty means the conversion failed; storing it would
  // turn an error into a valid empty name.
  if (utf8_ && value.empty() && !text.empty()) return false;
  return SetBytes(id, value.c_str(), value.size() + 1);
}

bool CJobOwnerInfo::SetWideString(DWORD id, const std::u16string& text) {
  DirEntry e{};
  if (!ReadDir(id, e) || e.type != kJoiTypeString) return false;
  std::string value = utf8_ ? WideToUtf8(text) : WideToAnsi(text);
  // An empty text is stored as an empty entry; a text the conversion loses is refused.
  if ((value.empty() && !text.empty()) || value.size() + 1 > e.capacity) return false;
  return SetBytes(id, value.c_str(), value.size() + 1);
}

bool CJobOwnerInfo::GetOverrideString(DWORD id, std::u16string& text, std::size_t size) const {
  if (id < kJoiOverrideJobOwner || id > kJoiOverrideDocumentName) return false;
  if (GetType(kJoiOverrideFlags) != kJoiTypeWord) return false;
  WORD flags = GetWord(kJoiOverrideFlags);
  if (flags == 0) return false;
  BYTE record[kAccountRecordSize] = {};
  DWORD account_flags = GetAccountBlob(record) ? AccountFlags(record) : 0;
  // Bit 0 of the flags belongs to kJoiOverrideJobOwner, bit 1 to the id after it, and so on. The
  // range test above keeps the shift from going negative.
  bool present = (flags >> (id - kJoiOverrideJobOwner)) & 1;
  // The ids up to kJoiOverrideDomainId do not count while the account record carries this flag;
  // those after it are not affected.
  if (id <= kJoiOverrideDomainId && (account_flags & kAccFlagOutsideTool)) present = false;
  if (!present) return false;
  // The result tells whether the override is present, not whether its text could be converted. If
  // it does not fit in size, text stays as the caller passed it.
  if (GetType(id) == kJoiTypeString) GetValueAsWide(id, text, size);
  return true;
}

bool CJobOwnerInfo::GetOverrideString(DWORD id, WCHAR* buffer, std::size_t size) const {
  std::u16string text;
  bool present = GetOverrideString(id, text, size);
  if (present && buffer && size >= 2) {
    std::size_t units = std::min(text.size(), size / 2 - 1);
    std::memcpy(buffer, text.data(), units * 2);
    buffer[units] = 0;
  }
  return present;
}

std::size_t CJobOwnerInfo::GetSerializedSize() const {
  if (!buffer_) return 0;
  std::size_t total = kJoiHeaderSize;
  for (DWORD id = 1; id <= kJoiEntryCount; ++id) {
    // Each set entry costs 12 bytes for id, type and length plus its value, so a WORD takes 14
    // bytes. Serialize walks the entries by the same rule, and the two must be changed together.
    if (IsSet(id)) total += 12 + GetValueSize(id);
  }
  return total;
}

std::size_t CJobOwnerInfo::Serialize(BYTE* out, std::size_t capacity) const {
  if (!buffer_ || !out) return 0;
  std::size_t total = GetSerializedSize();
  // The full size is checked before the first write, so a buffer that is too small is left
  // untouched and 0 is returned.
  if (capacity < total) return 0;
  BYTE* p = out + kJoiHeaderSize;
  DWORD count = 0;
  for (DWORD id = 1; id <= kJoiEntryCount; ++id) {
    DirEntry e{};
    if (!ReadDir(id, e) || !e.set) continue;
    std::size_t length = GetValueSize(id);
    WriteLe32(p, id);
    WriteLe32(p + 4, e.type);
    WriteLe32(p + 8, static_cast<DWORD>(length));
    std::memcpy(p + 12, Slot(e), length);
    // A text that fills its slot has no NUL of its own. Its last byte gives way to one, because
    // Deserialize skips a text without a NUL.
    if (e.type == kJoiTypeString && length > 0) p[12 + length - 1] = 0;
    p += 12 + length;
    ++count;
  }
  // The header comes last, as the number of entries is known only after the walk. Its fourth field
  // is the length of what follows the header.
  WriteLe32(out, kJoiMagic);
  WriteLe32(out + 4, kJoiVersion);
  WriteLe32(out + 8, count);
  WriteLe32(out + 12, static_cast<DWORD>(total - kJoiHeaderSize));
  return total;
}

bool CJobOwnerInfo::Deserialize(const BYTE* block, std::size_t length) {
  if (!buffer_ || !block || length < kJoiHeaderSize) return false;
  if (ReadLe32(block) != kJoiMagic || ReadLe32(block + 4) != kJoiVersion) return false;
  DWORD count = ReadLe32(block + 8);
  std::size_t pos = kJoiHeaderSize;
  for (DWORD i = 0; i < count; ++i) {
    // pos never passes length, since both steps forward are checked first, so these subtractions
    // cannot wrap. A block that ends too early stops the loop, yet the entries read so far stay
    // and the result is true.
    if (length - pos < 12) break;
    DWORD id = ReadLe32(block + pos);
    DWORD entry_length = ReadLe32(block + pos + 8);
    pos += 12;
    if (entry_length > length - pos) break;
    const BYTE* data = block + pos;
    pos += entry_length;
    // An unknown id is passed over by its length and does not spoil the entries after it.
    if (id < 1 || id > kJoiEntryCount) continue;
    // A text must end inside what was sent.
    if (kSchema[id].type == kJoiTypeString && std::memchr(data, 0, entry_length) == nullptr) continue;
    // If an id appears twice the later value wins, and a value longer than the slot is refused
    // without ending the loop.
    SetBytes(id, data, entry_length);
  }
  return true;
}

bool CJobOwnerInfo::SetOverrides(const BYTE* record) {
  if (!record || !buffer_) return false;
  if (GetType(kJoiOverrideFlags) == kJoiTypeWord) SetBytes(kJoiOverrideFlags, record, 2);
  // Each text is read within its own field of the record, so a field
  // without a NUL neither runs into the next one nor past the record; the
  // user and document names have the record's 261-byte fields.
  auto text = [record](std::size_t offset, std::size_t size) {
    return std::string(reinterpret_cast<const char*>(record + offset), BoundedLength(record + offset, size));
  };
  // The record begins with the two flag bytes, so the first text starts at offset 2 and each of
  // these five follows one field size later. They go into consecutive ids, starting at
  // kJoiOverrideJobOwner.
  for (DWORD i = 0; i < 5; ++i) SetString(kJoiOverrideJobOwner + i, text(2 + i * kOverrideTextSize, kOverrideTextSize));
  SetString(kJoiOverrideUserName, text(kOverrideUserNameOffset, kOverrideNameSize));
  SetString(kJoiOverrideDocumentName, text(kOverrideDocNameOffset, kOverrideNameSize));
  return true;
}

bool CJobOwnerInfo::SetAuxBuffer(int index, DWORD size, const BYTE* data) {
  if (index < 0 || index >= kAuxBufferCount) return false;
  // A size of 0 succeeds without touching the buffer that is there; FreeAuxBuffer is the way to
  // empty one.
  if (size == 0) return true;
  if (!data) return false;
  AuxBuffer& aux = aux_[index];
  // A buffer of the same size is reused. Otherwise the old one is wiped and freed first, so a
  // failed allocation leaves the index empty.
  if (aux.size != size || !aux.data) {
    FreeAuxBuffer(index);
    aux.data.reset(new (std::nothrow) BYTE[size]);
    if (!aux.data) return false;
  }
  std::memcpy(aux.data.get(), data, size);
  aux.size = size;
  return true;
}

void CJobOwnerInfo::FreeAuxBuffer(int index) {
  if (index < 0 || index >= kAuxBufferCount) return;
  // The wipe needs the old size, so it has to come before the size is set to 0.
  if (aux_[index].data) explicit_bzero(aux_[index].data.get(), aux_[index].size);
  aux_[index].data.reset();
  aux_[index].size = 0;
}

std::string CJobOwnerInfo::ToBlockText(const std::u16string& text) const {
  // Gives the bytes a text would have as an entry, so that a password can be encoded from them
  // before it is stored.
  return utf8_ ? WideToUtf8(text) : WideToAnsi(text);
}

void CJobOwnerInfo::FillJobEnvironment(HANDLE printer) {
  if (!buffer_) return;
  // The caller stores the job id beforehand; it is what FillFromJobInfo looks the job up by.
  DWORD job_id = GetType(kJoiJobId) == kJoiTypeDword ? GetDword(kJoiJobId) : 0;
  DWORD needed = 0;
  // The first call passes no buffer and only asks for the size; its failure is expected. The
  // second call fills the buffer, and the names it points to live inside it, so they are copied
  // while info still exists.
  GetPrinterW(printer, 5, nullptr, 0, &needed);
  if (needed > 0) {
    std::vector<BYTE> info(needed);
    if (GetPrinterW(printer, 5, info.data(), needed, &needed)) {
      const auto* p5 = reinterpret_cast<const PRINTER_INFO_5W*>(info.data());
      if (p5->pPortName) SetWideString(kJoiPortName, p5->pPortName);
      if (p5->pPrinterName) SetWideString(kJoiPrinterName, p5->pPrinterName);
    }
  }
  FillFromJobInfo(printer, job_id);
  SetBytes(kJoiJobId, &job_id, sizeof(job_id));

  std::u16string user;
  // "SYSTEM" is the account services run under and not the person who prints, so the default logon
  // name is tried in its place. If that fails too or the name is blank, the placeholder is used.
  bool have_user = GetLoginUserName(user) && user != u"SYSTEM";
  if (!have_user) have_user = GetDefaultLogonUserName(user);
  if (!have_user || IsBlankText(user)) user = u"UnknownUser";
  // A name the entry refuses is replaced as well; otherwise the user of an earlier fill would
  // remain.
  if (!SetWideString(kJoiUserName, user)) SetString(kJoiUserName, "UnknownUser");

  WCHAR host[16] = {};
  DWORD size = 16;
  std::u16string host_name;
  if (GetComputerNameW(host, &size)) host_name = host;
  if (host_name.empty() || IsBlankText(host_name)) host_name = u"UnknownHost";
  SetWideString(kJoiHostName, host_name);

  if (OptionIs(manager_, "Halvion", "On")) {
    char address[41] = {};
    WORD code = 0;
    // The IPv4 address is preferred and the general lookup is tried only after it fails. The last
    // byte is then set to 0, so the text ends inside the array.
    if (GetHostIPv4Address(address, &code) || GetHostIPAddress(address, &code)) {
      address[40] = 0;
      if (address[0]) SetString(kJoiHostAddress, address);
    }
  }

  // An unreadable or unlisted setting counts as one page per sheet. The NLPP command reads this
  // number: "4Up" is stored as 4 and sent as "N4".
  WORD nup = 1;
  std::string multiple;
  if (manager_ && SUCCEEDED(manager_->GetOptionString("MultipleUp", multiple))) {
    static const std::pair<const char*, WORD> kNup[] = {{"None", 1}, {"2Up", 2},  {"4Up", 4},   {"6Up", 6},
                                                        {"8Up", 8},  {"9Up", 9},  {"16Up", 16}, {"32Up", 32}};
    for (const auto& [name, count] : kNup) {
      if (multiple == name) nup = count;
    }
  }
  SetBytes(kJoiNupCount, &nup, sizeof(nup));
  FillFromSettings();
  FillJobOwnerName();
}

bool CJobOwnerInfo::FillFromJobInfo(HANDLE printer, DWORD job_id) {
  DWORD needed = 0;
  GetJobW(printer, job_id, 1, nullptr, 0, &needed);
  if (needed == 0) return false;
  std::vector<BYTE> info(needed);
  if (!GetJobW(printer, job_id, 1, info.data(), needed, &needed)) return false;
  // The structure's strings point into info, which must stay alive until the name has been copied.
  const auto* job = reinterpret_cast<const JOB_INFO_1W*>(info.data());
  std::u16string name = job->pDocument ? job->pDocument : u"";
  StripApplicationNameFromDocName(manager_, name);
  if (utf8_) {
    TruncateToCharCount(name, 261, false);
    return SetWideString(kJoiDocumentName, name);
  }
  std::string ansi = WideToAnsi(name);
  // The limit is 261 bytes with the NUL: a name of 260 bytes is kept whole, one of 261 is cut to
  // 260. The cut works in place on a char array, hence the copy.
  if (ansi.size() + 1 > 261) {
    std::vector<char> cut(ansi.begin(), ansi.end());
    cut.push_back(0);
    TruncateMultiByteString(260, cut.data());
    ansi = cut.data();
  }
  return SetString(kJoiDocumentName, ansi);
}

void CJobOwnerInfo::FillFromSettings() {
  if (!buffer_) return;
  // Everything but a readable "User" selects the administrator's settings, an unreadable mode
  // included.
  int index = OptionIs(manager_, "AccountMode", "User") ? 0 : 1;
  FillAccountRecord(index);
  const char* owner = index == 0 ? "JobOwnerName_User" : "JobOwnerName_Admin";
  const char* password = index == 0 ? "JobOwnerNamePassword_User" : "JobOwnerNamePassword_Admin";
  // Each entry takes the setting as it is now, an empty one included: the block
  // is filled again for every document, and an entry left alone would carry
  // the previous document's name or secret. A text the entry refuses (too long,
  // or lost by the conversion) leaves the entry empty for the same reason.
  auto store_wide = [this](DWORD id, const std::u16string& text) {
    if (!SetWideString(id, text)) SetString(id, "");
  };
  store_wide(kJoiJobOwnerName, ReadOptionW(manager_, owner));
  // The password is encoded from the bytes of the block's own code page, while FillAccountRecord
  // encodes from UTF-8. The two forms can differ for characters outside ASCII.
  SetString(kJoiJobOwnerPassword, ScrambleAndEncodeBase64(ToBlockText(ReadOptionW(manager_, password))));
  // A job type already in the block wins over the setting; the setting, or "NormalPrint" if it
  // cannot be read, only fills an empty entry.
  if (GetString(kJoiJobType).empty()) {
    std::string type;
    if (!manager_ || FAILED(manager_->GetOptionString("JobType", type))) type = "NormalPrint";
    SetString(kJoiJobType, type);
  }
  store_wide(kJoiSecureUserId, ReadOptionW(manager_, "SecurePrintUserID"));
  SetString(kJoiSecurePasscode, ScrambleAndEncodeBase64(ToBlockText(ReadOptionW(manager_, "SecurePrintPasscode"))));
  if (OptionIs(manager_, "MailNotify", "On")) store_wide(kJoiMailAddress, ReadOptionW(manager_, "EMailAddress"));
}

void CJobOwnerInfo::FillAccountRecord(int index) {
  if (!buffer_) return;
  BYTE record[kAccountRecordSize] = {};
  // Starting from the stored record keeps the flags and those fields that are not written below.
  GetAccountBlob(record);
  const std::string suffix = index == 0 ? "_User" : "_Admin";
  auto text = [&](const std::string& name) { return ReadOptionW(manager_, (name + suffix).c_str()); };
  auto encoded = [&](const std::string& name) { return EncodeWide(WideToUtf8(text(name))); };
  SetAccountText(record, kAccJobOwnerName, text("JobOwnerName"));
  SetAccountText(record, kAccDomainId, text("DomainID"));
  SetAccountText(record, kAccAccountId, text("AccountID"));
  SetAccountText(record, kAccJobOwnerPassword, encoded("JobOwnerNamePassword"));
  SetAccountText(record, kAccBillingId, text("BillingID"));
  SetAccountText(record, kAccBillingPassword, encoded("BillingIDPassword"));
  DWORD flags = AccountFlags(record);
  if (OptionIs(manager_, ("AccountPopup" + suffix).c_str(), "On")) flags |= kAccFlagPopup;
  if (OptionIs(manager_, ("SpecifyJobOwnerName" + suffix).c_str(), "EnterName")) flags |= kAccFlagEnteredName;
  SetAccountFlags(record, flags);
  auto popup = [&](const char* name) { return ReadOptionW(manager_, name); };
  // Popup answers are copied only for the account kind the user was asked for: the job owner's
  // four fields or the billing id's two.
  if (OptionIs(manager_, "AccountSpecify", "JobOwner")) {
    SetAccountText(record, kAccPopupAccountId, popup("AccountID_Popup"));
    SetAccountText(record, kAccPopupJobOwnerPassword, EncodeWide(WideToUtf8(popup("JobOwnerNamePassword_Popup"))));
    SetAccountText(record, kAccPopupJobOwnerName, popup("JobOwnerName_Popup"));
    SetAccountText(record, kAccPopupDomainId, popup("DomainID_Popup"));
  } else if (OptionIs(manager_, "AccountSpecify", "BillingID")) {
    SetAccountText(record, kAccPopupBillingId, popup("BillingID_Popup"));
    SetAccountText(record, kAccPopupBillingPassword, EncodeWide(WideToUtf8(popup("BillingIDPassword_Popup"))));
  }
  SetBytes(kJoiAccountRecord, record, sizeof(record));
  // The local copy holds encoded passwords, so it is wiped before the stack is reused.
  explicit_bzero(record, sizeof(record));
}

void CJobOwnerInfo::FillJobOwnerName() {
  if (!buffer_ || !manager_) return;
  JobOwnerHelperBinder binder(manager_);
  if (!LoadJobOwnerHelperDll(binder)) return;
  std::vector<char> text(kSchema[kJoiJobOwnerVjcl].capacity, 0);
  if (GetJobOwnerVjclString(binder, text.data(), static_cast<WORD>(text.size()))) {
    // The helper fills a plain char buffer; forcing the last byte to 0 makes sure strlen stops
    // inside it.
    text.back() = 0;
    SetBytes(kJoiJobOwnerVjcl, text.data(), std::strlen(text.data()) + 1);
  }
  // The buffer serves both calls, so the first text is cleared before the second is fetched.
  std::fill(text.begin(), text.end(), 0);
  WORD size = static_cast<WORD>(kSchema[kJoiHostAddressAttr].capacity);
  WORD extra = 0;
  // A result other than 0 means success here. The text goes in through SetBytes as raw bytes,
  // without the code page conversion SetString would apply, and the host address command later
  // writes it to the header.
  if (GetVjclStringOfHostAddress(binder, text.data(), &size, &extra) != 0) {
    text.back() = 0;
    SetBytes(kJoiHostAddressAttr, text.data(), std::strlen(text.data()) + 1);
  }
  FreeJobOwnerHelperDll(binder);
}

}  // namespace Qvpf
