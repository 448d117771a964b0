// The what-if device model of the constraint engine: the device-model
// manager seen through a set of pending option changes.
//
// Every rule, target and search step reads options through a CCstDMM.  A
// read answers the pending option of the feature when there is one and the
// manager's current option otherwise, so rules see the settings as if the
// pending changes had been made; trial changes go into the pending set and
// never into the manager.  Only an action applies what a search found.
//
// The pending options are an ordered map (byte-wise keyword order), one per
// feature; the solution search lists them in that order, whatever the order
// they were set in.
#pragma once

#include <list>
#include <map>
#include <string>
#include <vector>

#include "platform/wintypes.h"

namespace Qvpf {

class IDeviceModelMgr;

// The switches that constraint macros consult while a change is checked with
// logging: switch feature (the "*Switch:" text) to the value it had.
class CMacroSwitchMap {
 public:
  CMacroSwitchMap() = default;
  virtual ~CMacroSwitchMap() = default;

  // A later value of a feature replaces an earlier one.
  virtual void Set(const std::string& feature, const std::string& value) { map_[feature] = value; }
  virtual const std::map<std::string, std::string>& GetMap() const { return map_; }
  virtual void Clear() { map_.clear(); }

 private:
  std::map<std::string, std::string> map_;
};

class CCstDMM {
 public:
  using PendingOptions = std::map<std::string, std::string>;

  // Over `model` (not owned; it must outlive this object or be replaced with
  // ResetDeviceModel), with no pending options and no switch log.
  explicit CCstDMM(IDeviceModelMgr* model) : model_(model) {}
  CCstDMM(const CCstDMM&) = delete;
  CCstDMM& operator=(const CCstDMM&) = delete;
  virtual ~CCstDMM() = default;

  // True for "PageOrder" (present whatever the model says) and for every
  // keyword of the model's feature array.
  virtual bool HasFeature(const std::string& feature);
  // Forwarded to the model unchanged.
  virtual HRESULT GetFeatureNames(std::vector<std::string>& names);
  virtual HRESULT GetOptionNameList(const std::string& feature, std::list<std::string>& options);
  virtual HRESULT GetOptionNames(const std::string& feature, std::vector<std::string>& options, DWORD selector);
  virtual HRESULT GetGlobalAttributeString(const std::string& key, std::string& value);
  virtual HRESULT GetFeatureAttributeValues(const std::string& feature, const std::string& key,
                                            std::vector<std::string>& values);
  virtual HRESULT GetOptionAttributeValues(const std::string& feature, const std::string& option,
                                           const std::string& key, std::vector<std::string>& values);

  // The what-if option: the pending one (S_OK, also for a feature the model
  // does not know), else the model's current option and its result.
  virtual HRESULT GetOptionW(const std::string& feature, std::u16string& option);
  virtual HRESULT GetOption(const std::string& feature, std::string& option);
  // The model's current option, pending options ignored.
  virtual HRESULT GetCommittedOption(const std::string& feature, std::string& option);

  // Record a pending option, replacing an earlier one of the feature.  The
  // wide form converts with code page 65001 (E_FAIL and nothing recorded
  // when the text does not convert); the integer form writes decimal text.
  virtual HRESULT SetOptionW(const std::string& feature, const std::u16string& option);
  virtual HRESULT SetOptionInt(const std::string& feature, int value);
  virtual HRESULT SetOption(const std::string& feature, const std::string& option);
  virtual void RemoveOption(const std::string& feature) { pending_.erase(feature); }
  virtual void ClearOptions() { pending_.clear(); }
  virtual const PendingOptions& GetPendingOptions() const { return pending_; }

  virtual IDeviceModelMgr* GetDeviceModel() const { return model_; }
  // Another model; the pending options go, the switch log stays.
  virtual void ResetDeviceModel(IDeviceModelMgr* model);
  // Attaches (or, with null, detaches) a switch log; not owned.
  virtual void SetMacroSwitchMap(CMacroSwitchMap* log) { switch_log_ = log; }
  virtual CMacroSwitchMap* GetMacroSwitchMap() const { return switch_log_; }

 private:
  // The pending option of the feature, or null.
  const std::string* FindPending(const std::string& feature) const;

  IDeviceModelMgr* model_;
  PendingOptions pending_;
  CMacroSwitchMap* switch_log_ = nullptr;
};

}  // namespace Qvpf
