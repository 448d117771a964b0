/*
 * Loads a .ddd file and the .cdd file beside it whole into memory and answers lookups of header
 * fields, records, options and values from these images. A record lookup goes through the first
 * file's directory to the index of a kind, picks an entry by position or id, follows it into one
 * of the two files and has RmReadRecord decode the bytes there. The bounded readers underneath
 * move the file's `position`, so lookups on one pair must run one after another. The second file
 * borrows the string pool of the first and must not be read once the first is closed.
 */
#include "render/core/rm_devdata.h"

#include <cmath>
#include <cstddef>
#include <cstring>
#include <string>

#include "platform/kernel.h"
#include "platform/layer.h"
#include "platform/library.h"
#include "render/core/rm_base.h"
#include "render/core/rm_code_table.h"
#include "render/core/rm_devdata_internal.h"

namespace rm_devdata {
namespace {

DWORD g_format_version = 0;  // of the last pair opened (lock 0)

plat::ResetRegistration g_reset("render core device data", plat::ResetRank::kCaches, [] { g_format_version = 0; });

// A null file counts as closed, so the result of Holder can be tested without a null check of its
// own.
bool IsOpen(const RmDeviceDataFile* file) { return file && file->open && file->image; }

// Hands out the first free scratch buffer of the pool, at least 1024 bytes, and marks it as in
// use; the caller clears `in_use` when done. Nested reads need a slot each: while a text field is
// being resolved, its module's name and the string itself are read through further slots. Null
// means no memory or no free slot, and `*slot` is then not set.
BYTE* GetScratch(RmDataStringPool* pool, DWORD needed, RmDataScratch** slot) {
  const DWORD capacity = needed < 1024 ? 1024 : needed;
  for (RmDataScratch& scratch : pool->scratch) {
    if (scratch.in_use) continue;
    if (!scratch.buffer || scratch.capacity < capacity) {
      // A buffer that is too small is replaced, not grown, because a free slot holds nothing worth
      // keeping. The capacity is zeroed first so that a failed allocation leaves an empty slot.
      RmFree(scratch.buffer);
      scratch.capacity = 0;
      scratch.buffer = static_cast<BYTE*>(RmAlloc(capacity));
      if (!scratch.buffer) return nullptr;
      // The capacity field has 16 bits, so a larger block is recorded as 65535. Understating it
      // costs at most a new allocation later.
      scratch.capacity = static_cast<WORD>(capacity > 0xFFFF ? 0xFFFF : capacity);
    }
    scratch.in_use = 1;
    *slot = &scratch;
    return scratch.buffer;
  }
  return nullptr;
}

// Loads a string module from the module folder; null when it cannot be.
HMODULE LoadStringModule(const WCHAR* name) {
  if (!name || !*name) return nullptr;
  WCHAR localized[MAX_PATH] = {};
  const std::size_t length = RmWideLength(name);
  if (length >= MAX_PATH) return nullptr;
  // The copy leaves out the terminator; the zero-filled array supplies it, as the length is below
  // MAX_PATH.
  std::memcpy(localized, name, length * sizeof(WCHAR));
  RmLocalizeModuleName(localized);
  WCHAR folder[MAX_PATH + 1] = {};
  if (!RmGetModuleFolder(folder, MAX_PATH + 1)) return nullptr;
  const std::u16string path = std::u16string(folder) + localized;
  // 259 characters and the terminator fill MAX_PATH. A folder that was cut to fit would also end
  // up here or name a file that does not exist.
  if (path.size() > 259) return nullptr;
  // The module serves only as a source of strings: with DONT_RESOLVE_DLL_REFERENCES its entry
  // point is not run and its imports are not loaded.
  return LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH | DONT_RESOLVE_DLL_REFERENCES);
}

// The string of a module as a new text.
bool LoadModuleString(RmDataStringPool* pool, HMODULE module, WORD id, RmText* text) {
  RmDataScratch* slot = nullptr;
  // 1024 bytes hold the 512 UTF-16 characters that LoadStringW is given below; the three numbers
  // have to change together.
  auto* buffer = reinterpret_cast<WCHAR*>(GetScratch(pool, 1024, &slot));
  if (!buffer) return false;
  std::memset(buffer, 0, 1024);
  const int n = LoadStringW(module, id, buffer, 512);
  // A string id that the module lacks gives 0 characters and so an empty text, which still counts
  // as resolved. The caller then does not fall back to masked text.
  const std::size_t characters = n > 0 ? static_cast<std::size_t>(n) : 0;
  // The zero-filled block is one character longer than the string, which terminates it.
  text->text = static_cast<WCHAR*>(RmAlloc((characters + 1) * sizeof(WCHAR)));
  if (text->text) std::memcpy(text->text, buffer, characters * sizeof(WCHAR));
  text->size = static_cast<DWORD>((characters + 1) * sizeof(WCHAR));
  slot->in_use = 0;
  return text->text != nullptr;
}

// A string reference: false (no error) when the bytes are none or it cannot
// be resolved; the caller then reads the field as masked text.
bool ResolveTextReference(RmDeviceDataFile* file, const BYTE* bytes, DWORD n, RmText* text) {
  // A reference is recognised on the raw bytes, before unmasking: more than 5 bytes with a zero at
  // the end. The four bytes before that zero are the module number and the string id, low byte
  // first. With n = 8, bytes 3 to 6 being 01 00 2C 01 mean string 300 of module 1.
  if (n == 0 || bytes[n - 1] != 0 || n <= 5) return false;
  const WORD module_number = static_cast<WORD>(bytes[n - 5] | (bytes[n - 4] << 8));
  const WORD string_id = static_cast<WORD>(bytes[n - 3] | (bytes[n - 2] << 8));
  if (module_number == 0 || string_id == 0) return false;
  RmDataStringPool* pool = file->pool;
  // The name of module 1 is taken from the first file's header whichever file holds the text,
  // since the loaded module is kept in the pool that both files share.
  RmDeviceDataFile* a = file->partner ? file->partner : file;
  if (module_number == 1) {
    if (!pool->module) {
      // Reading the header moves `position`, so it is done on a copy and the caller's place in the
      // file stays as it was. The copy shares the image and the pool with the original and must
      // not be closed.
      RmDeviceDataFile copy = *a;
      WCHAR* name = RmGetHeaderText(&copy, kHeaderStringModules, 0);
      pool->module = LoadStringModule(name);
      RmFree(name);
      if (!pool->module) {
        // One failed load turns references off for both files, so later texts go straight to the
        // masked form and the load is not tried again.
        pool->enabled = 0;
        return false;
      }
    }
    return LoadModuleString(pool, pool->module, string_id, text);
  }
  // Other modules are named by the header of the file that holds the text, at item number - 1, so
  // module 3 is item 2. They are loaded for a single string and released again, unlike module 1.
  RmDeviceDataFile copy = *file;
  WCHAR* name = RmGetHeaderText(&copy, kHeaderStringModules, module_number - 1);
  HMODULE module = LoadStringModule(name);
  RmFree(name);
  if (!module) return false;
  const bool ok = LoadModuleString(pool, module, string_id, text);
  FreeLibrary(module);
  return ok;
}

// The fixed header texts: ANSI up to the first zero within the field.
WORD ReadFixedText(RmDeviceDataFile* file, DWORD size, WCHAR** text) {
  const BYTE* bytes = nullptr;
  // The pointer refers into the image; the conversion makes a block of its own, which the caller
  // frees.
  if (WORD code = Reference(file, size, &bytes)) return code;
  *text = RmAnsiToWideNewN(reinterpret_cast<const char*>(bytes), size, nullptr);
  return *text ? kRmDataOk : kRmDataNoMemory;
}

// Reads decimal digits from `p` and leaves it on the first other character. Without a digit the
// value is 0 and the call still succeeds.
bool ParseNumberPart(const char*& p, const char* end, DWORD limit, WORD* value) {
  DWORD number = 0;
  while (p < end && *p >= '0' && *p <= '9') {
    number = number * 10 + static_cast<DWORD>(*p - '0');
    // Testing after each digit keeps the sum far below 32 bits however long the digit run is. With
    // a limit of 255, "256" passes 2 and 25 and fails at 256.
    if (number > limit) return false;
    ++p;
  }
  *value = static_cast<WORD>(number);
  return true;
}

// "<text>:<major><c><minor><c><build>" within its 24 bytes.
bool ParseVersionText(const BYTE* bytes, WORD* major, WORD* minor, WORD* build) {
  // "Ver:3.10.1234" gives 3, 10 and 1234. The separators may be any character but zero, and the
  // end of the field is tested before each access because the text need not be terminated.
  const char* p = reinterpret_cast<const char*>(bytes);
  const char* end = p + kVersionTextSize;
  while (p < end && *p && *p != ':') ++p;
  if (p >= end || *p != ':') return false;
  ++p;
  if (!ParseNumberPart(p, end, 255, major)) return false;
  if (p >= end || !*p) return false;
  ++p;
  if (!ParseNumberPart(p, end, 255, minor)) return false;
  if (p >= end || !*p) return false;
  ++p;
  // Something must follow the second separator, so "Ver:3.10." is refused instead of being read as
  // build 0.
  if (p >= end || !*p) return false;
  return ParseNumberPart(p, end, 65535, build);
}

// Reads a file whole and marks it open. `file` must come in zeroed or closed, because the failure
// paths close it and thereby free its image and name. With a partner it borrows the partner's
// pool; without one it makes and owns a new pool.
WORD LoadDeviceDataFile(const WCHAR* path, RmDeviceDataFile* file, RmDeviceDataFile* partner) {
  if (!path || !*path || !file) return kRmDataBad;
  if (partner) {
    file->pool = partner->pool;
    file->owns_pool = 0;
  } else {
    file->pool = static_cast<RmDataStringPool*>(RmAlloc(sizeof(RmDataStringPool)));
    if (!file->pool) return kRmDataNoMemory;
    file->pool->enabled = 1;
    file->owns_pool = 1;
  }
  file->partner = partner;
  // The lock ends with this function, before RmOpenDeviceData takes the same lock to store the
  // format.
  RmLockHold hold(0);
  HANDLE handle =
      CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    // Closing also drops the pool: one made above is freed, a borrowed one is only forgotten.
    RmCloseDeviceDataFile(file);
    return kRmDataBad;
  }
  DWORD high = 0;
  const DWORD size = GetFileSize(handle, &high);
  // Sizes and positions are 32-bit numbers here, so a file of 4 GB or more is refused, and so is
  // an empty one.
  if (size == INVALID_FILE_SIZE || high != 0 || size == 0) {
    CloseHandle(handle);
    RmCloseDeviceDataFile(file);
    return kRmDataBad;
  }
  auto* image = static_cast<BYTE*>(RmAlloc(size));
  if (!image) {
    CloseHandle(handle);
    RmCloseDeviceDataFile(file);
    return kRmDataNoMemory;
  }
  DWORD read = 0;
  // A short read counts as a failure, since the bounds checks later rely on `size` bytes being
  // valid.
  const bool ok = ReadFile(handle, image, size, &read, nullptr) && read == size;
  CloseHandle(handle);
  if (!ok) {
    RmFree(image);
    RmCloseDeviceDataFile(file);
    return kRmDataBad;
  }
  file->image = image;
  file->size = size;
  file->position = 0;
  file->open = 1;
  file->loaded = 1;
  return kRmDataOk;
}

