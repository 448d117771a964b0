// The session of the settings escape: Begin and End, the whole DEVMODE,
// font substitutions, the hidden-watermark blob, the support query, the
// device configuration, and the dispatcher of requests.
#include "ddm/app_settings_session.h"

#include <cstring>

#include "common/code_page_conversion.h"
#include "common/resource_handler.h"
#include "constraints/cst_handler.h"
#include "ddm/app_settings_services.h"
#include "ddm/device_model_mgr_ddm.h"
#include "devmodel/dxd_loader.h"
#include "devmodel/hvb_info.h"
#include "devmodel/layout_handler.h"
#include "platform/kernel.h"
#include "platform/spooler.h"
#include "settings/data_mgr.h"
#include "settings/devmode_handler.h"
#include "settings/printer_driver_settings.h"
#include "settings/private_devmode.h"

namespace Qvpf {

namespace {

constexpr char kPrinterPreference[] = "PrinterPreference";
constexpr char kDocPropFileName[] = "DocPropFileName";
constexpr char kMarginsEntryList[] = "MarginsEntryList";
constexpr WORD kRefreshedCaps[] = {2, 6, 5, 22, 7, 30};  // papers, bins, extent, collate, duplex, staple

// A printer information block of the level, or empty.
std::vector<BYTE> GetPrinterBlock(HANDLE printer, DWORD level) {
  // Asks twice: the first call has no buffer and only reports the size needed, and a size of 0
  // gives the empty result. The structure's pointers lead into the same block, so a caller must
  // keep the block while it uses the name or DEVMODE found through them.
  DWORD needed = 0;
  GetPrinterW(printer, level, nullptr, 0, &needed);
  if (needed == 0) return {};
  std::vector<BYTE> block(needed, 0);
  if (!GetPrinterW(printer, level, block.data(), needed, &needed)) return {};
  return block;
}

std::u16string PrinterName(HANDLE printer) {
  const std::vector<BYTE> block = GetPrinterBlock(printer, 4);
  if (block.empty()) return {};
  const auto* info = reinterpret_cast<const PRINTER_INFO_4W*>(block.data());
  return info->pPrinterName ? std::u16string(info->pPrinterName) : std::u16string();
}

// Opens a second handle that asks for full access, whatever access the session's own handle has.
// The caller owns it and must close it with ClosePrinter; null means the open failed.
HANDLE OpenFullAccess(const std::u16string& name) {
  std::u16string copy = name;
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
  HANDLE handle = nullptr;
  return OpenPrinterW(copy.data(), &handle, &defaults) ? handle : nullptr;
}

DWORD DevmodeLengthOf(const DEVMODEW* devmode) { return DWORD{devmode->dmSize} + devmode->dmDriverExtra; }

int CoreKind(bool postscript) { return postscript ? kCoreKindPostScript : kCoreKindUnidrv; }

}  // namespace

AppSettingsSession::AppSettingsSession(HANDLE printer, IPrintCoreHelper* core, int mode)
    : core_(core), printer_(printer), mode_(mode) {}

AppSettingsSession::~AppSettingsSession() { Release(); }

// The manager goes before devmode_ because it was given pointers into that buffer. The temporary
// file of GetDevmode is deleted here and not earlier, since a DEVMODE handed out may still name
// it. The printer handle is not closed.
void AppSettingsSession::Release() {
  if (!temp_file_.empty()) DeleteFileW(temp_file_.c_str());
  manager_.reset();
  devmode_.clear();
  blob_.clear();
  margin_entries_.clear();
  predefined_.clear();
  user_watermarks_.clear();
  temp_file_.clear();
  fonts_.clear();
  usable_ = false;
}

// Mode 0 reads level 2, any other mode level 8. The DEVMODE is copied into devmode_ because it
// lies inside block, which is gone on return.
bool AppSettingsSession::CopyPrinterDevmode() {
  const DWORD level = mode_ == 0 ? 2 : 8;
  const std::vector<BYTE> block = GetPrinterBlock(printer_, level);
  if (block.empty()) return false;
  const DEVMODEW* devmode = level == 2 ? reinterpret_cast<const PRINTER_INFO_2W*>(block.data())->pDevMode
                                       : reinterpret_cast<const PRINTER_INFO_8W*>(block.data())->pDevMode;
  if (!devmode || DevmodeLengthOf(devmode) == 0) return false;
  const BYTE* bytes = reinterpret_cast<const BYTE*>(devmode);
  devmode_.assign(bytes, bytes + DevmodeLengthOf(devmode));
  return true;
}

// Points the manager at the bytes in devmode_, which it works on in place. This must run again
// whenever that buffer is replaced, as SetDevmode does, or the manager would keep pointers to
// freed memory.
bool AppSettingsSession::AttachDevmode() {
  DEVMODEW* devmode = Devmode();
  manager_->SetPublicDevmode(devmode);
  manager_->SetPrivateDevmode(FindPrivateDevmodeSection(devmode, CoreKind(postscript_)));
  return manager_->Initialize(false) == S_OK;
}

// Builds the session in a fixed order: copy the DEVMODE, fix it up, attach the manager, load the
// settings, then load what the other calls hand out. The fix-up comes before the attach so that
// the manager initialises from corrected data.
int32_t AppSettingsSession::Begin(bool postscript) {
  if (IsBegun()) return kAppResultFailed;
  if (mode_ != 0 && mode_ != 1) return kAppResultFailed;
  if (!CopyPrinterDevmode()) return kAppResultFailed;
  postscript_ = postscript;
  CDeviceDescription_PlugIn* description = CDXDSingleton::GetInstance()->GetDescription(printer_);
  if (!description) return kAppResultFailed;
  // The copy gets the fix-ups of a merged DEVMODE (first-use and customised
  // defaults, the public mirror).
  CDevmodeHandler handler(printer_, kDevmodeHandlerSideOther);
  handler.FixUpAfterMerge(Devmode(), FindPrivateDevmodeSection(Devmode(), CoreKind(postscript)), core_);
  // Kept for SetDevmode, which checks with it that an incoming private section is large enough.
  devmode_data_size_ = DevmodeStoreDataSize(description, printer_);
  manager_ = std::make_unique<CDeviceModelMgrDdm>();
  manager_->SetDescription(description);
  if (postscript) {
    // The cast is not checked at run time, so postscript must agree with the kind of helper given
    // to the constructor.
    manager_->SetPsCoreHelper(static_cast<IPrintCoreHelperPS*>(core_));
  } else {
    manager_->SetUniCoreHelper(static_cast<IPrintCoreHelperUni*>(core_));
  }
  manager_->SetPrinterHandle(printer_);
  if (!AttachDevmode()) return kAppResultFailed;
  manager_->LoadSettings(printer_, mode_ == 0 ? SettingsKind::PrintingPreferences : SettingsKind::PrintingDefaults,
                         false, false);
  usable_ = true;
  LoadFontSubstitution();
  LoadWatermarks();
  margin_entries_.clear();
  manager_->GetOptionNames(kMarginsEntryList, margin_entries_, 0);
  LoadHvbBlob();
  return kAppResultOk;
}

void AppSettingsSession::LoadFontSubstitution() {
  // The table uses wide strings while the session keeps ANSI ones, so names are converted here and
  // back again in SaveFontSubstitution. data is declared before fonts and therefore outlives the
  // table made over it.
  CDataMgr data;
  data.SetDeviceModelMgr(manager_.get());
  std::unique_ptr<CAppFontTable> fonts = CreateAppFontTable(&data, printer_);
  if (!fonts) return;
  std::map<std::u16string, std::u16string> table;
  fonts->Prepare();
  fonts->PrepareTable();
  fonts->ReadTable(table);
  fonts_.clear();
  for (const auto& [font, substitute] : table) fonts_[WideToAnsi(font)] = WideToAnsi(substitute);
}

void AppSettingsSession::SaveFontSubstitution(HANDLE target) {
  std::map<std::u16string, std::u16string> table;
  for (const auto& [font, substitute] : fonts_) table[AnsiToWide(font)] = AnsiToWide(substitute);
  CDataMgr data;
  data.SetDeviceModelMgr(manager_.get());
  std::unique_ptr<CAppFontTable> fonts = CreateAppFontTable(&data, target);
  if (!fonts) return;
  fonts->SetTable(table);
  fonts->Save();
}

void AppSettingsSession::LoadHvbBlob() {
  CHvbInfo info(manager_.get());
  if (info.Load(printer_, mode_ == 0 ? 2 : 1)) blob_ = info.GetInfo();
}

void AppSettingsSession::SaveHvbBlob(HANDLE target) {
  if (blob_.empty()) return;
  CHvbInfo info(manager_.get());
  info.SetInfo(blob_);
  info.Save(target, mode_ == 0 ? 2 : 1);
}

bool AppSettingsSession::WriteDevmodeToPrinter(HANDLE target) {
  DEVMODEW* devmode = Devmode();
  if (!devmode) return false;
  if (mode_ == 0) {
    // The mark must be in the DEVMODE before SetPrinterW, or it would not be part of what is
    // stored. Level 9 holds the user's own defaults; level 8, used for the other mode, holds the
    // printer-wide ones.
    manager_->SetOptionInDevmode(devmode, DevmodeLength(), kPrinterPreference, "True");
    PRINTER_INFO_9W info{devmode};
    return SetPrinterW(target, 9, reinterpret_cast<LPBYTE>(&info), 0) != FALSE;
  }
  PRINTER_INFO_8W info{devmode};
  return SetPrinterW(target, 8, reinterpret_cast<LPBYTE>(&info), 0) != FALSE;
}

void AppSettingsSession::RefreshDeviceCaps(HANDLE target, bool postscript, int scope) {
  DevCapsRefresh refresh;
  refresh.manager = manager_.get();
  refresh.postscript = postscript;
  refresh.printer = target;
  refresh.machine_stamp = true;
  refresh.indexes.assign(std::begin(kRefreshedCaps), std::end(kRefreshedCaps));
  refresh.store_kind = scope;
  refresh.only_changed = false;
  RefreshDevCaps(refresh);
}

// Bit 0 of argument asks to save through a second handle with full access. Without it mode 1 is
// refused, and mode 0 writes through the session's own handle. Nothing is released here, so the
// session keeps its data afterwards.
int32_t AppSettingsSession::End(int32_t argument, bool postscript) {
  HANDLE target = printer_;
  if (argument & 1) {
    const std::u16string name = PrinterName(printer_);
    if (!name.empty()) {
      target = OpenFullAccess(name);
      if (!target) return kAppResultFailed;
    }
  } else if (mode_ == 1) {
    return kAppResultFailed;
  }
  int32_t result = kAppResultFailed;
  // The DEVMODE goes first; when it cannot be written, none of the other settings are saved
  // either.
  if (WriteDevmodeToPrinter(target)) {
    manager_->SaveSettings(target, SettingsKind::DeviceProperties);
    manager_->SaveSettings(target, SettingsKind::NoPropertySheet);
    manager_->SaveSettings(target, mode_ == 0 ? SettingsKind::PrintingPreferences : SettingsKind::PrintingDefaults);
    SaveFontSubstitution(target);
    SaveUserWatermarks();
    SaveHvbBlob(target);
    RefreshDeviceCaps(target, postscript, (argument & 1) ? 1 : 2);
    result = kAppResultOk;
  }
  if (target != printer_) ClosePrinter(target);
  return result;
}

// Value 2 in argument saves the document settings to a temporary file and hands out a DEVMODE that
// names it. Value 1 saves them to the file the DEVMODE already names, if there is one. With both
// set, value 2 wins.
int32_t AppSettingsSession::GetDevmode(BYTE* data, DWORD capacity, BYTE argument) {
  if (capacity < DevmodeLength()) return kAppResultTooSmall;
  DEVMODEW* devmode = Devmode();
  std::string old_name;
  if (argument & 3) {
    const char* option = nullptr;
    if (manager_->GetOptionFromDevmode(devmode, DevmodeLength(), kDocPropFileName, &option) != S_OK) {
      return kAppResultFailed;
    }
    old_name = option ? option : "";
  }
  if (argument & 2) {
    if (temp_file_.empty()) {
      WCHAR folder[MAX_PATH] = {};
      const DWORD n = GetTempPathW(MAX_PATH, folder);
      WCHAR file[MAX_PATH] = {};
      // GetTempPathW returns 0 on failure and a larger size when the buffer is too small, so with
      // MAX_PATH at 260 only 1 to 259 mean a usable path. GetTempFileNameW with 0 picks a free
      // name and creates the file, which later calls reuse.
      if (n < 1 || n > MAX_PATH - 1 || GetTempFileNameW(folder, u"ddm", 0, file) == 0) return kAppResultFailed;
      temp_file_ = file;
    }
    if (manager_->SetOptionInDevmode(devmode, DevmodeLength(), kDocPropFileName, WideToUtf8(temp_file_).c_str()) !=
        S_OK) {
      return kAppResultFailed;
    }
    manager_->SaveSettings(printer_, SettingsKind::DocumentPropertiesFile);
  } else if ((argument & 1) && !old_name.empty()) {
    manager_->SaveSettings(printer_, SettingsKind::DocumentPropertiesFile);
  }
  std::memcpy(data, devmode_.data(), devmode_.size());
  if (argument & 2) {
    // Only the caller's copy keeps the temporary name. The session's DEVMODE gets its former one
    // back, which is why the copy is made first.
    if (manager_->SetOptionInDevmode(devmode, DevmodeLength(), kDocPropFileName, old_name.c_str()) != S_OK) {
      return kAppResultFailed;
    }
  }
  return kAppResultOk;
}

// A DEVMODE is taken only if its length equals the session's and the sizes in its own header add
// up to the same number, so code that follows those sizes stays inside the data.
int32_t AppSettingsSession::SetDevmode(const BYTE* data, DWORD length, BYTE argument, bool postscript) {
  if (length != DevmodeLength() || length < sizeof(DEVMODEW)) return kAppResultLengthDiffers;
  DEVMODEW header;
  std::memcpy(&header, data, sizeof header);
  if (DevmodeLengthOf(&header) != length) return kAppResultLengthDiffers;
  // The new data needs a private section that lies inside it when the
  // session's copy has one, and a section it has must hold the devmode
  // store's data: the manager reads and writes that data in place.
  std::vector<BYTE> incoming(data, data + length);
  const int kind = CoreKind(postscript);
  const BYTE* section = FindPrivateDevmodeSection(reinterpret_cast<DEVMODEW*>(incoming.data()), kind);
  if (!section && FindPrivateDevmodeSection(Devmode(), kind)) return kAppResultFailed;
  if (section && !PrivateDevmodeSectionFits(section, devmode_data_size_)) return kAppResultFailed;
  // The checks above work on incoming, so a DEVMODE they refuse leaves the session as it was. From
  // here until AttachDevmode the manager's pointers are stale, so it must not be used in between.
  devmode_ = std::move(incoming);
  postscript_ = postscript;
  int32_t result = AttachDevmode() ? kAppResultOk : kAppResultFailed;
  if (argument & 1) {
    const char* option = nullptr;
    if (manager_->GetOptionFromDevmode(Devmode(), DevmodeLength(), kDocPropFileName, &option) != S_OK) {
      return kAppResultFailed;
    }
    // Reads back the settings that GetDevmode saved to the file named in the DEVMODE; with no name
    // there is nothing to load.
    if (option && *option) manager_->LoadSettings(printer_, SettingsKind::DocumentPropertiesFile, false, false);
  }
  return result;
}

// --- Font substitutions -----------------------------------------------------------

DWORD AppSettingsSession::GetFontSubstitutionSize() const {
  // One byte closes the list and each pair adds two NULs: a table with just Arial and Helvetica
  // takes 1 + 5 + 9 + 2 = 17 bytes. An empty table takes 1.
  DWORD size = 1;
  for (const auto& [font, substitute] : fonts_) size += static_cast<DWORD>(font.size() + substitute.size() + 2);
  return size;
}

int32_t AppSettingsSession::GetFontSubstitution(BYTE* data, DWORD capacity) const {
  if (capacity < GetFontSubstitutionSize()) return kAppResultTooSmall;
  DWORD at = 0;
  for (const auto& [font, substitute] : fonts_) {
    for (const std::string* text : {&font, &substitute}) {
      if (at + text->size() + 1 > capacity) return kAppResultFailed;
      std::memcpy(data + at, text->c_str(), text->size() + 1);
      at += static_cast<DWORD>(text->size() + 1);
    }
  }
  data[at] = 0;
  return kAppResultOk;
}

// Reads the list that GetFontSubstitution writes and merges it into fonts_: a font already there
// gets the new substitute, the others stay. For the 17 bytes of Arial and Helvetica, at goes 0, 6,
// 16, and the empty name at 16 ends the list with success. Data that runs out before such an empty
// name fails, and so does a length of 0.
int32_t AppSettingsSession::SetFontSubstitution(const BYTE* data, DWORD length) {
  const char* text = reinterpret_cast<const char*>(data);
  DWORD at = 0;
  while (at < length) {
    if (text[at] == '\0') return kAppResultOk;
    const std::size_t font_length = strnlen(text + at, length - at);
    if (at + font_length >= length) return kAppResultFailed;
    std::string font(text + at, font_length);
    at += static_cast<DWORD>(font_length + 1);
    if (at >= length) return kAppResultFailed;
    const std::size_t substitute_length = strnlen(text + at, length - at);
    if (at + substitute_length >= length) return kAppResultFailed;
    fonts_[font] = std::string(text + at, substitute_length);
    at += static_cast<DWORD>(substitute_length + 1);
  }
  return kAppResultFailed;
}

// --- Support query and device configuration --------------------------------------

int32_t AppSettingsSession::QuerySupport(int query) {
  if (query != 1) return kAppResultUnknownQuery;
  std::string option;
  return manager_->GetOptionString("SWSupportInfo_PUFC", option) == S_OK && option == "True" ? kAppResultOk
                                                                                             : kAppResultNotSupported;
}

void AppSettingsSession::FixPrinterDefaultDevmode() {
  // Applies the fix-up of Begin to the printer-wide default DEVMODE and leaves the session's copy
  // alone. It is best effort: a failed step is not reported, and ConfigureFromDevice calls it
  // whatever the outcome of the run.
  const std::u16string name = PrinterName(printer_);
  if (name.empty()) return;
  HANDLE full = OpenFullAccess(name);
  if (!full) return;
  std::vector<BYTE> block = GetPrinterBlock(full, 8);
  const DEVMODEW* devmode = block.empty() ? nullptr : reinterpret_cast<const PRINTER_INFO_8W*>(block.data())->pDevMode;
  if (devmode && DevmodeLengthOf(devmode) != 0) {
    std::vector<BYTE> copy(reinterpret_cast<const BYTE*>(devmode),
                           reinterpret_cast<const BYTE*>(devmode) + DevmodeLengthOf(devmode));
    auto* fixed = reinterpret_cast<DEVMODEW*>(copy.data());
    CDevmodeHandler handler(full, kDevmodeHandlerSideOther);
    handler.FixUpAfterMerge(fixed, FindPrivateDevmodeSection(fixed, CoreKind(postscript_)), core_);
    PRINTER_INFO_8W info{fixed};
    SetPrinterW(full, 8, reinterpret_cast<LPBYTE>(&info), 0);
  }
  ClosePrinter(full);
}

int32_t AppSettingsSession::ConfigureFromDevice(const BYTE* data, DWORD length) {
  // The address at 0 and the community name at 512, each ending inside the data.
  constexpr DWORD kCommunityOffset = 512;
  const char* text = reinterpret_cast<const char*>(data);
  if (length <= kCommunityOffset) return kAppResultFailed;
  const std::size_t address_length = strnlen(text, kCommunityOffset);
  const std::size_t community_length = strnlen(text + kCommunityOffset, length - kCommunityOffset);
  // strnlen returns its limit when it finds no NUL, so an address may have at most 511 bytes. With
  // a length of 520 the community name may have at most 7, because its NUL must lie at 519 or
  // before.
  if (address_length >= kCommunityOffset || kCommunityOffset + community_length >= length) return kAppResultFailed;
  const std::string address(text, address_length);
  const std::string community(text + kCommunityOffset, community_length);

  manager_->SetPrinterHandle(printer_);
  CDeviceDescription_PlugIn* description = manager_->GetDescription();
  std::u16string folder;
  if (description) description->GetSourceFolder(folder);
  CResourceHandler resources(folder);
  CLayoutHandler layout;
  if (description) layout.Initialize(description, manager_.get());
  std::unique_ptr<CCstHandler> constraints = CCstHandler::Create(description, manager_.get());
  // Gets plain pointers to the helpers above, so it is declared after them and destroyed before
  // them.
  CDataMgr data_mgr;
  data_mgr.SetDeviceModelMgr(manager_.get());
  data_mgr.SetResourceHandler(&resources);
  data_mgr.SetLayoutHandler(&layout);
  data_mgr.SetConstraintHandler(constraints.get());

  CAppDeviceConfig control(0, &data_mgr);
  const int outcome = control.RunForAddress(address, community);
  FixPrinterDefaultDevmode();
  if (outcome == 0) {
    const std::u16string name = PrinterName(printer_);
    if (name.empty()) return kAppResultFailed;
    HANDLE full = OpenFullAccess(name);
    if (!full) return kAppResultOpenFailed;
    data_mgr.SaveSettings(full, SettingsKind::DeviceOptions);
    RefreshDeviceCaps(full, postscript_, 1);
    ClosePrinter(full);
    return kAppResultOk;
  }
  // Outcomes 1 to 8 map to consecutive codes going down: 1 gives kAppResultConfigFirst, 3 gives
  // that minus 2, and 8 gives that minus 7. Any other outcome but 0 becomes the general failure.
  if (outcome >= 1 && outcome <= 8) return kAppResultConfigFirst - (outcome - 1);
  return kAppResultFailed;
}

}  // namespace Qvpf
