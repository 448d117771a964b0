/*
 * Reads, writes and deletes a printer's data values through the spooler, and keeps the printer
 * identifier as one of them. The typed readers first ask QueryValue for type and size, then fetch
 * the bytes with ReadValue; the writers compute a byte count and hand over to WriteValue.
 * PrinterDataKey builds the key path from the optional sub-key. GetPrinterId joins both sides: it
 * looks the identifier up and, failing that, makes one and stores it.
 */
#include "common/printer_data.h"

#include <cstring>

#include "common/printer_info.h"
#include "platform/com.h"
#include "platform/registry.h"
#include "platform/spooler.h"

namespace Qvpf {

namespace {

constexpr char16_t kPrinterDriverData[] = u"PrinterDriverData";
constexpr char16_t kPrinterIdName[] = u"PRNID";

// `size` is in bytes, not in characters; the text readers divide it by sizeof(WCHAR).
struct ValueInfo {
  DWORD type = 0;
  DWORD size = 0;
};

// Asks the spooler for a value's type and size without a buffer.  A value
// that exists answers ERROR_MORE_DATA (or ERROR_SUCCESS when it is empty).
bool QueryValue(HANDLE printer, const std::u16string& key, const std::u16string& name, ValueInfo& info) {
  DWORD type = 0, needed = 0;
  DWORD rc = GetPrinterDataExW(printer, key.c_str(), name.c_str(), &type, nullptr, 0, &needed);
  if (rc != ERROR_MORE_DATA && rc != ERROR_SUCCESS) return false;
  info.type = type;
  info.size = needed;
  return true;
}

// Reads a value whose size is known into `buffer` (at least `size` bytes).
bool ReadValue(HANDLE printer, const std::u16string& key, const std::u16string& name, BYTE* buffer, DWORD size) {
  DWORD type = 0, needed = 0;
  // Only a full read counts: a value that has grown since its size was asked answers
  // ERROR_MORE_DATA, which gives false.
  return GetPrinterDataExW(printer, key.c_str(), name.c_str(), &type, buffer, size, &needed) == ERROR_SUCCESS;
}

bool WriteValue(HANDLE printer, const std::u16string& key, const std::u16string& name, DWORD type, const void* data,
                DWORD size) {
  return SetPrinterDataExW(printer, key.c_str(), name.c_str(), type, static_cast<LPBYTE>(const_cast<void*>(data)),
                           size) == ERROR_SUCCESS;
}

}  // namespace

std::u16string PrinterDataKey(const std::u16string& sub_key) {
  std::u16string key = kPrinterDriverData;
  if (!sub_key.empty()) {
    key += u'\\';
    key += sub_key;
  }
  return key;
}

bool GetPrinterDataString(HANDLE printer, const std::u16string& sub_key, const std::u16string& name,
                          std::u16string& text) {
  const std::u16string key = PrinterDataKey(sub_key);
  ValueInfo info;
  if (!QueryValue(printer, key, name, info) || info.type != REG_SZ) return false;
  // Two bytes more than the value holds (rounded up to whole units), zeroed:
  // the text always ends within the buffer, even when stored without NUL.
  std::vector<WCHAR> buffer(info.size / sizeof(WCHAR) + 2, 0);
  if (!ReadValue(printer, key, name, reinterpret_cast<BYTE*>(buffer.data()), info.size)) return false;
  // Copies up to the first NUL, so the stored terminator, and whatever follows it, is left out.
  text.assign(buffer.data());
  return true;
}

bool GetPrinterDataMultiString(HANDLE printer, const std::u16string& sub_key, const std::u16string& name,
                               std::vector<std::u16string>& list) {
  list.clear();
  const std::u16string key = PrinterDataKey(sub_key);
  ValueInfo info;
  if (!QueryValue(printer, key, name, info) || info.type != REG_MULTI_SZ || info.size == 0) return false;
  std::vector<WCHAR> buffer(info.size / sizeof(WCHAR) + 2, 0);
  if (!ReadValue(printer, key, name, reinterpret_cast<BYTE*>(buffer.data()), info.size)) return false;
  // Strings up to the first empty one or the end of the data.
  const std::size_t units = (info.size + 1) / sizeof(WCHAR);
  std::size_t pos = 0;
  // Rounding up keeps an odd last byte: 7 bytes give 4 units. `pos` jumps over each string and its
  // zero: "a\0b\0\0" is 5 units, and `pos` goes 0, 2, 4, where the empty string ends the loop. A
  // last string without a zero ends in the buffer's zeroed tail; `pos` then passes `units`.
  while (pos < units && buffer[pos] != 0) {
    std::u16string item(buffer.data() + pos);
    pos += item.size() + 1;
    list.push_back(std::move(item));
  }
  return true;
}

bool GetPrinterDataDword(HANDLE printer, const std::u16string& sub_key, const std::u16string& name, DWORD& value) {
  const std::u16string key = PrinterDataKey(sub_key);
  ValueInfo info;
  if (!QueryValue(printer, key, name, info)) return false;
  DWORD read = 0;
  // Read into a local so that `value` keeps its old content on failure. The four-byte limit makes
  // a larger value fail.
  if (!ReadValue(printer, key, name, reinterpret_cast<BYTE*>(&read), sizeof read)) return false;
  value = read;
  return true;
}

bool GetPrinterDataBinary(HANDLE printer, const std::u16string& sub_key, const std::u16string& name,
                          std::vector<BYTE>& bytes) {
  bytes.clear();
  const std::u16string key = PrinterDataKey(sub_key);
  ValueInfo info;
  if (!QueryValue(printer, key, name, info) || info.type != REG_BINARY || info.size == 0) return false;
  std::vector<BYTE> buffer(info.size);
  if (!ReadValue(printer, key, name, buffer.data(), info.size)) return false;
  bytes = std::move(buffer);
  return true;
}

bool GetPrinterDataBinaryToBuffer(HANDLE printer, const std::u16string& sub_key, const std::u16string& name,
                                  DWORD* size, BYTE* buffer) {
  if (!size) return false;
  const std::u16string key = PrinterDataKey(sub_key);
  ValueInfo info;
  if (!QueryValue(printer, key, name, info) || info.type != REG_BINARY || info.size == 0) return false;
  // Serves as a size query too: a null buffer, or 10 bytes offered for a 16-byte value, gives
  // false with 16 in `*size`. A missing value also gives false but leaves `*size` alone.
  if (!buffer || *size < info.size) {
    *size = info.size;
    return false;
  }
  return ReadValue(printer, key, name, buffer, info.size);
}

std::unique_ptr<BYTE[]> GetPrinterDataAlloc(HANDLE printer, const std::u16string& name, DWORD* size) {
  if (size) *size = 0;
  const std::u16string key = kPrinterDriverData;
  DWORD type = 0, needed = 0;
  // Only ERROR_MORE_DATA shows that there are bytes to fetch; ERROR_SUCCESS without a buffer means
  // an empty value. The type is not looked at, so the caller must know what the block holds.
  if (GetPrinterDataExW(printer, key.c_str(), name.c_str(), &type, nullptr, 0, &needed) != ERROR_MORE_DATA ||
      needed == 0)
    return nullptr;
  std::unique_ptr<BYTE[]> block(new BYTE[needed]);
  if (!ReadValue(printer, key, name, block.get(), needed)) return nullptr;
  if (size) *size = needed;
  return block;
}

bool SetPrinterDataString(HANDLE printer, const std::u16string& sub_key, const std::u16string& name,
                          const std::u16string& text) {
  // The size is in bytes and counts the NUL: "ab" is written as 3 units, 6 bytes.
  return WriteValue(printer, PrinterDataKey(sub_key), name, REG_SZ, text.c_str(),
                    static_cast<DWORD>((text.size() + 1) * sizeof(WCHAR)));
}

bool SetPrinterDataMultiString(HANDLE printer, const std::u16string& sub_key, const std::u16string& name,
                               const std::vector<std::u16string>& list) {
  std::u16string data;
  // The list "a", "b" becomes "a\0b\0\0", 5 units or 10 bytes. Items must not be empty:
  // GetPrinterDataMultiString takes an empty string as the end and would drop what follows.
  for (const auto& item : list) {
    data += item;
    data += u'\0';
  }
  data += u'\0';
  return WriteValue(printer, PrinterDataKey(sub_key), name, REG_MULTI_SZ, data.data(),
                    static_cast<DWORD>(data.size() * sizeof(WCHAR)));
}

bool SetPrinterDataDword(HANDLE printer, const std::u16string& sub_key, const std::u16string& name, DWORD value) {
  return WriteValue(printer, PrinterDataKey(sub_key), name, REG_DWORD, &value, sizeof value);
}

bool SetPrinterDataBinaryVector(HANDLE printer, const std::u16string& sub_key, const std::u16string& name,
                                std::vector<BYTE> bytes) {
  bool ok =
      WriteValue(printer, PrinterDataKey(sub_key), name, REG_BINARY, bytes.data(), static_cast<DWORD>(bytes.size()));
  std::vector<BYTE>().swap(bytes);  // released here, as the callers expect
  return ok;
}

bool SetPrinterDataBinaryRaw(HANDLE printer, const WCHAR* name, const void* data, DWORD size) {
  // The null check must come before WriteValue, as its std::u16string parameter cannot be built
  // from a null pointer.
  if (!name || !data || size == 0) return false;
  return WriteValue(printer, kPrinterDriverData, name, REG_BINARY, data, size);
}

bool SetPrinterDataBinary(HANDLE printer, const std::u16string& sub_key, const std::u16string& name, const void* data,
                          DWORD size) {
  if (name.empty() || !data || size == 0) return false;
  return WriteValue(printer, PrinterDataKey(sub_key), name, REG_BINARY, data, size);
}

bool DeletePrinterDataValue(HANDLE printer, const std::u16string& sub_key, const std::u16string& name) {
  if (name.empty()) return false;
  return DeletePrinterDataExW(printer, PrinterDataKey(sub_key).c_str(), name.c_str()) == ERROR_SUCCESS;
}

bool SetPrinterId(HANDLE printer, const std::u16string& id) {
  return SetPrinterDataString(printer, u"", kPrinterIdName, id);
}

bool GetPrinterId(HANDLE printer, std::u16string* id) {
  std::u16string stored;
  // Once an identifier is stored, this branch answers and later calls give the same text; `id` may
  // be null when only its existence matters.
  if (GetPrinterDataString(printer, u"", kPrinterIdName, stored)) {
    if (id) *id = stored;
    return true;
  }
  UUID uuid{};
  RPC_STATUS created = UuidCreate(&uuid);
  // A UUID unique to this computer only still tells its printers apart.
  if (created != RPC_S_OK && created != RPC_S_UUID_LOCAL_ONLY) return false;
  RPC_WSTR uuid_text = nullptr;
  if (UuidToStringW(&uuid, &uuid_text) != RPC_S_OK || !uuid_text) return false;
  std::u16string made = GetPrinterDriverName(printer);
  made += u':';
  made += reinterpret_cast<const char16_t*>(uuid_text);
  // Freed as soon as the text is copied, before the store below can return early; the string was
  // allocated by the RPC runtime.
  RpcStringFreeW(&uuid_text);
  // Stored before it is handed out, so a caller is never given a new identifier that the spooler
  // refused to keep.
  if (!SetPrinterId(printer, made)) return false;
  if (id) *id = made;
  return true;
}

}  // namespace Qvpf