// Proves that the header can be read and keeps two numbers of it in the file; the record itself is
// freed again.
WORD CheckDeviceDataHeader(RmDeviceDataFile* file) {
  RmHeaderRecord* header = nullptr;
  if (WORD code = RmReadHeaderRecord(file, &header)) return code;
  // Major and minor are at most 255, so they take one byte each above the 16-bit build: 3, 10 and
  // 1234 become 0x030A04D2.
  file->tool_version = (static_cast<DWORD>(header->major * 256 + header->minor) << 16) | header->build;
  file->format = header->format;
  RmDataRecord* record = header;
  RmFreeDataRecord(&record, -1);
  return kRmDataOk;
}

// Walks the header fields up to `field`; the count of its items.
WORD SeekHeaderField(RmDeviceDataFile* file, int field, DWORD* count) {
  // The header fields have no offsets of their own, so the earlier ones are walked over item by
  // item. On success the position is at the field's first item, before that item's size if it has
  // one.
  if (!IsOpen(file)) return kRmDataBad;
  if (field < 0 || field >= kHeaderFieldCount) return kRmDataNotFound;
  file->position = kHeaderFieldsOffset;
  for (int f = 0;; ++f) {
    // A zero in the table means that the number of items is stored in the file ahead of them.
    WORD items = kHeaderFieldItems[f];
    if (items == 0)
      if (WORD code = ReadU16(file, &items)) return code;
    if (f == field) {
      *count = items;
      return kRmDataOk;
    }
    for (WORD i = 0; i < items; ++i) {
      // Here a zero means that a 16-bit size precedes the item.
      WORD size = kHeaderFieldItemSize[f];
      if (size == 0)
        if (WORD code = ReadU16(file, &size)) return code;
      if (WORD code = Skip(file, size)) return code;
    }
  }
}

