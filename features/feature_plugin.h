// The two feature classes that cover almost every feature of a printer.
//
// CFeature_PlugIn (model kind 0): a feature of the system's own description.
// It may be mapped onto a core-driver feature: its entry names the core
// feature ("*GPDKeywordMap:" on a Unidrv core, "*PPDKeywordMap:" on a
// PostScript core) and each option may name the core option it stands for
// with the same key.  A mapped feature keeps its value in the core driver and
// translates option keywords both ways; an unmapped one keeps its value in the
// settings table of the plug-in model.  Its attributes come only from the
// description.
//
// CFeature_GpdPpd (model kind 1): a core-driver feature that no plug-in feature
// maps, answered by the core driver.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "devmodel/device_description.h"
#include "features/feature.h"

namespace Qvpf {

class CFeature_PlugIn : public CFeature {
 public:
  CFeature_PlugIn(IDeviceModelMgr* manager, CDeviceModelContainer* container, const char* keyword,
                  const NodeHandle& node, int need_option_update);
  ~CFeature_PlugIn() override;

  HRESULT GetFeatureAttributeObject(const char* key, CDDAttribute& out) override;
  // The description's answer; a mapped feature whose option the description
  // does not answer asks the core about the core option.
  HRESULT GetOptionAttribute(const char* option, const char* name, DWORD* type, const BYTE** data, DWORD* size,
                             WORD language) override;
  HRESULT GetOptionAttributeObject(const char* option, const char* key, CDDAttribute& out) override;
  // "*Featuretype:" "PRINTER_PROPERTY" gives 2, anything else 1.
  int GetFeatureType() override;
  // "*InputType:": PickOne 6, Integer 2, Text 7, other 6; without it 8 for a
  // feature with "*Action:", else 6.
  int GetInputType() override;
  HRESULT ReadFeatureAttribute(const char* name, DWORD* type, const BYTE** data, DWORD* size) override;
  HRESULT ReadOptionBuffer(BYTE* buffer, DWORD* size) override;
  HRESULT ReadOption(const char** option) override;
  HRESULT ReadOptionFromDevmode(const DEVMODEW* devmode, DWORD size, const char** option) override;
  // Mapped: only the first pair is translated and passed on.
  HRESULT WriteOptions(DEVMODEW* devmode, DWORD size, BOOL resolve_conflicts, const PRINT_FEATURE_OPTION* pairs,
                       DWORD count, DWORD* pairs_written, DWORD* result) override;
  HRESULT WriteOptionBuffer(const BYTE* data, DWORD size) override;
  HRESULT WriteOption(const char* option, DWORD* result) override;
  HRESULT LoadOptionList(const char* const** options, DWORD* count) override;

  // The core option of a plug-in option: true with the map's value when the
  // option is mapped, else false with the option itself.
  virtual bool MapOptionToCore(const char* option, std::string& core_option);
  virtual std::string GetCoreKeyword();
  // Fills the option map from the description (entries already there stay).
  virtual HRESULT LoadOptions();
  virtual HRESULT LoadMappedOptionList(const char* const** options, DWORD* count);
  virtual HRESULT LoadDescriptionOptionList(const char* const** options, DWORD* count);

  // The plug-in option whose mapping names the core option (the smallest
  // such keyword); false with the option unchanged when none does.
  bool MapOptionFromCore(const char** option) const;
  bool IsMapped() const { return !core_keyword_.empty(); }
  const NodeHandle& GetNode() const { return node_; }
  const std::map<std::string, std::string>& GetOptionMap() const { return option_map_; }

 protected:
  CDeviceModel* PlugInModel() const { return ModelOfKind(0); }
  CDeviceModel* CoreModel() const { return ModelOfKind(1); }
  const char* MappingKey() const;

 private:
  // The mapped write's pair: {core keyword, core option of `option`}.
  PRINT_FEATURE_OPTION CorePair(const char* option, std::string& core_option);

  std::map<std::string, std::string> option_map_;
  std::string core_keyword_;
  std::vector<const char*> raw_options_;
  NodeHandle node_;
};

class CFeature_GpdPpd : public CFeature {
 public:
  CFeature_GpdPpd(IDeviceModelMgr* manager, CDeviceModelContainer* container, const char* keyword)
      : CFeature(manager, container, keyword, 1, 0) {}

  // "OpenGroupType" "InstallableOptions" gives 2 (printer property), else 1.
  int GetFeatureType() override;
  int GetInputType() override;
};

}  // namespace Qvpf
