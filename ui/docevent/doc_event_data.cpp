/*
 * Builds the context for one description: a null description gives the resource handler an empty
 * folder, and a std::invalid_argument from the layout is swallowed, so the three handlers are
 * wired up regardless.
 */
#include "ui/docevent/doc_event_data.h"

#include <stdexcept>

namespace Qvpf {

std::u16string CDocEventData::SourceFolder(CDeviceDescription_PlugIn* description) {
  std::u16string folder;
  if (description) description->GetSourceFolder(folder);
  return folder;
}

CDocEventData::CDocEventData(CDeviceDescription_PlugIn* description, CDeviceModelMgr& manager)
    : resources_(SourceFolder(description)) {
  try {
    layout_.Initialize(description, &manager);
  } catch (const std::invalid_argument&) {
  }
  data_.SetDeviceModelMgr(&manager);
  data_.SetLayoutHandler(&layout_);
  data_.SetResourceHandler(&resources_);
}

}  // namespace Qvpf
