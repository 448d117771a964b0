/*
 * Finds resource-library lists by following a top-level keyword to an option of "RESDLL" and that
 * option's name entry. One path remembers the result per description, the other reads it afresh.
 */
#include "devmodel/resource_lists.h"

#include "common/code_page_conversion.h"
#include "common/resource_handler.h"
#include "devmodel/device_description.h"

namespace Qvpf {

// The output is assigned only after every step has succeeded, so a failure leaves the caller's
// string as it was.
bool ReadLibraryListKeyword(CDXDAccess& access, const std::string& keyword, std::u16string& out) {
  if (!access.Description()) return false;
  std::string option;
  if (!access.GetChildValueString(nullptr, keyword, 0, option)) return false;
  NodeHandle feature, entry;
  if (!access.FindEntry(nullptr, "*Feature:", "RESDLL", &feature)) return false;
  if (!access.FindEntry(&feature, "*Option:", option, &entry)) return false;
  std::string names;
  if (!access.GetChildValueString(&entry, "*Name:", 0, names)) return false;
  out = Utf8ToWide(names);
  return true;
}

bool ResolveResourceDllName(CDXDAccess& access, const std::u16string& kind, std::u16string& out) {
  return RememberLibraryList(
      access.Description(), kind,
      [&](const std::string& keyword, std::u16string& list) { return ReadLibraryListKeyword(access, keyword, list); },
      out);
}

bool ReadDescriptionLibraryList(CDeviceDescription_PlugIn* description, const std::string& keyword,
                                std::u16string& out) {
  CDXDAccess access(description);
  return ReadLibraryListKeyword(access, keyword, out);
}

}  // namespace Qvpf
