#include "devmodel/dxd_loader.h"

#include <cstdlib>
#include <cstring>

#include "common/code_page_conversion.h"
#include "common/hash.h"
#include "common/printer_info.h"
#include "common/process_objects.h"
#include "common/qv_file.h"
#include "common/user_registry.h"
#include "devmodel/dxd_tree.h"
#include "features/preconfig_info.h"
#include "platform/find_file.h"
#include "platform/kernel.h"
#include "platform/layer.h"

namespace Qvpf {
namespace {

constexpr DWORD kTempPathBuffer = 8192;
constexpr char kCacheMagic[4] = {'C', 'D', 'X', 'D'};

std::u16string AfterLastBackslash(const std::u16string& path) {
  auto slash = path.rfind(u'\\');
  return slash == std::u16string::npos ? std::u16string() : path.substr(slash + 1);
}

// The key of a set of description files: paths compare without regard to
// ASCII case, as the file system does.
std::u16string FileSetKey(const CDxdFileInfo& files, const std::u16string& preconfig_path) {
  std::u16string key;
  key.reserve(256);  // room for a few paths at once
  auto add = [&key](const std::u16string& path) {
    for (char16_t c : path) key.push_back(plat::FoldAscii(c));
    key.push_back(u'\n');
  };
  for (DWORD i = 0; i < files.GetFileCount(); ++i) add(files.GetFileName(i));
  key.push_back(u'|');
  add(preconfig_path);
  return key;
}

// The tests' reset: every description goes, as at the end of a process; the
// instance stays.
CProcessObject<CDXDSingleton> g_instance("CDXDSingleton", DescriptionLock, plat::ResetRank::kDescriptions,
                                         [](CDXDSingleton& descriptions) { descriptions.Reset(); });

}  // namespace

// ---------------------------------------------------------------------------
// CDxdFileInfo
// ---------------------------------------------------------------------------

CDxdFileInfo::CDxdFileInfo(HANDLE printer) : printer_(printer) {
  try {
    // One read of the driver information gives the name and the files.
    CDriverInfo3 info(printer);
    if (const DRIVER_INFO_3W* block = info.GetInfo(); block && block->pName) driver_name_ = block->pName;
    Collect(info.DependentFiles());
  } catch (const std::exception&) {
    throw std::invalid_argument("CDxdFileInfo");
  }
}

CDxdFileInfo::CDxdFileInfo(HANDLE printer, const std::vector<std::u16string>& dependent_files,
                           std::u16string driver_name)
    : printer_(printer), driver_name_(std::move(driver_name)) {
  try {
    Collect(dependent_files);
  } catch (const std::exception&) {
    throw std::invalid_argument("CDxdFileInfo");
  }
}

void CDxdFileInfo::Collect(std::vector<std::u16string> dependent_files) {
  dependent_files_ = std::move(dependent_files);
  // What each file is, found once: a main description (binary or text), a
  // further text file, a supplement, the pre-configuration file, or none.
  enum Kind : unsigned char { kMain, kText, kSupplement, kPreconfig, kOther };
  std::vector<Kind> kinds;
  kinds.reserve(dependent_files_.size());
  for (const auto& file : dependent_files_) {
    Kind kind = kOther;
    if (HasExtension(file, u".dxdb") || HasExtension(file, u".dxd")) {
      kind = kMain;
    } else if (HasExtension(file, u".dxdt")) {
      kind = kText;
    } else if (HasExtension(file, u".dxds")) {
      kind = kSupplement;
    } else if (HasExtension(file, u".cfg")) {
      kind = kPreconfig;
    }
    kinds.push_back(kind);
  }
  // Three passes, each in the list's order: the main descriptions, then
  // further text files, then the supplements.
  for (Kind pass : {kMain, kText, kSupplement}) {
    for (std::size_t i = 0; i < dependent_files_.size(); ++i) {
      if (kinds[i] == pass) files_.push_back(i);
    }
  }
  for (std::size_t i = 0; i < dependent_files_.size(); ++i) {
    if (kinds[i] == kPreconfig) {
      preconfig_file_ = dependent_files_[i];
      break;
    }
  }
  if (!files_.empty()) {
    const std::u16string& first = dependent_files_[files_[0]];
    auto slash = first.rfind(u'\\');
    if (slash != std::u16string::npos) folder_ = first.substr(0, slash + 1);
  }
}

std::u16string CDxdFileInfo::getCacheFileName() const {
  try {
    static const std::u16string kCache = u".dxdc";
    for (const auto& file : dependent_files_) {
      if (HasExtension(file, kCache) && file.find(u'\\') != std::u16string::npos) return AfterLastBackslash(file);
    }
    return driver_name_ + kCache;
  } catch (const std::exception&) {
    throw std::invalid_argument("getCacheFileName");
  }
}

std::u16string CDxdFileInfo::GetCachePath(DWORD i) const {
  std::u16string folder = u"C:\\temp\\";
  if (i == 0) {
    // Without a description file there is no driver folder to look in.
    if (folder_.empty()) return {};
    folder = folder_;
  } else if (i == 1) {
    std::u16string buffer(kTempPathBuffer, u'\0');
    DWORD length = GetTempPathW(kTempPathBuffer, buffer.data());
    if (length == 0) return {};  // no temporary folder: this location is skipped
    if (length < kTempPathBuffer) folder = buffer.substr(0, length);
  } else {
    return {};
  }
  return folder + getCacheFileName();
}

// ---------------------------------------------------------------------------
// CDXDSingleton
// ---------------------------------------------------------------------------

CCriticalSection2& DescriptionLock() {
  // Never destroyed: unload actions that run while the process ends take it.
  static CCriticalSection2* lock = new CCriticalSection2;
  return *lock;
}

CDXDSingleton* CDXDSingleton::GetInstance() { return &g_instance.Get(); }

CDXDSingleton::~CDXDSingleton() {
  CCriticalSectionLock hold(DescriptionLock());
  Reset();
}

void CDXDSingleton::Reset() {
  CCriticalSectionLock hold(DescriptionLock());
  descriptions_.clear();
  first_ = nullptr;
  printer_ = nullptr;
}

std::optional<CDXDSingleton::LoadRecord> CDXDSingleton::GetLoadRecord(
    const CDeviceDescription_PlugIn* description) const {
  CCriticalSectionLock hold(DescriptionLock());
  for (const auto& [key, entry] : descriptions_) {
    if (entry.description.get() == description) return entry.record;
  }
  return std::nullopt;
}

CDeviceDescription_PlugIn* CDXDSingleton::GetDescription(HANDLE printer) {
  CCriticalSectionLock hold(DescriptionLock());
  return GetDescription(CDxdFileInfo(printer));
}

CDeviceDescription_PlugIn* CDXDSingleton::GetDescription(const CDxdFileInfo& files) {
  CCriticalSectionLock hold(DescriptionLock());
  printer_ = files.GetPrinter();
  const std::u16string& preconfig_path = files.GetPreconfigFile();
  if (files.GetFileCount() == 0 && first_) return first_;

  std::u16string key = FileSetKey(files, preconfig_path);
  if (auto it = descriptions_.find(key); it != descriptions_.end()) return it->second.description.get();

  Entry entry;
  entry.description = LoadDescription(files, preconfig_path, entry.record);
  CDeviceDescription_PlugIn* description = entry.description.get();
  descriptions_.emplace(std::move(key), std::move(entry));
  if (!first_) first_ = description;
  return description;
}

DWORD CDXDSingleton::ComputeSourceHash(const CDxdFileInfo& files, const std::u16string& preconfig_path) {
  CMyHash outer;
  auto add = [&outer](const std::u16string& path) {
    CMyHash inner;
    // One look-up of each file's path, without a find handle.
    const auto data = path.empty() ? std::nullopt : plat::FindFile(path);
    if (data) {
      inner.AddString(AfterLastBackslash(path));
      inner.AddDword(data->dwFileAttributes);
      inner.AddDword(data->ftLastWriteTime.dwLowDateTime);
      inner.AddDword(data->nFileSizeLow);
    }
    outer.AddDword(inner.GetValue());
  };
  for (DWORD i = 0; i < files.GetFileCount(); ++i) add(files.GetFileName(i));
  add(preconfig_path);
  return outer.GetValue();
}

std::unique_ptr<CDeviceDescription_PlugIn> CDXDSingleton::LoadDescription(const CDxdFileInfo& files,
                                                                          const std::u16string& preconfig_path,
                                                                          LoadRecord& record) {
  const DWORD source_hash = ComputeSourceHash(files, preconfig_path);
  record = LoadRecord{};
  record.source_hash = source_hash;

  // Without a description file there is nothing a cache could stand for.
  std::unique_ptr<DescriptionImage> image;
  for (DWORD i = 0; files.GetFileCount() > 0 && i < files.GetCacheLocationCount() && !image; ++i) {
    const std::u16string path = files.GetCachePath(i);
    if (path.empty()) continue;
    auto cached = LoadDescriptionImage(path);
    // The empty image never matches, whatever the hash.
    if (!cached->IsEmpty() && cached->Header().source_hash == source_hash) {
      image = std::move(cached);
      record.from_cache = true;
      record.cache_path = path;
    }
  }

  if (!image) {
    // A file of the set that holds no description (empty or damaged) is an
    // error naming it: a description without its part would make other jobs.
    CDxdTree tree(files.GetFileName(0));
    if (tree.StatementsRead() == 0) throw CDxdTree::NoDescription(files.GetFileName(0));
    for (DWORD i = 1; i < files.GetFileCount(); ++i) {
      const std::size_t before = tree.StatementsRead();
      tree.AddDescriptionFile(files.GetFileName(i));
      if (tree.StatementsRead() == before) throw CDxdTree::NoDescription(files.GetFileName(i));
    }
    {
      CPreConfigInfo preconfig(printer_, preconfig_path);
      std::u16string temp_path;
      if (preconfig.WriteDescriptionTempFile(temp_path)) {
        struct DeleteOnExit {
          const std::u16string& path;
          ~DeleteOnExit() { DeleteFileW(path.c_str()); }
        } remove_temp{temp_path};
        tree.AddDescriptionFile(temp_path);
      }
    }
    image = BuildDescriptionImage(tree);
    // A description whose cache cannot be written is used all the same.
    record.cache_written = WriteDescriptionCache(*image, source_hash, files, record.cache_path);
  }

  auto description = std::make_unique<CDeviceDescription_PlugIn_bin>(std::move(image));
  description->SetSourceFolder(files.GetFileName(0));
  description->SetSourceHash(static_cast<int>(source_hash));
  return description;
}

bool CDXDSingleton::WriteDescriptionCache(DescriptionImage& image, DWORD source_hash, const CDxdFileInfo& files,
                                          std::u16string& written_path) {
  auto& header = image.Header();
  header.source_hash = source_hash;
  std::memcpy(header.magic, kCacheMagic, sizeof(header.magic));
  for (DWORD i = 0; i < files.GetCacheLocationCount(); ++i) {
    const std::u16string path = files.GetCachePath(i);
    if (path.empty()) continue;
    WIN32_FIND_DATAW before{};
    const bool existed = FindFileData(path, before);
    CQvFile file;
    if (!file.Open(path, CQvFile::kModeWrite)) continue;
    std::uint64_t written = file.Write(image.HeaderBytes(), header.header_size);
    written += file.Write(image.NodeTableBytes(), 12 * header.node_count);
    written += file.Write(image.StringTableBytes(), 4u * header.string_count);
    written += file.Write(image.PoolBytes(), header.pool_size);
    // A rewritten cache keeps the time of the file it replaces.
    if (existed) SetFileTime(file.Handle(), nullptr, nullptr, &before.ftLastWriteTime);
    file.Close();
    if (written == header.total_size) {
      written_path = path;
      return true;
    }
  }
  return false;
}

std::u16string GetDriverRegistryKeyPath(HANDLE printer) {
  std::u16string path = u"Software";
  CDeviceDescription_PlugIn* description = CDXDSingleton::GetInstance()->GetDescription(printer);
  const char* value = nullptr;
  DWORD length = 0;
  if (description && description->GetChildValue(nullptr, &value, &length, "*RegSubKey:", 0) == S_OK && value) {
    path += u"\\" + Utf8ToWide(value);
  } else {
    path += u"\\Undefined\\Print Driver Data";
  }
  return path;
}

}  // namespace Qvpf
