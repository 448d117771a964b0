// IDataMgr and CDataMgr: the one object through which displays, controls, rules and
// document events read and change the current settings of one DEVMODE.  It
// keeps no settings of its own and forwards to the device-model manager, the
// layout handler, the constraint handler and the resource handler.
//
// This header holds the operations that the device model, the features, the
// forms and the settings rule helpers call; the data manager's other
// operations join it with the data manager itself.  The first three are the
// core of every data manager; the later ones answer a failure (E_FAIL or
// false) unless a data manager implements them, so that a data manager made
// for one purpose implements only what that purpose needs.
//
// Names of features, options and attributes are narrow keyword texts (the
// description's spelling, UTF-8).  Results are HRESULTs, 0 (S_OK) on success.
#pragma once

#include <list>
#include <string>
#include <vector>

#include "platform/wintypes.h"

namespace Qvpf {

class CCstHandler;
class CCstOptionsInfo;
class CFinalSolutionsInfo;
class CWhyCstInfo;
class IDeviceModelMgr;
class ILayoutHandler;

class IDataMgr {
 public:
  IDataMgr() = default;
  IDataMgr(const IDataMgr&) = delete;
  IDataMgr& operator=(const IDataMgr&) = delete;
  virtual ~IDataMgr() = default;

  // The feature's current option keyword (the device-model manager's
  // GetOptionString).  0 on success; `option` is left alone on failure.
  virtual HRESULT GetCurrentOption(const std::string& feature, std::string& option) = 0;

  // The value of a global keyword of the description ("*MaxLocalForm:"), as
  // the device-model manager's GetGlobalAttributeString answers it.
  virtual HRESULT GetGlobalAttributeString(const std::string& attribute, std::string& value) = 0;

  // Appends the feature keywords that the layout item names (the layout
  // handler's CollectLayoutFeatures: its "*Feature:" values, else those of
  // every branch of its switches), sorted.  Callers pass 0 for `flags`.
  virtual bool CollectLayoutFeatures(const std::string& layout_item, std::list<std::string>& features, DWORD flags) = 0;

  // Sets the feature's current option (the device-model manager's
  // SetOptionString), without constraint handling.
  virtual HRESULT SetCurrentOption(const std::string& feature, const std::string& option);

  // The feature's option keywords (the device-model manager's
  // GetOptionNames with the selection flags).
  virtual HRESULT GetOptionNames(const std::string& feature, std::vector<std::string>& options, DWORD flags);

  // The values of a feature attribute ("DefaultOption"), as the
  // device-model manager's GetFeatureAttributeValues answers them.
  virtual HRESULT GetFeatureAttribute(const std::string& feature, const std::string& attribute,
                                      std::vector<std::string>& values);

  // Appends the items (child elements of levels 2 and 3) of the layout
  // element: grouped by kind, or in description order (the layout handler's
  // EnumLayout).
  virtual bool EnumLayout(const std::string& element, std::list<std::string>& items, bool description_order);

  // Adds the states that the constraint rules give the feature's options
  // (the constraint handler's GetOptionsInfo; callers pass null and 0 for the
  // context).
  virtual bool GetOptionsInfo(DEVMODEW* devmode, DWORD size, const std::string& feature, CCstOptionsInfo& info);

  // The printer handle of the device-model manager (null without one).
  virtual HANDLE GetPrinterHandle();

  // What changing the feature to the option runs into, the pending options
  // dropped afterwards (the constraint handler's CheckChangeAndClear).
  virtual bool CheckChangeAndClear(DEVMODEW* devmode, DWORD size, const std::string& feature, const std::string& option,
                                   CWhyCstInfo& why);

  // The final solution search of the change over the constraint handler.
  virtual bool FindFinalSolutions(DEVMODEW* devmode, DWORD size, const std::string& feature, const std::string& option,
                                  CFinalSolutionsInfo& solutions);

  // The collaborators (null when not set).
  virtual IDeviceModelMgr* GetDeviceModelMgr();
};

// The data manager over a device-model manager, a constraint handler and a
// layout handler, none of them owned.  This is the start of the data manager
// over the settings and their stores: it forwards the operations above, each to its
// collaborator, with the same arguments and result.  An operation whose
// collaborator was not set answers E_FAIL or false.  The layout operations
// throw what the layout handler throws (std::invalid_argument for a name
// that is no layout element).
//
// Besides the data manager that the user-interface plug-in object keeps,
// short-lived ones are made on the stack over a device-model manager that a
// call holds (the device model's perfect-binding check makes one over itself,
// its constraint handler and a layout handler of its own).
class CDataMgr : public IDataMgr {
 public:
  CDataMgr() = default;
  CDataMgr(IDeviceModelMgr* manager, CCstHandler* constraints, ILayoutHandler* layout)
      : manager_(manager), constraints_(constraints), layout_(layout) {}

  void SetDeviceModelMgr(IDeviceModelMgr* manager) { manager_ = manager; }
  void SetConstraintHandler(CCstHandler* constraints) { constraints_ = constraints; }
  void SetLayoutHandler(ILayoutHandler* layout) { layout_ = layout; }
  IDeviceModelMgr* GetDeviceModelMgr() override { return manager_; }
  CCstHandler* GetConstraintHandler() const { return constraints_; }
  ILayoutHandler* GetLayoutHandler() const { return layout_; }

  HRESULT GetCurrentOption(const std::string& feature, std::string& option) override;
  HRESULT GetGlobalAttributeString(const std::string& attribute, std::string& value) override;
  bool CollectLayoutFeatures(const std::string& layout_item, std::list<std::string>& features, DWORD flags) override;
  HRESULT SetCurrentOption(const std::string& feature, const std::string& option) override;
  HRESULT GetOptionNames(const std::string& feature, std::vector<std::string>& options, DWORD flags) override;
  HRESULT GetFeatureAttribute(const std::string& feature, const std::string& attribute,
                              std::vector<std::string>& values) override;
  bool EnumLayout(const std::string& element, std::list<std::string>& items, bool description_order) override;
  bool GetOptionsInfo(DEVMODEW* devmode, DWORD size, const std::string& feature, CCstOptionsInfo& info) override;
  HANDLE GetPrinterHandle() override;
  bool CheckChangeAndClear(DEVMODEW* devmode, DWORD size, const std::string& feature, const std::string& option,
                           CWhyCstInfo& why) override;
  bool FindFinalSolutions(DEVMODEW* devmode, DWORD size, const std::string& feature, const std::string& option,
                          CFinalSolutionsInfo& solutions) override;

 private:
  IDeviceModelMgr* manager_ = nullptr;
  CCstHandler* constraints_ = nullptr;
  ILayoutHandler* layout_ = nullptr;
};

}  // namespace Qvpf
