// The user's own watermarks, one registry key each below the driver's
// per-user key: HKEY_CURRENT_USER "Software\<*RegSubKey:>\WaterMark\<name in
// hexadecimal>", holding "Order" (the list position) and the wm* settings.
#pragma once

#include <string>
#include <vector>

#include "platform/wintypes.h"

namespace Qvpf {

class IDataMgr;

class CWaterMarkUserDef {
 public:
  explicit CWaterMarkUserDef(std::u16string key_path);
  virtual ~CWaterMarkUserDef();
  CWaterMarkUserDef(const CWaterMarkUserDef&) = delete;
  CWaterMarkUserDef& operator=(const CWaterMarkUserDef&) = delete;

  virtual bool HasName(const std::u16string& name);
  // The current watermark settings differ from the copy stored under the
  // current "wmName".
  virtual bool IsChanged(IDataMgr* data);
  // Loads (reload) or saves the watermark of the current "wmName".
  virtual HRESULT SyncCurrent(IDataMgr* data, bool reload);
  virtual HRESULT DeleteAll();
  // Removes one watermark and closes the gap in the order.
  virtual HRESULT Remove(const std::u16string& name);
  // Stores the current watermark settings under the name.
  virtual HRESULT Save(IDataMgr* data, const std::u16string& name);
  // Makes the stored watermark the current one ("wmID" 0).
  virtual HRESULT Load(IDataMgr* data, const std::u16string& name);
  virtual uint32_t GetCount();
  // One less than the options of "Watermark", in unsigned 32-bit arithmetic.
  virtual uint32_t GetMaxCount(IDataMgr* data);
  // The names in list order; a disordered store is renumbered.
  virtual HRESULT Enumerate(std::vector<std::u16string>& names);
  virtual HRESULT DeleteKey(const std::u16string& name);

  const std::u16string& KeyPath() const { return key_path_; }

 private:
  std::u16string SubKey(const std::u16string& name) const;
  std::u16string key_path_;
};

// The process-wide store, bound to the driver key of the data manager's
// printer on the first request.
CWaterMarkUserDef* GetUserWatermarkStore(IDataMgr* data);

}  // namespace Qvpf