// Positions at item `item` of `field`; its size.
WORD SeekHeaderItem(RmDeviceDataFile* file, int field, int item, WORD* size) {
  // Unlike SeekHeaderField, this ends behind the item's size, so the next read gets its data.
  // Items count from 0.
  DWORD count = 0;
  if (WORD code = SeekHeaderField(file, field, &count)) return code;
  if (item < 0 || static_cast<DWORD>(item) >= count) return kRmDataNotFound;
  for (int i = 0;; ++i) {
    WORD item_size = kHeaderFieldItemSize[field];
    if (item_size == 0)
      if (WORD code = ReadU16(file, &item_size)) return code;
    if (i == item) {
      *size = item_size;
      return kRmDataOk;
    }
    if (WORD code = Skip(file, item_size)) return code;
  }
}

// The index table of a kind: positions at its count.
WORD SeekKindIndex(RmDeviceDataFile* a, int kind) {
  if (!IsOpen(a)) return kRmDataBad;
  int place = -1;
  // The place of the kind in kRmDirectoryKinds is also the place of its entry in the directory, so
  // the order of that table is part of the file format.
  for (int i = 0; i < kRmDirectoryKindCount; ++i)
    if (kRmDirectoryKinds[i] == kind) place = i;
  if (place < 0) return kRmDataNotFound;
  a->position = kHeaderFieldsOffset;
  DWORD length = 0;
  if (WORD code = ReadU32(a, &length)) return code;
  // The first header field gives a length that shifts the directory. The sum is made in 64 bits so
  // that a damaged length cannot wrap round to a place inside the file.
  const std::uint64_t at = std::uint64_t{kDirectoryBase} + length + kDirectoryEntrySize * place + 3;
  if (at > a->size) return kRmDataBad;
  a->position = static_cast<DWORD>(at);
  DWORD offset = 0;
  if (WORD code = ReadU32(a, &offset)) return code;
  // The offset is compared with the size first, so the subtraction cannot go below zero. Four
  // bytes are required because the count is read after skipping that many.
  if (offset > a->size || a->size - offset < 4) return kRmDataBad;
  a->position = offset + 4;
  return kRmDataOk;
}

// With kPosition the key is a place in the index, counted from 1; with kId it is the id stored in
// an entry.
enum class SeekMode { kPosition, kId };

// Finds the index entry for a key and positions the file that the entry names at the record. The
// index is always taken from `a`, while the record may lie in either file; `holder` and
// `file_byte` tell which one and are set only on success.
WORD SeekRecord(SeekMode mode, RmDeviceDataFile* a, RmDeviceDataFile* b, int kind, WORD key, RmDeviceDataFile** holder,
                BYTE* file_byte) {
  if (WORD code = SeekKindIndex(a, kind)) return code;
  WORD count = 0;
  if (WORD code = ReadU16(a, &count)) return code;
  const DWORD table = a->position;
  // The whole index must lie inside the file, because the search by id reads the image directly
  // and not through the bounded readers.
  if (std::uint64_t{table} + std::uint64_t{count} * kIndexEntrySize > a->size) return kRmDataBad;
  DWORD entry = 0;
  if (mode == SeekMode::kPosition) {
    if (key == 0 || key > count) return kRmDataNotFound;
    entry = key;
  } else {
    for (WORD i = 1; i <= count && !entry; ++i) {
      const BYTE* at = a->image + table + (i - 1) * kIndexEntrySize;
      if (static_cast<WORD>(at[1] | (at[2] << 8)) == key) entry = i;
    }
    if (!entry) return kRmDataNotFound;
  }
  // An entry starts with the file byte, followed by the 16-bit id and the 32-bit offset of the
  // record, so the id is at bytes 1 and 2 in the search above.
  a->position = table + (entry - 1) * kIndexEntrySize;
  BYTE which = 0;
  WORD id = 0;
  DWORD offset = 0;
  ReadU8(a, &which);
  ReadU16(a, &id);
  ReadU32(a, &offset);
  RmDeviceDataFile* file = Holder(a, b, which);
  if (!IsOpen(file) || offset > file->size) return kRmDataBad;
  file->position = offset;
  *holder = file;
  *file_byte = which;
  return kRmDataOk;
}

