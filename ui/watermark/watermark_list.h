// All watermarks as the pages see them: the description's predefined ones
// first, then the user's own (a user watermark named as a predefined one is
// not shown).  The current watermark lives in the wm* settings of the data
// manager each call is given.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/wintypes.h"

namespace Qvpf {

class IDataMgr;
class CWaterMarkPreDef;
class CWaterMarkUserDef;

class CWaterMarkList {
 public:
  // The process-wide list, bound to the stores on the first request.
  static CWaterMarkList* GetInstance(IDataMgr* data);
  CWaterMarkList(CWaterMarkPreDef* predefined, CWaterMarkUserDef* user);
  virtual ~CWaterMarkList();
  CWaterMarkList(const CWaterMarkList&) = delete;
  CWaterMarkList& operator=(const CWaterMarkList&) = delete;

  virtual bool IsPredefinedID(int32_t id);
  virtual bool IsPredefinedName(const std::u16string& name);
  virtual bool IsUserName(const std::u16string& name);
  // A user watermark's name, or a predefined identifier.
  virtual bool Contains(const std::u16string& name, int32_t id);
  virtual bool IsCurrentChanged(IDataMgr* data);
  virtual HRESULT SyncCurrent(IDataMgr* data, bool reload);
  // Makes the named watermark current; an empty name resets.
  virtual HRESULT Select(IDataMgr* data, const std::u16string& name);
  virtual HRESULT Remove(IDataMgr* data, const std::u16string& name);
  virtual HRESULT RemoveAll(IDataMgr* data);
  virtual HRESULT Add(IDataMgr* data, const std::u16string& name, int32_t id);
  // Predefined names plus the user maximum, saturating at 0xFFFFFFFF.
  virtual uint32_t GetMaxCount(IDataMgr* data);
  virtual uint32_t GetMaxUserCount(IDataMgr* data);
  virtual uint32_t GetCount();
  virtual uint32_t GetPredefinedCount();
  virtual HRESULT GetNames(std::vector<std::u16string>& names);
  virtual std::u16string GetPredefinedName(IDataMgr* data, int32_t id);
  virtual std::u16string GetPredefinedText(IDataMgr* data, int32_t id);
  // The Edit Watermark dialog's settings and wmID back to their defaults.
  virtual void ResetToDefaults(IDataMgr* data);

 private:
  CWaterMarkPreDef* predefined_;
  CWaterMarkUserDef* user_;
};

// The preview settings from the document, and the description's name and
// text of a predefined current watermark.
void ApplyWatermarkPreviewDefaults(IDataMgr* data);
// Stores a watermark the list does not know (or resets when the list is
// full), and asks whether an edited user watermark keeps its changes.
void SaveEditedWatermark(IDataMgr* data, HWND owner);

}  // namespace Qvpf
