// Data folders: where the user-interface plug-in proposes to keep the user's
// files (form files, exported favourites, PC-fax data).  The folder lies
// below the computer's shared documents folder and is named by string
// resources of the description's string library, so that it follows the
// driver's language; file dialogs start in the user's own documents folder.
//
// Nothing here makes a folder (callers make it when they write) or reports a
// failure: a folder or string that cannot be had is left out of the path.
#pragma once

#include <memory>
#include <string>

#include "common/resource_handler.h"
#include "platform/wintypes.h"

namespace Qvpf {

class CDeviceDescription_PlugIn;

// String ids of the data folders.
inline constexpr UINT kDataFolderNameId = 20836;         // the middle folder, for all of them
inline constexpr UINT kFormDataSubFolderId = 26105;      // form files
inline constexpr UINT kFavoriteDataSubFolderId = 26106;  // favourites files
inline constexpr UINT kFaxDataSubFolderId = 26107;       // PC-fax data

// What names a data folder.  The feature code builds it over the
// description's source folder and passes it by address.
struct DataFolderSpec {
  std::unique_ptr<IResourceHandler> resources;       // over the description's source folder
  CDeviceDescription_PlugIn* description = nullptr;  // not owned
  UINT sub_folder_id = 0;                            // 0: no sub-folder
};

// The shared documents folder, "\" and the name of string 20836, "\" and the
// name of the record's sub-folder string; a part that cannot be had is left out
// with its separator.  No trailing separator.
std::u16string GetDataFolderPath(const DataFolderSpec& spec);
// CSIDL_COMMON_DOCUMENTS; empty when the shell cannot tell.
std::u16string GetCommonDocumentsFolder();
// CSIDL_PERSONAL; empty when the shell cannot tell.
std::u16string GetMyDocumentsFolder();
// String 20836 of the description's string library; empty when it does not load.
std::u16string GetDataFolderName(const DataFolderSpec& spec);
// The string of the record's sub-folder id; empty for id 0 or when it does not load.
std::u16string GetDataSubFolderName(const DataFolderSpec& spec);

}  // namespace Qvpf
