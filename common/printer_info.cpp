#include "common/printer_info.h"

namespace Qvpf {

namespace {

// The spooler's protocol: a call with a block too small answers the size
// needed, and a second call with a block of that size fills it.  The first
// call offers a block of a size most answers fit, so that one call does.
constexpr DWORD kFirstSize = 4096;
// The first block of the answers that hold a name or two alone (level 1 of
// the driver information): under the heap's large-block size, whose
// requests make it tidy up every small block freed before.
constexpr DWORD kFirstSmallSize = 960;

template <typename Fetch>
std::unique_ptr<BYTE[]> FetchBlock(Fetch fetch, DWORD first_size = kFirstSize) {
  DWORD needed = 0;
  std::unique_ptr<BYTE[]> block(new BYTE[first_size]());
  if (fetch(block.get(), first_size, &needed)) return needed == 0 ? nullptr : std::move(block);
  if (needed <= first_size) return nullptr;
  block.reset(new BYTE[needed]());
  DWORD again = 0;
  if (!fetch(block.get(), needed, &again)) return nullptr;
  return block;
}

char16_t FoldAscii(char16_t c) { return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c - u'A' + u'a') : c; }

}  // namespace

CDriverInfo::CDriverInfo(HANDLE printer, DWORD level)
    : block_(FetchBlock(
          [&](BYTE* buffer, DWORD size, DWORD* needed) {
            return GetPrinterDriverW(printer, nullptr, level, buffer, size, needed) != FALSE;
          },
          level == 1 ? kFirstSmallSize : kFirstSize)) {}

std::vector<std::u16string> CDriverInfo3::DependentFiles() const {
  std::vector<std::u16string> files;
  const DRIVER_INFO_3W* info = GetInfo();
  if (!info || !info->pDependentFiles) return files;
  for (const WCHAR* p = info->pDependentFiles; *p;) {
    std::u16string file(p);
    p += file.size() + 1;
    files.push_back(std::move(file));
  }
  return files;
}

std::u16string GetPrinterDriverName(HANDLE printer) {
  CDriverInfo1 info(printer);
  const DRIVER_INFO_1W* block = info.GetInfo();
  if (!block || !block->pName) return {};
  return block->pName;
}

std::u16string FindDependentFile(HANDLE printer, const std::u16string& extension) {
  CDriverInfo3 info(printer);
  for (const auto& file : info.DependentFiles())
    if (HasExtension(file, extension)) return file;
  return {};
}

bool GetHelpFileNames(HANDLE printer, std::vector<std::u16string>& files) {
  files.clear();
  CDriverInfo3 info(printer);
  if (!info.GetInfo() || !info.GetInfo()->pDependentFiles) return false;
  for (auto& file : info.DependentFiles())
    if (HasExtension(file, u".chm")) files.push_back(std::move(file));
  return true;
}

bool HasExtension(const std::u16string& path, const std::u16string& extension) {
  std::size_t dot = path.rfind(u'.');
  if (dot == std::u16string::npos) return false;
  if (path.size() - dot != extension.size()) return false;
  for (std::size_t i = 0; i < extension.size(); ++i)
    if (FoldAscii(path[dot + i]) != FoldAscii(extension[i])) return false;
  return true;
}

bool PrinterInfoHolder::Load() {
  block_.reset();
  block_ = FetchBlock([&](BYTE* buffer, DWORD size, DWORD* needed) {
    return GetPrinterW(printer_, level_, buffer, size, needed) != FALSE;
  });
  return block_ != nullptr;
}

bool JobInfoHolder::Load() {
  block_.reset();
  block_ = FetchBlock([&](BYTE* buffer, DWORD size, DWORD* needed) {
    return GetJobW(printer_, job_id_, level_, buffer, size, needed) != FALSE;
  });
  return block_ != nullptr;
}

}  // namespace Qvpf
