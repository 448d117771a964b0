// The custom form dialog's fakes, shared by its tests and its benchmark:
// the dialog template of its items, the control fakes with the dialog's
// working settings, strings and layout, and a data manager whose device
// model is a real manager (so that the process-wide forms reach the
// spooler's form database and the user's registry).
#pragma once

#include <string>
#include <vector>

#include "platform/printcore.h"
#include "tests/ui/controls/controls_fakes.h"
#include "tests/ui/dialogcontrols/text_entry_util.h"

namespace qvtest {

// The fixture parses this text and installs it as the resources of the executable. The ids have to
// agree with the constants below and with the items in DescribeCustomFormDialog, and the dialog's
// number 320 with the layout entry there; ids 1 and 2 are IDOK and IDCANCEL.
inline constexpr char kCustomFormTemplate[] = R"({
  "format": "qv-resources",
  "dialogs": {
    "320": { "caption": "Custom form", "rect": [0, 0, 400, 200],
             "style": "WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT",
             "font": { "size": 8, "face": "MS Shell Dlg" },
             "items": [
      { "class": "SysListView32", "id": 20484, "rect": [5, 5, 200, 80], "style": "WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER | 0x000D" },
      { "class": "Edit", "id": 20491, "text": "", "rect": [210, 5, 100, 12], "style": "WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL" },
      { "class": "Edit", "id": 20464, "text": "", "rect": [210, 20, 50, 12], "style": "WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL" },
      { "class": "msctls_updown32", "id": 21001, "rect": [260, 20, 10, 12], "style": "WS_CHILD | WS_VISIBLE | 0x0026" },
      { "class": "Edit", "id": 20466, "text": "", "rect": [210, 35, 50, 12], "style": "WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL" },
      { "class": "msctls_updown32", "id": 21002, "rect": [260, 35, 10, 12], "style": "WS_CHILD | WS_VISIBLE | 0x0026" },
      { "class": "Static", "id": 21003, "text": "", "rect": [210, 50, 180, 10], "style": "WS_CHILD | WS_VISIBLE" },
      { "class": "Static", "id": 21004, "text": "", "rect": [5, 90, 200, 10], "style": "WS_CHILD | WS_VISIBLE" },
      { "class": "ComboBox", "id": 21005, "text": "", "rect": [210, 65, 100, 60], "style": "WS_CHILD | WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWNLIST" },
      { "class": "Button", "id": 21006, "text": "", "rect": [210, 85, 100, 10], "style": "WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX" },
      { "class": "Button", "id": 21007, "text": "", "rect": [210, 100, 100, 10], "style": "WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX" },
      { "class": "Button", "id": 21008, "text": "Save", "rect": [210, 120, 50, 14], "style": "WS_CHILD | WS_VISIBLE | WS_TABSTOP" },
      { "class": "Button", "id": 21009, "text": "Delete", "rect": [265, 120, 50, 14], "style": "WS_CHILD | WS_VISIBLE | WS_TABSTOP" },
      { "class": "Static", "id": 21010, "text": "", "rect": [5, 105, 80, 60], "style": "WS_CHILD | WS_VISIBLE" },
      { "class": "Button", "id": 1, "text": "OK", "rect": [280, 180, 50, 14], "style": "WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON" },
      { "class": "Button", "id": 2, "text": "Cancel", "rect": [335, 180, 50, 14], "style": "WS_CHILD | WS_VISIBLE | WS_TABSTOP" }
    ] }
  }
})";

// Item ids of the template besides the dialog's own ones.
inline constexpr int kWidthSpin = 21001;
// The layout lookup below ties these arrows to the length entry, as it ties kWidthSpin to the
// width.
inline constexpr int kLengthSpin = 21002;
// Shows the allowed widths and lengths in the current unit.
inline constexpr int kRangeText = 21003;
inline constexpr int kSizeText = 21004;
inline constexpr int kPaperTypeCombo = 21005;
// While this box is ticked, Save makes a new form and leaves the selected one alone.
inline constexpr int kAddCheck = 21006;
// Chooses the store of a new form: ticked for the spooler's shared forms, otherwise the user's
// own.
inline constexpr int kShareCheck = 21007;
// Its feature is a switch between "Disable" and "Enable", which the tests read to see whether an
// edit is waiting to be saved.
inline constexpr int kSaveButton = 21008;
inline constexpr int kDeleteButton = 21009;
inline constexpr int kPreview = 21010;

