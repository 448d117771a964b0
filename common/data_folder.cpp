/*
 * Builds the proposed path for user files from the shared documents folder and up to two names
 * loaded as string resources. KnownFolder and ResourceText turn a failure into an empty string,
 * and GetDataFolderPath relies on that to decide which parts to append.
 */
#include "common/data_folder.h"

#include "platform/shell.h"

namespace Qvpf {
namespace {

std::u16string KnownFolder(int folder) {
  WCHAR buffer[MAX_PATH] = {};
  if (SHGetFolderPathW(nullptr, folder, nullptr, SHGFP_TYPE_CURRENT, buffer) != S_OK) return {};
  buffer[MAX_PATH - 1] = 0;
  return std::u16string(buffer);
}

std::u16string ResourceText(const DataFolderSpec& spec, UINT id) {
  // The handler and the description are tested before use because a default-made DataFolderSpec
  // has both null; id 0 means that no name is wanted.
  if (id == 0 || !spec.resources || !spec.description) return {};
  std::u16string text;
  if (!spec.resources->GetString(spec.description, id, text)) return {};
  return text;
}

}  // namespace

std::u16string GetCommonDocumentsFolder() { return KnownFolder(CSIDL_COMMON_DOCUMENTS); }

std::u16string GetMyDocumentsFolder() { return KnownFolder(CSIDL_PERSONAL); }

std::u16string GetDataFolderName(const DataFolderSpec& spec) { return ResourceText(spec, kDataFolderNameId); }

std::u16string GetDataSubFolderName(const DataFolderSpec& spec) { return ResourceText(spec, spec.sub_folder_id); }

std::u16string GetDataFolderPath(const DataFolderSpec& spec) {
  std::u16string path = GetCommonDocumentsFolder();
  if (const std::u16string name = GetDataFolderName(spec); !name.empty()) path += u"\\" + name;
  if (const std::u16string sub = GetDataSubFolderName(spec); !sub.empty()) path += u"\\" + sub;
  return path;
}

}  // namespace Qvpf
