/*
 * Loads and saves one opaque byte block together with its separately stored size, choosing the
 * storage place by the settings kind. Loading tries the places for a kind in order and stops at
 * the first that succeeds, while saving writes to a single place. A save writes only after new
 * bytes have been set on the object, so a block that was merely loaded is not written back.
 */
#include "devmodel/hvb_info.h"

#include <algorithm>

#include "common/code_page_conversion.h"
#include "common/hex_text.h"
#include "common/number_text.h"
#include "common/printer_data.h"
#include "common/qv_file.h"
#include "common/user_registry.h"
#include "devmodel/idevice_model_mgr.h"
#include "platform/profileapi.h"
#include "settings/doc_prop_file.h"

namespace Qvpf {

namespace {
constexpr char kDocPropFileFeature[] = "DocPropFileName";
}  // namespace

CHvbInfo::CHvbInfo(IDeviceModelMgr* manager) : manager_(manager) {}

void CHvbInfo::SetInfo(const std::vector<BYTE>& bytes) {
  block_ = bytes;
  block_size_ = static_cast<DWORD>(bytes.size());
  changed_ = true;
}

std::u16string CHvbInfo::DocPropFile() {
  std::u16string name;
  // Without a manager or the option there is no path, so Load falls back to the next place while
  // Save for kind 3 fails.
  if (!manager_ || manager_->GetOptionW(kDocPropFileFeature, name) != S_OK) return {};
  return GetDocPropFilePath(name);
}

bool CHvbInfo::Load(HANDLE printer, int kind) {
  printer_ = printer;
  block_.clear();
  switch (kind) {
    case 1:
      return LoadPrinterData();
    case 2:
      return LoadUserKey() || LoadPrinterData();
    case 3:
    case 4:
      // The order matters: the file and per-user loaders change the members only on success, so a
      // failed attempt leaves nothing behind for the next. LoadPrinterData may keep half a result
      // and therefore comes last.
      return LoadDocPropFile() || LoadUserKey() || LoadPrinterData();
    default:
      return true;
  }
}

bool CHvbInfo::LoadPrinterData() {
  // Both values are read; the bytes stay even when the size is missing.
  DWORD size = 0;
  const bool have_size = GetPrinterDataDword(printer_, section_name_, size_name_, size);
  if (have_size) block_size_ = size;
  std::vector<BYTE> bytes;
  const bool have_block = GetPrinterDataBinary(printer_, section_name_, data_name_, bytes);
  if (have_block) block_ = std::move(bytes);
  return have_size && have_block;
}

bool CHvbInfo::LoadUserKey() {
  DWORD size = 0;
  if (!GetUserRegDword(printer_, section_name_, size_name_, size)) return false;
  std::vector<BYTE> bytes;
  if (!GetUserRegBinary(printer_, section_name_, data_name_, bytes)) return false;
  block_size_ = size;
  block_ = std::move(bytes);
  return true;
}

bool CHvbInfo::LoadDocPropFile() {
  const std::u16string path = DocPropFile();
  if (path.empty()) return false;
  const DWORD file_size = GetFileSizeByName(path);
  if (file_size == 0) return false;
  // Room for every entry of the file, and at least for the default text.
  const DWORD length = std::clamp<DWORD>(file_size, 8, kDocPropEntryLimit);
  std::vector<WCHAR> buffer(std::size_t{length} + 1, 0);
  // A missing key yields the default text, which the comparison below recognises as no entry.
  const DWORD read = GetPrivateProfileStringW(section_name_.c_str(), WideToHex(size_name_).c_str(), kDocPropNoData,
                                              buffer.data(), length, path.c_str());
  const std::u16string entry(buffer.data(), std::min(read, length));
  if (entry == kDocPropNoData) return false;
  // Undoes the writing in Save: the hexadecimal text becomes characters again, and these are the
  // decimal digits of the size.
  const std::string digits = WideToUtf8(HexToWide(entry));
  DWORD size = 0;
  if (!ParseUnsignedDecimal(digits, &size)) return false;
  // A size the library could never have written counts as no entry.
  if (size > kHvbInfoFileBlockLimit) return false;
  std::vector<BYTE> bytes(size, 0);
  // The structure read needs the exact stored size and checks a checksum, so a size entry that
  // does not fit the block fails here. Size 0 skips the read and succeeds with an empty block, so
  // no other place is tried.
  if (size != 0 && !GetPrivateProfileStructW(section_name_.c_str(), WideToHex(data_name_).c_str(), bytes.data(), size,
                                             path.c_str())) {
    return false;
  }
  block_size_ = size;
  block_ = std::move(bytes);
  return true;
}

bool CHvbInfo::Save(HANDLE printer, int kind) {
  if (!changed_) return true;
  printer_ = printer;
  switch (kind) {
    case 1: {
      // Both writes are attempted even when the first fails, and success needs both.
      const bool size_written = SetPrinterDataDword(printer_, section_name_, size_name_, block_size_);
      const bool block_written = SetPrinterDataBinaryVector(printer_, section_name_, data_name_, block_);
      return size_written && block_written;
    }
    case 2: {
      const bool size_written = SetUserRegDword(printer_, section_name_, size_name_, block_size_);
      const bool block_written = SetUserRegBinaryVector(printer_, section_name_, data_name_, block_);
      return size_written && block_written;
    }
    case 3: {
      const std::u16string path = DocPropFile();
      if (path.empty()) return false;
      const std::u16string size_text = WideToHex(Utf8ToWide(std::to_string(block_size_)));
      // The size goes first, and the block is not written when that fails. Section, key names and
      // size text must keep the form that LoadDocPropFile reads.
      if (!WritePrivateProfileStringW(section_name_.c_str(), WideToHex(size_name_).c_str(), size_text.c_str(),
                                      path.c_str())) {
        return false;
      }
      return WritePrivateProfileStructW(section_name_.c_str(), WideToHex(data_name_).c_str(), block_.data(),
                                        static_cast<UINT>(block_.size()), path.c_str()) != FALSE;
    }
    default:
      return true;
  }
}

}  // namespace Qvpf