// The fakes with the real manager behind the forms and the spin boxes'
// arrows ("SubResource").
class FormsDataMgr : public FakeDataMgr {
 public:
  // Null until the fixture has built its printer and set the member.
  Qvpf::IDeviceModelMgr* GetDeviceModelMgr() override { return manager; }
  bool GetLayoutResource(const std::string& element, const std::string& kind, std::u16string& libraries,
                         DWORD& id) override {
    // Only the arrows are answered here; other kinds of resource go on to the base fake.
    if (kind == "SubResource") {
      libraries = u"qvs_lay.dll";
      id = element == "SPN_D052_CustomFormWidth"    ? kWidthSpin
           : element == "SPN_D052_CustomFormLength" ? kLengthSpin
                                                    : 0;
      // An id of 0 means that the element has no arrows, and the caller gets false.
      return id != 0;
    }
    return FakeDataMgr::GetLayoutResource(element, kind, libraries, id);
  }
  // The PostScript core's custom page size parameters, when the test gives
  // them.
  HRESULT GetOptionAttributeData(const char* feature, const char* option, const char* attribute, DWORD* type,
                                 const BYTE** data, DWORD* size) override {
    // The call succeeds for one attribute of one option only, and only when a test has filled
    // ps_params. Otherwise it fails without touching the outputs, as for a printer whose core
    // knows no custom page size.
    if (ps_params.empty() || std::string(feature) != "PageSize" || std::string(option) != "CustomPageSize" ||
        std::string(attribute) != "ParamCustomPageSize") {
      return E_FAIL;
    }
    // The type may be left out by the caller; the data and size pointers are written without a
    // check and must be valid.
    if (type) *type = 10;
    *data = reinterpret_cast<const BYTE*>(ps_params.data());
    *size = static_cast<DWORD>(ps_params.size() * sizeof(CUSTOMSIZEPARAM));
    // The caller receives a pointer into the vector and not a copy, so it holds only until
    // ps_params is changed. The size is in bytes, not in entries.
    return S_OK;
  }
  // Not owned: the fixture's PrinterManager keeps the manager alive and has to outlast its use
  // here.
  Qvpf::IDeviceModelMgr* manager = nullptr;
  // Each entry holds its parameter, the minimum and the maximum, with sizes in thousandths of a
  // millimetre. Empty makes the lookup above fail.
  std::vector<CUSTOMSIZEPARAM> ps_params;
};

// Replaces the whole list of options and makes the first keyword the current setting, so {"Off",
// "On"} starts at "Off". The list must not be empty, as its first element is read.
inline void SetOptions(FakeDataMgr& data, const std::string& name, std::vector<std::string> keywords) {
  auto& f = data.features[name];
  // The name is widened character by character, which is right for the plain ASCII names used
  // here.
  f.display = std::u16string(name.begin(), name.end());
  f.options.clear();
  for (const auto& k : keywords) f.options.push_back({k, std::u16string(k.begin(), k.end())});
  data.settings[name] = keywords.front();
}
// The limits and the value are in tenths of a millimetre for the form sizes: "1000", "3300" and
// "2100" mean 100.0 to 330.0 mm, now at 210.0.
inline void SetNumber(FakeDataMgr& data, const std::string& name, const char* minimum, const char* maximum,
                      const char* value) {
  auto& f = data.features[name];
  // The "&" marks an access key as in a real label. The range message is expected to name the
  // feature without it.
  f.display = u"&" + std::u16string(name.begin(), name.end());
  f.attributes["*InputType:"] = {"Integer"};
  f.attributes["*MinValue:"] = {minimum};
  f.attributes["*MaxValue:"] = {maximum};
  data.settings[name] = value;
}

