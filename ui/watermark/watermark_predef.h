// The predefined watermarks: the entries of the description feature
// "WaterMarkDefaultList", listed by display name ("*Name:") and identifier
// ("*ID:"), and written into the current settings by name.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/wintypes.h"

namespace Qvpf {

class IDataMgr;

class CWaterMarkPreDef {
 public:
  // The process-wide instance, filled from the description of the first
  // caller's data manager.
  static CWaterMarkPreDef* GetInstance(IDataMgr* data);
  // The instance filled from the data manager's description (one-shot use).
  explicit CWaterMarkPreDef(IDataMgr* data);
  virtual ~CWaterMarkPreDef();
  CWaterMarkPreDef(const CWaterMarkPreDef&) = delete;
  CWaterMarkPreDef& operator=(const CWaterMarkPreDef&) = delete;

  virtual bool HasID(int32_t id) const;
  virtual bool HasName(const std::u16string& name) const;
  // Writes the named watermark into the current settings; E_FAIL when the
  // name or its identifier is not listed.
  virtual HRESULT Apply(IDataMgr* data, const std::u16string& name);
  virtual uint32_t GetCount() const;
  virtual uint32_t GetCount(IDataMgr* data) const;
  virtual const std::vector<std::u16string>& GetNames() const;
  // The display name and "*Text:" of the first listed watermark with the
  // identifier; empty without one.
  virtual std::u16string GetNameByID(IDataMgr* data, int32_t id);
  virtual std::u16string GetTextByID(IDataMgr* data, int32_t id);

 private:
  std::string list_name_ = "WaterMarkDefaultList";
  std::vector<std::u16string> names_;
  std::vector<int32_t> ids_;
  std::map<std::u16string, std::string> entries_;
};

}  // namespace Qvpf