// Joins the search and the decoding: SeekRecord leaves the holder positioned at the record and
// RmReadRecord goes on from there, so nothing may read from that file in between. On failure
// `*record` is null.
WORD FindRecord(SeekMode mode, bool payload, RmDeviceDataFile* a, RmDeviceDataFile* b, int kind, WORD key,
                RmDataRecord** record) {
  if (!record) return kRmDataBad;
  *record = nullptr;
  if (!IsOpen(a) || !IsOpen(b)) return kRmDataBad;
  RmDeviceDataFile* holder = nullptr;
  BYTE file_byte = 0;
  if (WORD code = SeekRecord(mode, a, b, kind, key, &holder, &file_byte)) return code;
  RmDataRecord* result = nullptr;
  if (WORD code = RmReadRecord(payload, holder, a, b, kind, &result)) return code;
  // The file byte of the index entry stays with the record, so that its origin is known later.
  result->source = file_byte;
  *record = result;
  return kRmDataOk;
}

// The option's type decides how many bytes are read from `value`, so the caller must pass a value
// of that same type. An option without data and a type not listed here match nothing.
bool ValuesEqual(const RmValue& option, const void* value) {
  if (!option.data || !value) return false;
  switch (option.type) {
    case kValueBool:
    case kValueLong:
    case kValueFlags:
    case kValueNumber: {
      if (option.size < 4) return false;
      DWORD a = 0, b = 0;
      // The numbers are copied out because the option's data may point straight into the file
      // image, where alignment is not assured.
      std::memcpy(&a, option.data, 4);
      std::memcpy(&b, value, 4);
      return a == b;
    }
    case kValueShort:
    case kValueWord: {
      if (option.size < 2) return false;
      WORD a = 0, b = 0;
      std::memcpy(&a, option.data, 2);
      std::memcpy(&b, value, 2);
      return a == b;
    }
    case kValueText: {
      const auto* a = reinterpret_cast<const WCHAR*>(option.data);
      const auto* b = static_cast<const WCHAR*>(value);
      // Whole texts are compared, case included, and both must be terminated.
      return std::u16string_view(a) == std::u16string_view(b);
    }
    case kValueFloat: {
      if (option.size < 4) return false;
      float a = 0, b = 0;
      std::memcpy(&a, option.data, 4);
      std::memcpy(&b, value, 4);
      // A NaN in the option matches nothing, not even another NaN.
      return !std::isnan(a) && a == b;
    }
    case kValueByte:
      return option.size >= 1 && option.data[0] == *static_cast<const BYTE*>(value);
    default:
      return false;
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// Bounded readers
// ---------------------------------------------------------------------------
WORD Reference(RmDeviceDataFile* file, DWORD count, const BYTE** bytes) {
  // The one bounds check behind the readers. It hands out a pointer into the image, valid until
  // the file is closed, and moves on by `count`; on failure the position stays. With size 100 and
  // position 98, a request for 4 bytes fails, as only 2 remain.
  if (!IsOpen(file)) return kRmDataBad;
  // Comparing with what remains, instead of adding `count` to the position, avoids an overflow
  // with a huge count from a damaged file.
  if (file->position > file->size || file->size - file->position < count) return kRmDataBad;
  *bytes = file->image + file->position;
  file->position += count;
  return kRmDataOk;
}

WORD ReadBytes(RmDeviceDataFile* file, void* out, DWORD count) {
  const BYTE* bytes = nullptr;
  if (WORD code = Reference(file, count, &bytes)) return code;
  if (count) std::memcpy(out, bytes, count);
  return kRmDataOk;
}

WORD Skip(RmDeviceDataFile* file, DWORD count) {
  const BYTE* bytes = nullptr;
  return Reference(file, count, &bytes);
}

WORD ReadU8(RmDeviceDataFile* file, BYTE* value) { return ReadBytes(file, value, 1); }
WORD ReadU16(RmDeviceDataFile* file, WORD* value) {
  // The value is put together from single bytes, low byte first, so 34 12 reads as 0x1234 at any
  // alignment.
  BYTE bytes[2];
  if (WORD code = ReadBytes(file, bytes, 2)) return code;
  *value = static_cast<WORD>(bytes[0] | (bytes[1] << 8));
  return kRmDataOk;
}
WORD ReadU32(RmDeviceDataFile* file, DWORD* value) {
  BYTE bytes[4];
  if (WORD code = ReadBytes(file, bytes, 4)) return code;
  *value = static_cast<DWORD>(bytes[0]) | (static_cast<DWORD>(bytes[1]) << 8) | (static_cast<DWORD>(bytes[2]) << 16) |
           (static_cast<DWORD>(bytes[3]) << 24);
  return kRmDataOk;
}

WORD ReadTextField(RmDeviceDataFile* file, DWORD n, RmText* text) {
  *text = RmText{};
  const BYTE* source = nullptr;
  // The field is consumed before its content is looked at, so the position is behind it even when
  // the text comes from a string module.
  if (WORD code = Reference(file, n, &source)) return code;
  RmDataStringPool* pool = file->pool;
  if (!pool) return kRmDataBad;
  RmDataScratch* slot = nullptr;
  BYTE* scratch = GetScratch(pool, n, &slot);
  if (!scratch) return kRmDataNoMemory;
  // Unmasking changes the bytes, so it works on a copy; the image must stay as it is for the next
  // read of the same field.
  std::memcpy(scratch, source, n);
  WORD result = kRmDataOk;
  // The reference test comes first because it needs the bytes still masked. When it fails, they
  // are unmasked and converted from ANSI.
  if (!(pool->enabled && ResolveTextReference(file, scratch, n, text))) {
    for (DWORD i = 0; i < n; ++i) scratch[i] ^= RmDataTextMask;
    text->text = RmAnsiToWideNewN(reinterpret_cast<const char*>(scratch), n, nullptr);
    if (!text->text) result = kRmDataNoMemory;
  }
  slot->in_use = 0;
  // The size is in bytes with the terminator: "A4" gives 6.
  if (text->text) text->size = static_cast<DWORD>((RmWideLength(text->text) + 1) * sizeof(WCHAR));
  return result;
}

WORD ReadCountedText(RmDeviceDataFile* file, RmText* text) {
  *text = RmText{};
  WORD n = 0;
  if (WORD code = ReadU16(file, &n)) return code;
  // A zero length leaves the text null, not empty, and still succeeds.
  if (n == 0) return kRmDataOk;
  return ReadTextField(file, n, text);
}

// Reads a type byte, a 16-bit size and the data. The result either owns a block (bool, number,
// text) or points into the image, and `owns` tells FreeValue which; a borrowed value ends with the
// file. Size 0 gives a typed value without data.
WORD ReadValue(RmDeviceDataFile* file, RmValue* value) {
  *value = RmValue{};
  BYTE type = 0;
  WORD size = 0;
  if (WORD code = ReadU8(file, &type)) return code;
  if (WORD code = ReadU16(file, &size)) return code;
  value->type = type;
  value->size = size;
  if (size == 0) return kRmDataOk;
  // Both types become a 4-byte block, which is the size ValuesEqual asks for. A number stored in 2
  // bytes as 2C 01 becomes 300 with size 4; of a longer one only the first four bytes count.
  if (type == kValueBool || type == kValueNumber) {
    DWORD number = 0;
    if (type == kValueBool) {
      BYTE byte = 0;
      if (WORD code = ReadU8(file, &byte)) return code;
      number = byte ? 1 : 0;
    } else {
      const BYTE* bytes = nullptr;
      if (WORD code = Reference(file, size, &bytes)) return code;
      std::memcpy(&number, bytes, size < 4 ? size : 4);
    }
    auto* block = static_cast<BYTE*>(RmAlloc(4));
    if (!block) return kRmDataNoMemory;
    std::memcpy(block, &number, 4);
    value->data = block;
    value->owns = 1;
    value->size = 4;
    return kRmDataOk;
  }
  if (type == kValueText) {
    RmText text{};
    if (WORD code = ReadTextField(file, size, &text)) return code;
    value->data = reinterpret_cast<const BYTE*>(text.text);
    value->owns = 1;
    // The size field has 16 bits and is capped; the text itself is not cut and is still
    // terminated.
    value->size = static_cast<WORD>(text.size > 0xFFFF ? 0xFFFF : text.size);
    return kRmDataOk;
  }
  return Reference(file, size, &value->data);
}

// Like ReadValue, but the result holds its data itself, at most 8 bytes, and so does not depend on
// the image.
WORD ReadInlineValue(RmDeviceDataFile* file, RmInlineValue* value) {
  *value = RmInlineValue{};
  RmValue read{};
  if (WORD code = ReadValue(file, &read)) return code;
  value->type = read.type;
  value->size = read.size;
  if (read.type == kValueText) {
    // The text block changes hands here, so `read` must not be freed on this path; FreeInlineValue
    // does it later.
    value->text = reinterpret_cast<WCHAR*>(const_cast<BYTE*>(read.data));
    return kRmDataOk;
  }
  if (read.size > 8) {
    FreeValue(&read);
    return kRmDataBad;
  }
  if (read.data) std::memcpy(value->bytes, read.data, read.size);
  FreeValue(&read);
  return kRmDataOk;
}

// Entry kinds 517 and 521 share this layout; only 521 has the byte at the end. A failure leaves
// what was read in the entry for FreeEntryList.
WORD Read517(RmDeviceDataFile* file, RmEntry517* entry, bool with_last_byte) {
  if (WORD code = ReadU16(file, &entry->key)) return code;
  if (WORD code = ReadU8(file, &entry->byte_value)) return code;
  if (WORD code = ReadU16(file, &entry->word_value)) return code;
  if (WORD code = ReadValue(file, &entry->value)) return code;
  if (with_last_byte)
    if (WORD code = ReadU8(file, &entry->last_byte)) return code;
  return kRmDataOk;
}

// The length in front covers the count and the entries, so a list can be passed over without
// knowing its kind.
WORD SkipEntryList(RmDeviceDataFile* file) {
  DWORD length = 0;
  if (WORD code = ReadU32(file, &length)) return code;
  return Skip(file, length);
}

// The size of an entry of each entry kind in memory.
constexpr RmCodeRow<int, std::size_t> kEntrySizes[] = {
    {kEntry515, sizeof(WORD)},          {kEntry517, sizeof(RmEntry517)},    {kEntry521, sizeof(RmEntry517)},
    {kEntry518, sizeof(RmEntry3Words)}, {kEntry526, sizeof(RmEntry3Words)}, {kEntry520, sizeof(RmEntryText)},
    {kEntry527, sizeof(RmInlineValue)}};

// Reads a list into one block of entries. On failure the list comes back empty with its kind kept,
// so the caller has nothing to free.
WORD ReadEntryList(RmDeviceDataFile* file, int kind, RmEntryList* list) {
  *list = RmEntryList{};
  list->kind = static_cast<WORD>(kind);
  // The length only serves SkipEntryList; here it is read to get past it.
  DWORD length = 0;
  if (WORD code = ReadU32(file, &length)) return code;
  if (WORD code = ReadU16(file, &list->count)) return code;
  if (list->count == 0) return kRmDataOk;
  // A kind without a row in kEntrySizes gives 0 and is refused. A new kind needs a row there, a
  // case in the loop below and, if it owns blocks, a case in FreeEntryList.
  const std::size_t entry_size = RmLookupCode(kEntrySizes, kind, 0);
  if (!entry_size) {
    list->count = 0;
    return kRmDataBad;
  }
  const WORD count = list->count;
  // Each entry takes at least two bytes of the file: a count beyond what
  // remains is damage, refused before the allocation.
  if (std::uint64_t{count} * 2 > file->size - file->position) {
    list->count = 0;
    return kRmDataBad;
  }
  list->entries = RmAlloc(entry_size * count);
  if (!list->entries) {
    list->count = 0;
    return kRmDataNoMemory;
  }
  WORD code = kRmDataOk;
  // The count grows with the loop, so that a failure frees only entries that were begun. The
  // zero-filled block makes a partly read entry fit to be freed as well.
  list->count = 0;
  for (WORD i = 0; i < count && !code; ++i) {
    switch (kind) {
      case kEntry515:
        code = ReadU16(file, static_cast<WORD*>(list->entries) + i);
        break;
      case kEntry517:
      case kEntry521:
        code = Read517(file, static_cast<RmEntry517*>(list->entries) + i, kind == kEntry521);
        break;
      case kEntry518:
      case kEntry526: {
        auto* entry = static_cast<RmEntry3Words*>(list->entries) + i;
        for (WORD& v : entry->values)
          if (!code) code = ReadU16(file, &v);
        break;
      }
      case kEntry520: {
        auto* entry = static_cast<RmEntryText*>(list->entries) + i;
        code = ReadU16(file, &entry->length);
        if (!code && entry->length) code = ReadTextField(file, entry->length, &entry->text);
        break;
      }
      case kEntry527:
        code = ReadInlineValue(file, static_cast<RmInlineValue*>(list->entries) + i);
        break;
    }
    list->count = static_cast<WORD>(i + 1);  // what was (partly) read is freed with the list
  }
  if (code) FreeEntryList(list);
  return code;
}

void FreeText(RmText* text) {
  RmFree(text->text);
  *text = RmText{};
}

// Data that points into the image is only forgotten; freeing it would hand RmFree an address
// inside another block.
void FreeValue(RmValue* value) {
  if (value->owns) RmFree(const_cast<BYTE*>(value->data));
  *value = RmValue{};
}

void FreeInlineValue(RmInlineValue* value) {
  if (value->type == kValueText) RmFree(value->text);
  *value = RmInlineValue{};
}

// Frees the blocks owned by the entries and then the entries. Kinds 515, 518 and 526 hold plain
// words and need no case. The list is left empty, so a second call does nothing.
void FreeEntryList(RmEntryList* list) {
  if (list->entries) {
    for (WORD i = 0; i < list->count; ++i) {
      switch (list->kind) {
        case kEntry517:
        case kEntry521:
          FreeValue(&static_cast<RmEntry517*>(list->entries)[i].value);
          break;
        case kEntry520:
          FreeText(&static_cast<RmEntryText*>(list->entries)[i].text);
          break;
        case kEntry527:
          FreeInlineValue(&static_cast<RmInlineValue*>(list->entries)[i]);
          break;
        default:
          break;
      }
    }
    RmFree(list->entries);
  }
  // The kind outlives the reset, so an emptied list still tells what it was for.
  const WORD kind = list->kind;
  *list = RmEntryList{};
  list->kind = kind;
}

}  // namespace rm_devdata

using namespace rm_devdata;

// ---------------------------------------------------------------------------
// Opening and closing
// ---------------------------------------------------------------------------
WORD RmOpenDeviceData(const WCHAR* ddd_path, DWORD, RmDeviceDataFile* a, RmDeviceDataFile* b) {
  // Opens both files or neither. The path must end in ".DDD" in any case, and the second name is
  // derived from it: "C:\drv\M.DDD" leads to "C:\drv\M.cdd", and both files then carry the name
  // "M.cdd".
  if (!ddd_path || !a || !b) return kRmDataBad;
  const std::u16string path(ddd_path);
  const auto dot = path.rfind(u'.');
  if (dot == std::u16string::npos || !plat::EqualsNoCase(std::u16string_view(path).substr(dot + 1), u"DDD"))
    return kRmDataBad;
  if (WORD code = LoadDeviceDataFile(ddd_path, a, nullptr)) return code;
  a->role = kRmDataRoleDdd;
  if (WORD code = CheckDeviceDataHeader(a)) {
    RmCloseDeviceDataFile(a);
    return code;
  }
  a->position = 160;
  const std::u16string cdd = path.substr(0, dot) + u".cdd";
  // Passing `a` as the partner makes `b` share its pool, so `a` has to be loaded first.
  WORD code = LoadDeviceDataFile(cdd.c_str(), b, a);
  const bool b_loaded = code == kRmDataOk;
  if (!code) code = CheckDeviceDataHeader(b);
  if (!code) {
    const auto slash = cdd.rfind(u'\\');
    const std::u16string name = slash == std::u16string::npos ? cdd : cdd.substr(slash + 1);
    a->file_name = RmWideDup(name.c_str());
    b->file_name = RmWideDup(name.c_str());
    if (!a->file_name || !b->file_name) code = kRmDataNoMemory;
  }
  if (code) {
    // LoadDeviceDataFile has already closed `b` when it failed itself. `b` goes before `a` because
    // it borrows the pool that closing `a` frees.
    if (b_loaded) RmCloseDeviceDataFile(b);
    RmCloseDeviceDataFile(a);
    return code;
  }
  RmLockHold hold(0);
  // Stored only once the whole pair is good, and taken from the first file; a failed open leaves
  // the previous number in place.
  g_format_version = a->format;
  return kRmDataOk;
}

WORD RmCloseDeviceDataFile(RmDeviceDataFile* file) {
  if (!file) return kRmDataBad;
  // The result tells whether the file was open, but the clean-up runs either way, which lets a
  // half-finished load be closed too.
  const bool was_open = file->open != 0;
  RmFree(file->image);
  file->image = nullptr;
  file->size = 0;
  file->open = 0;
  file->loaded = 0;
  // Only a file without a partner frees the pool, and with it the scratch buffers and the kept
  // string module. For a borrowing file the test stops at `partner`, so its pool pointer is not
  // followed even if the owner is already closed.
  if (!file->partner && file->pool && file->owns_pool) {
    for (RmDataScratch& scratch : file->pool->scratch) RmFree(scratch.buffer);
    if (file->pool->module) FreeLibrary(file->pool->module);
    RmFree(file->pool);
  }
  file->pool = nullptr;
  file->owns_pool = 0;
  RmFree(file->file_name);
  file->file_name = nullptr;
  return was_open ? kRmDataOk : kRmDataBad;
}

DWORD RmGetDeviceDataFormat() {
  RmLockHold hold(0);
  return g_format_version;
}

// ---------------------------------------------------------------------------
// Header
// ---------------------------------------------------------------------------
WORD RmReadHeaderRecord(RmDeviceDataFile* file, RmHeaderRecord** record) {
  if (!record) return kRmDataBad;
  *record = nullptr;
  if (!IsOpen(file)) return kRmDataBad;
  // The fields are read in file order, and the first error makes the later steps do nothing. The
  // record is then freed with whatever it holds, so a caller gets a complete header or null.
  auto* header = static_cast<RmHeaderRecord*>(RmAlloc(sizeof(RmHeaderRecord)));
  if (!header) return kRmDataNoMemory;
  header->kind = 1;
  header->file = file;
  RmDataRecord* handle = header;
  file->position = kTitleOffset;
  WORD code = ReadFixedText(file, kTitleSize, &header->title);
  const BYTE* version = nullptr;
  if (!code) code = Reference(file, kVersionTextSize, &version);
  if (!code && !ParseVersionText(version, &header->major, &header->minor, &header->build)) code = kRmDataBad;
  if (!code) code = Skip(file, 4);
  BYTE format[4] = {};
  if (!code) code = ReadBytes(file, format, 4);
  // The format is stored high byte first, unlike the other numbers read here: 00 00 01 02 is 258.
  header->format = (static_cast<DWORD>(format[0]) << 24) | (static_cast<DWORD>(format[1]) << 16) |
                   (static_cast<DWORD>(format[2]) << 8) | format[3];
  if (!code) code = ReadFixedText(file, kModelSize, &header->model);
  if (!code && file->file_name && !(header->file_name = RmWideDup(file->file_name))) code = kRmDataNoMemory;
  if (code) {
    RmFreeDataRecord(&handle, -1);
    return code;
  }
  *record = header;
  return kRmDataOk;
}

DWORD RmGetHeaderNumber(RmDeviceDataFile* file, int field, int item_size, int item) {
  // Accepts only number fields and at most 4 bytes, the size of the result. 0 also stands for any
  // failure, so a caller cannot tell a missing item from a stored zero.
  if (field < 0 || field >= kHeaderFieldCount || IsTextHeaderField(field) || item_size < 0 || item_size > 4) return 0;
  WORD size = 0;
  if (SeekHeaderItem(file, field, item, &size)) return 0;
  DWORD value = 0;
  // The bytes go to the low end of a zeroed number, so an item of 2 bytes, 34 12, gives 0x1234.
  if (ReadBytes(file, &value, static_cast<DWORD>(item_size))) return 0;
  return value;
}

WCHAR* RmGetHeaderText(RmDeviceDataFile* file, int field, int item) {
  // Accepts only text fields. The result is a new block that the caller frees, or null on failure;
  // it may come from a string module, since ReadTextField resolves references here too.
  if (field < 0 || field >= kHeaderFieldCount || !IsTextHeaderField(field)) return nullptr;
  WORD size = 0;
  if (SeekHeaderItem(file, field, item, &size)) return nullptr;
  RmText text{};
  if (ReadTextField(file, size, &text)) return nullptr;
  return text.text;
}

// ---------------------------------------------------------------------------
// Records
// ---------------------------------------------------------------------------
WORD RmFindDataRecord(bool payload, RmDeviceDataFile* a, RmDeviceDataFile* b, int kind, WORD position,
                      RmDataRecord** record) {
  // Positions count from 1, so 0 is answered with "not found".
  return FindRecord(SeekMode::kPosition, payload, a, b, kind, position, record);
}

WORD RmLoadRecord(bool payload, RmDeviceDataFile* a, RmDeviceDataFile* b, int kind, WORD id, DWORD,
                  RmDataRecord** record) {
  return FindRecord(SeekMode::kId, payload, a, b, kind, id, record);
}

WORD RmFindOptionByValue(bool payload, RmDeviceDataFile* a, RmDeviceDataFile* b, const RmFeatureRecord* feature,
                         const void* value, int* kind, RmDataRecord** record) {
  if (!record) return kRmDataBad;
  *record = nullptr;
  // Only kinds 3 and 4 have options to search; those of kind 3 are records of kind 13 and those of
  // kind 4 are records of kind 14.
  if (!feature || (feature->kind != 3 && feature->kind != 4)) return kRmDataBad;
  if (feature->options.count == 0) return kRmDataNotFound;
  const int option_kind = feature->kind == 3 ? 13 : 14;
  for (WORD i = 0; i < feature->options.count; ++i) {
    RmDataRecord* option = nullptr;
    // The feature's list holds positions in the index of the option kind, not ids. An option that
    // cannot be loaded ends the search with its error instead of being passed over.
    if (WORD code = RmFindDataRecord(payload, a, b, option_kind, RmListWords(feature->options)[i], &option))
      return code;
    if (ValuesEqual(static_cast<RmOptionRecord*>(option)->value, value)) {
      // The first match wins and goes to the caller, who frees it; the options tried before it are
      // already freed.
      if (kind) *kind = option_kind;
      *record = option;
      return kRmDataOk;
    }
    RmFreeDataRecord(&option, -1);
  }
  return kRmDataNotFound;
}

WORD RmGetDataValue(bool payload, RmDeviceDataFile* a, RmDeviceDataFile* b, WORD id, const void* value, int* kind,
                    void** handle) {
  if (handle) *handle = nullptr;
  if (kind) *kind = 0;
  if (!a || !b || !handle) return kRmDataBad;
  // Two bytes are read from a given value whatever the id is, so it must point to at least that
  // much.
  const WORD value_id = value ? *static_cast<const WORD*>(value) : 0;
  int record_kind = 4;
  WORD record_id = id;
  // These two ids give the model name as a text block, not a record. `*kind` stays 0, which is how
  // the caller knows which way to free the handle.
  if (id == 1 || id == 259) {
    RmHeaderRecord* header = nullptr;
    if (WORD code = RmReadHeaderRecord(a, &header)) return code;
    WCHAR* model = RmWideDup(header->model ? header->model : u"");
    RmDataRecord* record = header;
    RmFreeDataRecord(&record, -1);
    if (!model) return kRmDataNoMemory;
    *handle = model;
    return kRmDataOk;
  }
  // The order matters: 4129 and 4363 to 4365 lie inside the range 4097 to 4372 and would otherwise
  // become kind 3. So 4100 is kind 3, 4364 is kind 4, and 276 is kind 4 under record id 274. Ids
  // without a branch keep kind 4 and their own id.
  if (id == 4129) {
    record_kind = 4;
  } else if (id >= 274 && id <= 277) {
    record_id = 274;
  } else if (id >= 278 && id <= 281) {
    record_id = 278;
  } else if (id >= 282 && id <= 285) {
    record_id = 282;
  } else if (id >= 4363 && id <= 4365) {
    record_kind = 4;
  } else if (id >= 4097 && id <= 4372) {
    record_kind = 3;
  } else if (id == 0x8001 || id == 0x8002 || id == 0x8003 || id == 0x800B) {
    record_kind = id == 0x8001 ? 10 : id == 0x8002 ? 5 : id == 0x8003 ? 6 : 19;
    // For these ids the value is itself the id of the record wanted; without a value it is 0.
    record_id = value_id;
  }
  // With a value the answer is the matching option, of kind 13 or 14; without one it is the
  // feature record itself.
  if ((record_kind == 3 || record_kind == 4) && value) {
    RmDataRecord* feature = nullptr;
    // The caller's `payload` applies to the option only; the feature is read with it set, as its
    // option list is searched, and is freed before returning.
    if (WORD code = RmLoadRecord(true, a, b, record_kind, record_id, 0, &feature)) return code;
    RmDataRecord* option = nullptr;
    int option_kind = 0;
    const WORD code =
        RmFindOptionByValue(payload, a, b, static_cast<RmFeatureRecord*>(feature), value, &option_kind, &option);
    RmFreeDataRecord(&feature, -1);
    if (code) return code;
    if (kind) *kind = option_kind;
    *handle = option;
    return kRmDataOk;
  }
  RmDataRecord* record = nullptr;
  if (WORD code = RmLoadRecord(payload, a, b, record_kind, record_id, 0, &record)) return code;
  if (kind) *kind = record_kind;
  *handle = record;
  return kRmDataOk;
}

WORD RmGetPaperRecordSizes(const RmDataRecord* paper, const WORD** first, const WORD** second) {
  if (first) *first = nullptr;
  if (second) *second = nullptr;
  if (!paper || paper->kind != 10 || !first || !second) return kRmDataBad;
  const auto* record = static_cast<const RmPaperRecord*>(paper);
  *first = record->printable[0];
  *second = record->printable[1];
  return kRmDataOk;
}

WORD RmGetRecordItem(const RmDataRecord* record, WORD item, WORD* size, WORD* type, const void** data) {
  if (!record) return kRmDataBad;
  const RmInlineValue* items = nullptr;
  WORD count = 0;
  if (record->kind == 11) {
    items = static_cast<const RmFontRecord*>(record)->items;
    count = static_cast<const RmFontRecord*>(record)->item_count;
  } else if (record->kind == 22) {
    const auto* r22 = static_cast<const RmRecord22*>(record);
    items = static_cast<const RmInlineValue*>(r22->items.entries);
    count = r22->items.count;
  } else {
    return kRmDataBad;
  }
  // Items count from 1. An item out of range still returns success but leaves the outputs
  // untouched, so the caller must preset them.
  if (item == 0 || item > count || !items) return kRmDataOk;
  const RmInlineValue& value = items[item - 1];
  if (size) *size = value.size;
  if (type) *type = value.type;
  // The data belongs to the record: a terminated UTF-16 text for the text type, otherwise the
  // bytes held in the item.
  if (data) *data = value.type == kValueText ? static_cast<const void*>(value.text) : value.bytes;
  return kRmDataOk;
}