// The dialog's working settings, strings and items as a description has them.
inline void DescribeCustomFormDialog(FakeDataMgr& data) {
  // Collects the item names in the order of the calls below; the dialog's own entry at the end
  // takes the finished list.
  std::vector<std::string> items;
  // Registers a control and notes its name in one step, so no item can be described and then be
  // missing from the dialog.
  auto Item = [&](const std::string& name, DWORD type, const std::string& feature, DWORD resource) {
    data.layout[name] = FakeItem(type, feature, resource);
    items.push_back(name);
  };
  auto Options = [&](const std::string& name, std::vector<std::string> keywords) {
    SetOptions(data, name, std::move(keywords));
  };
  auto Number = [&](const std::string& name, const char* minimum, const char* maximum, const char* value) {
    SetNumber(data, name, minimum, maximum, value);
  };
  AddTextFeature(data, "CustomFormName", "31");
  Number("CustomFormWidth", "1000", "3300", "2100");
  Number("CustomFormLength", "1000", "4800", "2970");
  Options("ShareCustomForm", {"On", "Off"});
  Options("AddCustomForm", {"Off", "On"});
  // "Disable" comes first and is therefore the starting value: Save waits for an edit.
  Options("SaveCustomForm", {"Disable", "Enable"});
  Options("IsSelectCommonForm", {"False", "True"});
  Options("PaperType_CustomForm", {"None", "EndopeningEnvelope", "SideopeningEnvelope"});
  Options("IsCustomDlgReadyToClose", {"False", "True"});
  Options("DeleteCustomForm", {"Off"});
  Options("Units", {"Millimeter", "Inches", "Point"});
  Options("OK", {"Off"});
  Options("Cancel", {"Off"});
  Options("PaperSize", {"A4", "SpecifySize"});
  AddTextFeature(data, "CustomFormListView", "31");
  AddTextFeature(data, "CustomFormSizeInfo", "255");
  // "None" stands for no stored form being selected. It has to follow the call that adds the text
  // feature so that it is the value that remains.
  data.settings["CustomFormListView"] = "None";
  // The setting holds the separator itself and not a switch; a test puts "," here.
  data.settings["DecimalComma"] = ".";
  // With "PCL" the size range comes from the numbers above; the PostScript core's range needs "PS"
  // here.
  data.settings["PDLKind"] = "PCL";
  // The document's own size, which the dialog starts from when the paper size is "SpecifySize".
  data.settings["CustomPageWidth"] = "2100";
  data.settings["CustomPageLength"] = "2970";
  // Room for ten forms in each store, more than the dialog tests add. The capacity tests lower
  // these numbers.
  data.globals["*MaxCommonForm:"] = "10";
  data.globals["*MaxLocalForm:"] = "10";
  // The captions differ from one another, so a test can tell the message from its caption alone.
  // The placeholders are filled by the dialog: "Delete %1?" becomes "Delete Only?" for a form of
  // that name.
  data.strings = {{20504, u"New Form"},    {20505, u"W %1-%2 %3, L %4-%5 %6"},
                  {20506, u"in"},          {13093, u"mm"},
                  {35235, u"pt"},          {50128, u"%1.%2"},
                  {4008, u"Close"},        {4047, u"Swapped"},
                  {4048, u"w > l"},        {4075, u"Replace"},
                  {4076, u"Replace %1?"},  {4077, u"Locked"},
                  {4078, u"%1 is locked"}, {4083, u"Delete"},
                  {4084, u"Delete %1?"},   {4085, u"One-off"},
                  {4086, u"Use once?"},    {4095, u"Bad Name"},
                  {4096, u"%1 %2"},        {4097, u"Range"},
                  {4098, u"%1: %2 -> %3"}, {4109, u"Margins"},
                  {4110, u"No room"}};
  Item("LST_D052_CustomFormListView", 11, "CustomFormListView", 20484);
  Item("EDT_D052_CustomFormName", 12, "CustomFormName", 20491);
  Item("SPN_D052_CustomFormWidth", 19, "CustomFormWidth", 20464);
  Item("SPN_D052_CustomFormLength", 19, "CustomFormLength", 20466);
  // The text covers width and length alike but is tied to the width's feature.
  Item("TXT_D052_CustomFormInfo", 5, "CustomFormWidth", kRangeText);
  Item("TXT_D052_CustomFormSizeInfo", 5, "CustomFormSizeInfo", kSizeText);
  Item("CMB_D052_PaperType_CustomForm", 9, "PaperType_CustomForm", kPaperTypeCombo);
  Item("CHK_D052_AddCustomForm", 18, "AddCustomForm", kAddCheck);
  Item("CHK_D052_ShareCustomForm", 18, "ShareCustomForm", kShareCheck);
  Item("BTN_D052_SaveCustomForm", 14, "SaveCustomForm", kSaveButton);
  Item("BTN_D052_DeleteCustomForm", 14, "DeleteCustomForm", kDeleteButton);
  Item("BMP_D052_CustomFormPreview", 20, "CustomFormLength", kPreview);
  Item("BTN_D052_OK", 14, "OK", IDOK);
  Item("BTN_D052_Cancel", 14, "Cancel", IDCANCEL);
  // Has to stay last, since the list passed here must already hold the items registered above.
  data.layout["DLG_D052_CustomForm"] = FakeItem(2, "", 320, 0, items);
}

}  // namespace qvtest
