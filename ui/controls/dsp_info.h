// The display information of one feature for one control: keyword, display
// name and state, and by the kind of feature its options with their states
// and the selection (CDspInfo_Select), a text with its limits
// (CDspInfo_Text, CDspInfo_SelectText) or a number with its range
// (CDspInfo_Value).  Each refresh re-reads what changed through the data
// manager and reports it; a user's choice goes back through the constraint
// engine (SelectIndex, SetValueWithConstraints) or directly (Apply).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ui/controls/display_state.h"

namespace Qvpf {

class CCstMessageCreator;
class ICstHandler;
class IDataMgr;

class CDspInfo {
 public:
  CDspInfo(IDataMgr* data_mgr, ICstHandler* cst_handler) : dataMgr(data_mgr), cstHandler(cst_handler) {}
  CDspInfo(const CDspInfo&) = delete;
  CDspInfo& operator=(const CDspInfo&) = delete;
  virtual ~CDspInfo() = default;

  // Binds the feature; true when the name changed (display name and state
  // are read anew then).
  virtual bool SetFeatureName(const std::string& name);
  virtual bool UpdateState();
  virtual bool UpdateOptionStates() { return false; }
  virtual bool NeedsUpdate(const std::string& name);
  virtual bool UpdateValue() { return false; }
  virtual bool Apply() { return false; }
  virtual bool SetValueWithConstraints(CCstMessageCreator*, int) { return false; }
  virtual bool SelectIndex(CCstMessageCreator*, unsigned) { return false; }
  virtual std::string GetFeatureName() const { return featureName; }
  virtual std::u16string GetDisplayName() const { return displayName; }
  virtual DisplayState GetState() const { return state; }
  virtual unsigned GetOptionCount() const { return 0; }
  virtual std::string GetOptionKeyword(unsigned) const { return valueKeyword; }
  virtual std::u16string GetOptionDisplayName(unsigned) const { return valueText; }
  virtual DisplayState GetOptionState(unsigned) const { return kStateNormal; }
  virtual unsigned GetSelectedIndex() const { return 0; }
  virtual void SetSelectedIndex(unsigned) {}
  virtual unsigned CountShownBefore(unsigned) const { return 0; }
  virtual unsigned IndexFromPosition(unsigned) const { return 0; }
  virtual unsigned FindOptionByDisplayName(const std::u16string&) const { return 0; }
  virtual unsigned NextSelectableIndex() const { return 0; }
  virtual int GetMaxLength() const { return 0; }
  virtual int GetMinLength() const { return 0; }
  virtual std::u16string GetText() const { return valueText; }
  virtual void SetText(const std::u16string&) {}
  virtual int GetMaxValue() const { return 0; }
  virtual int GetMinValue() const { return 0; }
  virtual int GetValue() const { return 0; }
  virtual void SetValue(int) {}
  virtual IDataMgr* GetDataMgr() const { return dataMgr; }
  virtual ICstHandler* GetConstraintHandler() const;

 protected:
  IDataMgr* dataMgr;
  ICstHandler* cstHandler;
  std::string featureName;
  std::u16string displayName;
  DisplayState state = kStateNormal;
  std::string valueKeyword;
  std::u16string valueText;
};

class CDspInfo_Select : public CDspInfo {
 public:
  struct Entry {
    std::string keyword;
    std::u16string displayName;
    DisplayState state = kStateNormal;
  };

  using CDspInfo::CDspInfo;

  bool SetFeatureName(const std::string& name) override;
  bool UpdateOptionStates() override;
  bool UpdateValue() override;
  bool Apply() override;
  bool SelectIndex(CCstMessageCreator* creator, unsigned position) override;
  unsigned GetOptionCount() const override { return static_cast<unsigned>(entries.size()); }
  std::string GetOptionKeyword(unsigned index) const override;
  std::u16string GetOptionDisplayName(unsigned index) const override;
  DisplayState GetOptionState(unsigned index) const override;
  unsigned GetSelectedIndex() const override { return selectedIndex; }
  void SetSelectedIndex(unsigned index) override { selectedIndex = index; }
  unsigned CountShownBefore(unsigned index) const override;
  unsigned IndexFromPosition(unsigned position) const override;
  unsigned FindOptionByDisplayName(const std::u16string& name) const override;
  unsigned NextSelectableIndex() const override;

  virtual void AddOption(const std::string& keyword, const std::u16string& display_name, DisplayState state);
  virtual void ClearOptions();
  virtual bool RefreshOptionList();
  virtual bool BuildOptionList(std::vector<Entry>& out);

 protected:
  std::vector<Entry> entries;
  unsigned selectedIndex = 0;
};

// The text limits of "*MaxLength:" and "*MinLength:", read on each rebinding.
struct TextLimits {
  int maxLength = 0;
  int minLength = 0;
  std::u16string text;
  void Read(IDataMgr* data_mgr, const std::string& feature);
};

// The text and its limits of the text-holding classes.
template <class Base>
class CDspInfoTextOf : public Base {
 public:
  using Base::Base;
  int GetMaxLength() const override { return limits.maxLength; }
  int GetMinLength() const override { return limits.minLength; }
  std::u16string GetText() const override { return limits.text; }
  void SetText(const std::u16string& text) override { limits.text = text; }

 protected:
  TextLimits limits;
};

class CDspInfo_Text : public CDspInfoTextOf<CDspInfo> {
 public:
  using CDspInfoTextOf<CDspInfo>::CDspInfoTextOf;
  bool SetFeatureName(const std::string& name) override;
  bool UpdateValue() override;
  bool Apply() override;
};

class CDspInfo_SelectText : public CDspInfoTextOf<CDspInfo_Select> {
 public:
  using CDspInfoTextOf<CDspInfo_Select>::CDspInfoTextOf;
  bool SetFeatureName(const std::string& name) override;
  bool UpdateValue() override;
  bool Apply() override;
};

class CDspInfo_Value : public CDspInfo {
 public:
  using CDspInfo::CDspInfo;
  bool SetFeatureName(const std::string& name) override;
  bool UpdateValue() override;
  bool Apply() override;
  bool SetValueWithConstraints(CCstMessageCreator* creator, int value) override;
  int GetMaxLength() const override { return maxDigits; }
  int GetMinLength() const override { return minDigits; }
  int GetMaxValue() const override { return maxValue; }
  int GetMinValue() const override { return minValue; }
  int GetValue() const override { return value; }
  void SetValue(int v) override { value = v; }

 protected:
  int maxDigits = 1;
  int minDigits = 1;
  int maxValue = 0;
  int minValue = 0;
  int value = 0;
};

// The class the feature's description calls for; its feature name stays
// empty until SetFeatureName.
std::unique_ptr<CDspInfo> CreateDspInfo(IDataMgr* data_mgr, const std::string& feature, ICstHandler* cst_handler);

// The feature's current option can be read and is `option`.
bool IsFeatureOption(IDataMgr* data_mgr, const std::string& feature, const std::string& option);
// The user's own name of the feature (its "<feature>_CustomName" setting)
// when that is set and not empty; `name` is unchanged otherwise.
bool GetCustomDisplayName(IDataMgr* data_mgr, const std::string& feature, std::u16string& name);

}  // namespace Qvpf
