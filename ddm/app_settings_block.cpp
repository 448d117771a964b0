// The settings block of the settings escape (requests 1.1, 2.1, 3.1) and the
// code lists (1.14, 2.14): every setting with a function ID, named by its
// setting code.
//
// Block: uint16 count, uint16 reserved, uint32 value bytes, then count
// entries of 12 bytes {uint16 code, uint16 type, uint32 size, uint32 offset
// in the value area}, then the value area.  Types: 1 a 32-bit integer, 2 an
// ANSI text in a field of the entry's size, 3 a 60-byte LOGFONTA.
#include <algorithm>
#include <cstring>

#include "ddm/app_settings_session.h"
#include "ddm/device_model_mgr_ddm.h"
#include "ddm/setting_code_table.h"

namespace Qvpf {

namespace {

constexpr DWORD kBlockHeaderSize = 8;
constexpr DWORD kEntrySize = 12;

constexpr WORD kPrintValueCode = 0x010E;  // its function ID is the same
constexpr WORD kPrintSwitchCode = 0x2512;
constexpr WORD kPrintTargetId = 0x724B;
constexpr WORD kMemoryCode = 0x0323;
constexpr WORD kMemoryId = 0x1103;
constexpr WORD kCode1428 = 0x0594;
constexpr WORD kId2012 = 0x2012;
constexpr WORD kPaperCode = 8;
constexpr WORD kPaperId = 8;

// Kind 2 codes are reported only when the device model has their function ID; kind 4 codes are
// reported unconditionally.
constexpr WORD kKind2Codes[] = {297, 299, 300, 301, 302, 303, 304, 455, 456};
constexpr WORD kKind4Codes[] = {545, 546, 547, 548};

// The block is little-endian and is read and written byte by byte, so entries and values need no
// alignment.
uint16_t ReadU16(const BYTE* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t ReadU32(const BYTE* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}
void WriteU16(BYTE* p, uint16_t v) {
  p[0] = static_cast<BYTE>(v);
  p[1] = static_cast<BYTE>(v >> 8);
}
void WriteU32(BYTE* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<BYTE>(v >> (8 * i));
}

// The value size and kind of an ID: {size, kind}, kind -1 when no adapter
// serves the ID.
std::pair<DWORD, int> ValueInfo(CDeviceModelMgrDdm& manager, WORD id) {
  if (!manager.FindAdapter(id)) return {0, -1};
  int kind = -1;
  const int size = manager.GetDataTypeByID(id, &kind);
  // A negative size counts as 0, so it cannot wrap to a huge unsigned length in the block sums.
  return {static_cast<DWORD>(std::max(size, 0)), kind};
}

std::vector<WORD> AllIds(CDeviceModelMgrDdm& manager) {
  std::vector<WORD> ids;
  manager.GetAllIDs(ids);
  return ids;
}

// Every kind other than 4 is treated as 2 here; the two callers reject the rest beforehand.
std::vector<WORD> CodeList(CDeviceModelMgrDdm& manager, int32_t kind) {
  if (kind == 4) return {std::begin(kKind4Codes), std::end(kKind4Codes)};
  std::vector<WORD> codes;
  const std::vector<WORD> ids = AllIds(manager);
  for (WORD code : kKind2Codes) {
    const WORD id = SettingCodeToFunctionId(code);
    if (std::find(ids.begin(), ids.end(), id) != ids.end()) codes.push_back(code);
  }
  return codes;
}

}  // namespace

WORD AppSettingsSession::CodeToFunctionId(WORD code) { return SettingCodeToFunctionId(code); }

// Adds the header, one entry per ID and all value sizes. Two IDs with values of 4 and 60 bytes
// give 8 + 24 + 64 = 96. The sum runs in 64 bits and is capped, so it cannot wrap to a small size.
DWORD AppSettingsSession::GetSettingsBlockSize() {
  const std::vector<WORD> ids = AllIds(*manager_);
  uint64_t size = kBlockHeaderSize + uint64_t{kEntrySize} * ids.size();
  for (WORD id : ids) size += ValueInfo(*manager_, id).first;
  return static_cast<DWORD>(std::min<uint64_t>(size, 0xFFFFFFFFu));
}

// The size must be exactly what GetSettingsBlockSize returns for the same IDs; a larger buffer is
// refused as well. Sizes and kinds are collected once, so the check and the layout below use the
// same numbers.
int32_t AppSettingsSession::GetSettingsBlock(BYTE* data, DWORD size) {
  const std::vector<WORD> ids = AllIds(*manager_);
  std::vector<std::pair<DWORD, int>> infos;
  infos.reserve(ids.size());
  uint64_t value_bytes = 0;
  for (WORD id : ids) {
    infos.push_back(ValueInfo(*manager_, id));
    value_bytes += infos.back().first;
  }
  const uint64_t total = kBlockHeaderSize + uint64_t{kEntrySize} * ids.size() + value_bytes;
  if (total != size || ids.size() > 0xFFFF) return kAppResultFailed;
  // A kind beyond the font kind has no block type, so the request fails before the first byte is
  // written.
  for (const auto& info : infos) {
    if (info.second > kDdmKindLogfont) return kAppResultFailed;
  }

  WriteU16(data, static_cast<uint16_t>(ids.size()));
  WriteU32(data + 4, static_cast<uint32_t>(value_bytes));
  BYTE* entry = data + kBlockHeaderSize;
  BYTE* values = entry + kEntrySize * ids.size();
  DWORD offset = 0;
  DEVMODEW* devmode = Devmode();
  const DWORD length = DevmodeLength();
  for (std::size_t i = 0; i < ids.size(); ++i, entry += kEntrySize) {
    const WORD id = ids[i];
    const auto [value_size, kind] = infos[i];
    // An ID without adapter: type 0, no value bytes.
    const uint16_t type = kind < 0 ? 0 : static_cast<uint16_t>(kind + 1);
    WriteU16(entry, FunctionIdToSettingCode(id));
    WriteU16(entry + 2, type);
    WriteU32(entry + 4, value_size);
    WriteU32(entry + 8, offset);
    BYTE* value = values + offset;
    if (kind == kDdmKindInteger) {
      int v = 0;
      manager_->GetIntegerByID(devmode, length, id, &v);
      // The field is cleared first because the entry's size may exceed the 4 bytes of the integer;
      // a smaller field takes only as many bytes as it holds.
      std::memset(value, 0, value_size);
      std::memcpy(value, &v, std::min<DWORD>(value_size, sizeof v));
    } else if (kind == kDdmKindString) {
      // The spare byte gives the getter room beyond the field. Only value_size bytes reach the
      // block, so a text that fills its field has no NUL there, and SetSettingsBlock reads texts
      // with a length limit.
      std::vector<char> buffer(value_size + 1, 0);
      DWORD capacity = value_size;
      manager_->GetStringBufferByID(devmode, length, id, buffer.data(), &capacity);
      std::memcpy(value, buffer.data(), value_size);
    } else if (kind == kDdmKindLogfont) {
      LOGFONTA font{};
      manager_->GetLogFontByID(id, &font);
      std::memset(value, 0, value_size);
      std::memcpy(value, &font, std::min<DWORD>(value_size, sizeof font));
    }
    offset += value_size;
  }
  return kAppResultOk;
}

int32_t AppSettingsSession::SetSettingsBlock(const BYTE* data, DWORD size, bool postscript) {
  if (size < kBlockHeaderSize) return kAppResultFailed;
  const uint16_t count = ReadU16(data);
  const uint32_t value_bytes = ReadU32(data + 4);
  // The three parts must add up to the input length exactly. The 64-bit sum keeps a large value
  // area from wrapping to a matching size.
  if (uint64_t{kBlockHeaderSize} + uint64_t{kEntrySize} * count + value_bytes != size) return kAppResultFailed;
  if (count == 0) return kAppResultOk;
  const BYTE* entries = data + kBlockHeaderSize;
  const BYTE* values = entries + kEntrySize * count;

  // Every value must lie inside the value area before anything is written.
  for (uint16_t i = 0; i < count; ++i) {
    const BYTE* entry = entries + kEntrySize * i;
    const uint16_t type = ReadU16(entry + 2);
    uint64_t needed = ReadU32(entry + 4);
    // An integer is always read as 4 bytes and a font as a whole LOGFONTA, whatever size the entry
    // states. An integer entry of size 2 at offset 10 in a 12-byte area needs 10 + 4 = 14 bytes
    // and is refused. Other types are not read, so they are not checked.
    if (type == 1) needed = std::max<uint64_t>(needed, sizeof(int32_t));
    if (type == 3) needed = std::max<uint64_t>(needed, sizeof(LOGFONTA));
    if (type >= 1 && type <= 3 && uint64_t{ReadU32(entry + 8)} + needed > value_bytes) return kAppResultFailed;
  }

  DEVMODEW* devmode = Devmode();
  const DWORD length = DevmodeLength();
  int current270 = 0, current_memory = 0, current2012 = 0;
  // These values are read before the loop, since its writes can change them; the print value is
  // needed again afterwards to restore it.
  manager_->GetIntegerByID(devmode, length, kPrintValueCode, &current270);
  if (!postscript) {
    manager_->GetIntegerByID(devmode, length, kMemoryId, &current_memory);
    manager_->GetIntegerByID(devmode, length, kId2012, &current2012);
  }
  bool have_print = false, have_paper = false;
  int print_value = 0, switch_value = 0, paper_value = 0;
  for (uint16_t i = 0; i < count; ++i) {
    const BYTE* entry = entries + kEntrySize * i;
    const uint16_t code = ReadU16(entry);
    const uint16_t type = ReadU16(entry + 2);
    const uint32_t value_size = ReadU32(entry + 4);
    const BYTE* value = values + ReadU32(entry + 8);
    const WORD id = CodeToFunctionId(code);
    if (type == 1) {
      int32_t v = 0;
      std::memcpy(&v, value, sizeof v);
      // For a driver other than PostScript, these two settings are not written again when the
      // block only repeats their current value.
      if (!postscript && ((code == kMemoryCode && v == current_memory) || (code == kCode1428 && v == current2012))) {
        continue;
      }
      // The switch entry may come after this one, so the decision about a changed value from 4 to
      // 9 waits until the loop is over. The value is still written in its turn below.
      if (code == kPrintValueCode && v != current270 && v >= 4 && v <= 9) {
        have_print = true;
        print_value = v;
      }
      if (code == kPrintSwitchCode) switch_value = v;
      manager_->SetIntegerByID(devmode, length, id, v);
      if (code == kPaperCode) {
        have_paper = true;
        paper_value = v;
      }
    } else if (type == 2) {
      const char* text = reinterpret_cast<const char*>(value);
      // The text ends at its first NUL or at the end of the field, whichever comes first.
      const std::string copy(text, strnlen(text, value_size));
      manager_->SetStringByID(devmode, length, id, copy.c_str(), static_cast<DWORD>(copy.size()));
    } else if (type == 3) {
      LOGFONTA font;
      std::memcpy(&font, value, sizeof font);
      manager_->SetLogFontByID(id, &font);
    }
  }
  // The paper value is written a second time so that it follows every other entry of the block.
  if (have_paper) manager_->SetIntegerByID(devmode, length, kPaperId, paper_value);
  if (have_print) {
    // With the switch at 1 the value goes to the target ID as well, counted from 0: a print value
    // of 6 is stored there as 2. Otherwise the earlier print value is put back.
    if (switch_value == 1) {
      manager_->SetIntegerByID(devmode, length, kPrintTargetId, print_value - 4);
    } else {
      manager_->SetIntegerByID(devmode, length, kPrintValueCode, current270);
    }
  }
  return kAppResultOk;
}

// Each code takes two bytes. An unknown kind leaves the size untouched.
bool AppSettingsSession::GetCodeListSize(int32_t kind, DWORD* size) {
  if (kind != 2 && kind != 4) return false;
  *size = static_cast<DWORD>(2 * CodeList(*manager_, kind).size());
  return true;
}

int32_t AppSettingsSession::GetCodeList(int32_t kind, BYTE* data, DWORD capacity) {
  if (kind != 2 && kind != 4) return kAppResultUnknownList;
  const std::vector<WORD> codes = CodeList(*manager_, kind);
  // A larger buffer is accepted here, and an empty list succeeds without writing anything.
  if (capacity < 2 * codes.size()) return kAppResultTooSmall;
  for (std::size_t i = 0; i < codes.size(); ++i) WriteU16(data + 2 * i, codes[i]);
  return kAppResultOk;
}

}  // namespace Qvpf
