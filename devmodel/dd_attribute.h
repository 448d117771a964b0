// A handle on one description entry that reads its attributes and resolves
// the resource-string references in their values, and the reading of such
// references.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "common/resource_handler.h"
#include "devmodel/device_description.h"
#include "platform/wintypes.h"

namespace Qvpf {

// Reads a resource reference "RESDLL.<option>.<decimal id>" found anywhere in
// `value`: the library list becomes the "*Name:" of that option of the
// top-level feature "RESDLL" (converted from UTF-8; `libraries` is left as it
// was when the option has no "*Name:") and `id` the number.  False when the
// value holds no "RESDLL." with a "." after it, the number cannot be read, or
// the feature or the option is missing.
bool ParseResourceReference(CDeviceDescription_PlugIn* description, const char* value, std::u16string& libraries,
                            DWORD& id);

class CDDAttribute {
 public:
  CDDAttribute() = default;
  CDDAttribute(const CDDAttribute&) = delete;
  CDDAttribute& operator=(const CDDAttribute&) = delete;
  CDDAttribute(CDDAttribute&&) = default;
  CDDAttribute& operator=(CDDAttribute&&) = default;
  virtual ~CDDAttribute() = default;

  // Keeps the description and the entry and makes a new resource handler
  // over the description's source folder (none without a description).
  void Attach(CDeviceDescription_PlugIn* description, const NodeHandle& node);

  // The first child entry with the key, attached to `child`.
  virtual HRESULT GetChild(const char* key, CDDAttribute& child);
  // The value of the first child entry with the key.
  virtual HRESULT GetValue(const char* key, std::string& value);
  // GetValuesW, each text converted to UTF-8 and appended.
  virtual HRESULT GetValues(const char* key, std::vector<std::string>& values);
  // The values of the key under the entry that are resource references whose
  // string loads (in the user's UI language), each such string appended;
  // other values are skipped.  E_FAIL for a null key or without a
  // description, else the result of the lookup.
  virtual HRESULT GetValuesW(const char* key, std::vector<std::u16string>& values);

  CDeviceDescription_PlugIn* Description() const { return description_; }
  const NodeHandle& Node() const { return node_; }

 private:
  CDeviceDescription_PlugIn* description_ = nullptr;
  NodeHandle node_{};
  std::unique_ptr<CResourceHandler> resources_;
};

}  // namespace Qvpf
