/*
 * Keeps settings that describe the same thing in two places in step, such as the TrueType, paper
 * source and colour options and the "DMFields" bits. UpdateDevmodeFeatures derives the devmode
 * side from the user-interface side, and UpdateUiFeatures goes largely the other way; PostScript
 * skips the TrueType, source and colour steps in both. The steps share no local results: each
 * reads the stored options again, so it sees what earlier steps wrote and their order matters.
 * Options pass through small accessors that prefer the manager, while the merged paper size needs
 * the manager itself.
 */
#include "settings/modify_devmode.h"

#include <cstring>
#include <vector>

#include "common/number_text.h"
#include "common/printer_data.h"
#include "devmodel/dm_lite_access.h"
#include "devmodel/idevice_model_mgr.h"
#include "settings/model_helpers.h"

namespace Qvpf {
namespace {

// Where the user-interface plug-in caches its DeviceCapabilities answer for
// DC_COLLATE, below "PrinterDriverData".
constexpr char16_t kCollateCapabilityKey[] = u"DriverSettings\\Capabilities\\DC_COLLATE_LOCALMACHINE";
constexpr char16_t kCapabilityResult[] = u"Result";
// The "PaperSize" options of every selection but the local custom forms.
constexpr DWORD kPaperSizeSelection = 23;

}  // namespace

// ---------------------------------------------------------------------------
// Accessors
// ---------------------------------------------------------------------------
HRESULT CModifyDevmode::ReadOption(const std::string& feature, std::string& option) {
  // With a manager present the accessor is not tried, even if the manager fails. The four
  // accessors choose in the same order, so a value is written to the store it was read from.
  if (manager_) return manager_->GetOptionString(feature, option);
  if (accessor_) return accessor_->GetValue(feature, option);
  return E_FAIL;
}

HRESULT CModifyDevmode::ReadOptionInt(const std::string& feature, int& value) {
  if (manager_) return manager_->GetOptionInt(feature.c_str(), value);
  if (accessor_) return accessor_->GetIntValue(feature, value);
  return E_FAIL;
}

HRESULT CModifyDevmode::WriteOption(const std::string& feature, const std::string& option) {
  if (manager_) return manager_->SetOptionString(feature, option);
  if (accessor_) return accessor_->SetValue(feature, option);
  return E_FAIL;
}

HRESULT CModifyDevmode::WriteOptionInt(const std::string& feature, int value) {
  if (manager_) return manager_->SetOptionInt(feature.c_str(), value);
  if (accessor_) return accessor_->SetIntValue(feature, value);
  return E_FAIL;
}

std::string CModifyDevmode::OptionOr(const std::string& feature) {
  std::string option;
  // A failed read looks like an empty option, so a comparison with a named option just does not
  // match. Where an unreadable feature must stop a step, ReadOption is used instead.
  return SUCCEEDED(ReadOption(feature, option)) ? option : std::string();
}

// ---------------------------------------------------------------------------
// Composites
// ---------------------------------------------------------------------------
bool CModifyDevmode::UpdateDevmodeFeatures() {
  // `&=` does not short-circuit: a failed step makes the result false, but the steps after it
  // still run.
  bool ok = true;
  if (GetPostScriptFlag()) {
    // Without a core helper the spooling state comes from "MetafileSpool", and without a printer
    // the cached capability is not consulted.
    ok &= UpdateCollateField(nullptr, nullptr);
    ok &= ReapplyPaperSize();
    return ok;
  }
  ok &= SyncTrueTypeOption("TTOption");
  ok &= SyncPaperSource("DefaultSource");
  // This step and UpdateZoomField each read "DMFields" afresh before changing their own bit, so
  // neither undoes the other's change.
  ok &= UpdateIcmMethod();
  ok &= UpdateColorMode();
  ok &= UpdateZoomField();
  ok &= SyncPaperSize();
  return ok;
}

bool CModifyDevmode::UpdateUiFeatures() {
  bool ok = true;
  if (!GetPostScriptFlag()) {
    ok &= SyncTrueTypeOption("TrueTypeFont");
    ok &= SyncPaperSource("InputBin");
    ok &= UpdateOutputColor();
  }
  // The merged size comes first because it can change "PaperSize", which the custom-size copy
  // tests and the last step writes again. It fails without a manager, which makes the whole result
  // false although the other steps run.
  ok &= ApplyMergedPaperSize();
  ok &= UpdateCustomPageSize();
  ok &= ReapplyPaperSize();
  return ok;
}

// ---------------------------------------------------------------------------
// TrueType, paper source, colour
// ---------------------------------------------------------------------------
std::string CModifyDevmode::MapTrueTypeFontToTTOption(const std::string& truetype_font) {
  if (truetype_font == "UseTrueTypeFont") return "Bitmap";
  // The && binds before the ?:, so "Bitmap" needs both PCL and a listed country; otherwise the
  // answer is "SubDev".
  return OptionOr("PDLKind") == "PCL" && UsesBitmapTrueType() ? "Bitmap" : "SubDev";
}

bool CModifyDevmode::SyncTrueTypeOption(const std::string& target) {
  std::string source;
  if (target == "TTOption") {
    source = "TrueTypeFont";
  } else if (target == "TrueTypeFont") {
    source = "TTOption";
    // Written before the reads below, so that `from` is already "Bitmap" and the target becomes
    // "UseTrueTypeFont".
    if (OptionOr("PDLKind") == "PCL" && UsesBitmapTrueType()) WriteOption("TTOption", "Bitmap");
  } else {
    return false;
  }
  std::string current;
  std::string from;
  if (FAILED(ReadOption(target, current)) || FAILED(ReadOption(source, from))) return false;
  std::string wanted;
  if (target == "TTOption") {
    wanted = MapTrueTypeFontToTTOption(from);
  } else if (from != "SubDev") {
    wanted = "UseTrueTypeFont";
  } else {
    // "SubDev" does not tell printer fonts from replaced ones, so an existing "UsePrinterFont" is
    // kept and any other value becomes the replacing option.
    wanted = current == "UsePrinterFont" ? current : "UseTrueTypeFontReplacePrinterFont";
  }
  // An equal value counts as success without a write.
  return wanted == current || SUCCEEDED(WriteOption(target, wanted));
}

bool CModifyDevmode::SyncPaperSource(const std::string& target) {
  std::string method;
  if (FAILED(ReadOption("PaperTraySelectionMethod", method))) return false;
  // Under any other selection method the two sources may differ. That is a success, and it is
  // decided before the target name is checked.
  if (method != "Application") return true;
  std::string source;
  if (target == "DefaultSource") {
    source = "InputBin";
  } else if (target == "InputBin") {
    source = "DefaultSource";
  } else {
    return false;
  }
  std::string current;
  std::string from;
  if (FAILED(ReadOption(target, current)) || FAILED(ReadOption(source, from))) return false;
  if (current == from) return true;
  // "FormSource" is not carried over to "InputBin", which keeps its own choice; the step still
  // succeeds.
  if (target == "InputBin" && from == "FormSource") return true;
  return SUCCEEDED(WriteOption(target, from));
}

bool CModifyDevmode::UpdateIcmMethod() {
  std::string current;
  // The value read is not used; the read ends the step before anything is written when the feature
  // is unavailable.
  if (FAILED(ReadOption("ICMMethod", current))) return false;
  std::string method;
  // PLW with "General" graphics gives "None" whatever "ImageAdjustmentMode" says.
  if (OptionOr("PDLKind") == "PLW" && OptionOr("GraphicsMode") == "General") {
    method = "None";
  } else {
    method = OptionOr("ImageAdjustmentMode") == "ICMAdjustment" ? "System" : "None";
  }
  if (FAILED(WriteOption("ICMMethod", method))) return false;
  int fields = 0;
  if (FAILED(ReadOptionInt("DMFields", fields))) return false;
  // The bit is set for "None" as well, since it marks the field as filled in rather than colour
  // management as on.
  return SUCCEEDED(WriteOptionInt("DMFields", static_cast<int>(static_cast<DWORD>(fields) | DM_ICMMETHOD)));
}

bool CModifyDevmode::UpdateColorMode() {
  std::string output;
  const bool output_read = SUCCEEDED(ReadOption("OutputColor", output));
  // An unreadable output colour counts as gray, but then the limit is not looked at and
  // "OutputColor" is not written.
  if (!output_read) output = "Gray";
  std::string limit;
  if (output_read && SUCCEEDED(ReadOption("LimitColorMode", limit)) && limit == "On" && output != "Gray") {
    output = "Gray";
    if (FAILED(WriteOption("OutputColor", "Gray"))) return false;
  }
  std::string mode;
  if (OptionOr("ApplicationSpecifyDmColor") == "On") {
    mode = output == "Gray" ? "Mono" : "Color";
  } else {
    std::string halftone;
    if (FAILED(ReadOption("HalftonePrint", halftone))) return false;
    // Gray output is "Mono" here only with "HalftonePrint" "Off"; with another halftone value it
    // stays "Color". When the application specifies the colour, halftoning plays no part.
    mode = output == "Gray" && halftone == "Off" ? "Mono" : "Color";
  }
  return SUCCEEDED(WriteOption("ColorMode", mode));
}

// A feature that cannot be read counts as not set by a print ticket.
bool CModifyDevmode::IsNotSetByPrintTicket() { return OptionOr("IsSetByPrintTicket") != "True"; }

bool CModifyDevmode::UpdateOutputColor() {
  std::string app;
  if (FAILED(ReadOption("ApplicationSpecifyDmColor", app))) return UpdateColorMode();
  std::string limit;
  if (SUCCEEDED(ReadOption("LimitColorMode", limit)) && limit == "On") {
    // The application's claim has to be off before UpdateColorMode runs, because that reads it to
    // choose its rule. If this write fails, the colour mode is left alone.
    return SUCCEEDED(WriteOption("ApplicationSpecifyDmColor", "Off")) && UpdateColorMode();
  }
  std::string output;
  ReadOption("OutputColor", output);
  int fields = 0;
  ReadOptionInt("DMFields", fields);
  // Stored before the lines below can replace "OutputColor", so it keeps the colour found on
  // entry.
  WriteOption("OutputColorOnUiSetting", output);
  std::string gray_app;
  ReadOption("AppSpecifiedColorWhenOutputColorGray", gray_app);
  // The devmode's colour counts only if its field bit is set. Gray output needs two more options
  // "On": the application's claim and the one for gray output.
  const bool significant =
      (static_cast<DWORD>(fields) & DM_COLOR) != 0 && (output != "Gray" || (app == "On" && gray_app == "On"));
  // From here either side can lead. With `app` "Off", a print ticket or an insignificant colour
  // makes the output colour decide the mode; otherwise the mode below decides the output colour.
  if (app == "Off" && (!IsNotSetByPrintTicket() || !significant)) return UpdateColorMode();
  if (!significant) return true;
  const std::string mode = OptionOr("ColorMode");
  if (mode == "Mono") return SUCCEEDED(WriteOption("OutputColor", "Gray"));
  // Gray output gets this far only with both application options "On", and "ColorSwitch" must also
  // be "Color" before it turns into "Auto". A colour output other than gray is left as it is.
  if (mode == "Color" && output == "Gray" && OptionOr("ColorSwitch") == "Color") {
    return SUCCEEDED(WriteOption("OutputColor", "Auto"));
  }
  return true;
}

// ---------------------------------------------------------------------------
// Fields
// ---------------------------------------------------------------------------
bool CModifyDevmode::UpdateZoomField() {
  std::string zoom;
  int fields = 0;
  if (FAILED(ReadOption("ApplyZoomToApplication", zoom)) || FAILED(ReadOptionInt("DMFields", fields))) return false;
  DWORD value = static_cast<DWORD>(fields);
  // The bit is cleared as well as set, so switching the zoom off withdraws an earlier mark.
  value = zoom == "On" ? value | DM_SCALE : value & ~static_cast<DWORD>(DM_SCALE);
  return SUCCEEDED(WriteOptionInt("DMFields", static_cast<int>(value)));
}

// Clears DM_COLLATE when collating is wanted but nothing shows that it can be done: spooling is
// not "True" and the printer has no non-zero cached capability. In the other successful cases
// "DMFields" stays untouched.
bool CModifyDevmode::UpdateCollateField(IPrintCoreHelper* core, HANDLE printer) {
  std::string collate;
  if (FAILED(ReadOption("Collate", collate))) return false;
  if (collate == "Off") return true;
  std::string spooling;
  if (core) {
    DEVMODEW* devmode = accessor_ ? accessor_->GetPublicDevmode() : manager_ ? manager_->GetPublicDevmode() : nullptr;
    // The size covers the public part and the private driver data behind it.
    const DWORD size = devmode ? DWORD{devmode->dmSize} + devmode->dmDriverExtra : 0;
    PCSTR option = nullptr;
    const HRESULT hr =
        plat::GuardCoreCall([&] { return core->GetOption(devmode, size, "%MetafileSpooling", &option); });
    if (FAILED(hr) || !option) return false;
    spooling = option;
  } else if (FAILED(ReadOption("MetafileSpool", spooling))) {
    return false;
  }
  if (spooling == "True") return true;
  DWORD collates = 0;
  // A missing handle, a missing cached value and a cached 0 all lead on to clearing the bit.
  if (printer && GetPrinterDataDword(printer, kCollateCapabilityKey, kCapabilityResult, collates) && collates != 0) {
    return true;
  }
  int fields = 0;
  if (FAILED(ReadOptionInt("DMFields", fields))) return false;
  return SUCCEEDED(
      WriteOptionInt("DMFields", static_cast<int>(static_cast<DWORD>(fields) & ~static_cast<DWORD>(DM_COLLATE))));
}

// ---------------------------------------------------------------------------
// Paper size
// ---------------------------------------------------------------------------
bool CModifyDevmode::SyncPaperSize() {
  std::string paper;
  if (FAILED(ReadOption("PaperSize", paper))) return false;
  std::optional<int> kept;
  int fields = 0;
  // "DMFields" is taken before the size is written and put back afterwards with the length and
  // width bits added, so changes the write makes to the other bits do not last. If it cannot be
  // read, the size is still rewritten.
  if (OptionOr("ChangePaperInfoHandling") == "On" && SUCCEEDED(ReadOptionInt("DMFields", fields))) {
    kept = static_cast<int>(static_cast<DWORD>(fields) | DM_PAPERLENGTH | DM_PAPERWIDTH);
  }
  // Writing the size again refreshes the paper mirror fields.
  const bool written = SUCCEEDED(WriteOption("PaperSize", paper));
  if (written && kept) return SUCCEEDED(WriteOptionInt("DMFields", *kept));
  return written;
}

bool CModifyDevmode::ReapplyPaperSize() {
  std::string paper;
  return SUCCEEDED(ReadOption("PaperSize", paper)) && SUCCEEDED(WriteOption("PaperSize", paper));
}

// Finds the option whose form number and dimensions both match the current devmode; the number
// alone is not enough. An option with unreadable attributes is skipped, and the first match wins.
std::optional<std::string> CModifyDevmode::FindPaperSizeOption(int paper_number) {
  if (!manager_) return std::nullopt;
  int length = 0;
  int width = 0;
  if (FAILED(manager_->GetOptionInt("PaperLength", length)) || FAILED(manager_->GetOptionInt("PaperWidth", width))) {
    return std::nullopt;
  }
  std::vector<std::string> options;
  if (FAILED(manager_->GetOptionNames("PaperSize", options, kPaperSizeSelection))) return std::nullopt;
  for (const std::string& option : options) {
    std::vector<std::string> form_id;
    DWORD number = 0;
    if (FAILED(manager_->GetOptionAttributeValues("PaperSize", option.c_str(), "FormID", form_id)) || form_id.empty() ||
        !ParseUnsignedDecimal(form_id.front(), &number) || number != static_cast<DWORD>(paper_number)) {
      continue;
    }
    DWORD type = 0;
    const BYTE* data = nullptr;
    DWORD size = 0;
    if (manager_->GetOptionAttribute("PaperSize", option.c_str(), "PaperDimension", &type, &data, &size, 0) != S_OK ||
        type != kADT_SIZE || !data || size < sizeof(SIZE)) {
      continue;
    }
    SIZE dimension{};
    std::memcpy(&dimension, data, sizeof(dimension));
    // The division truncates, unlike the rounding in GetStandardPaperEdges: 210050 gives 2100
    // here, not 2101. Width pairs with cx and length with cy.
    if (dimension.cx / 100 == width && dimension.cy / 100 == length) return option;
  }
  return std::nullopt;
}

bool CModifyDevmode::ApplyMergedPaperSize() {
  if (!manager_) return false;
  int current = 0;
  if (FAILED(manager_->GetOptionInt("dmPaperSize", current))) return false;
  WORD merged = 0;
  bool had_paper_size = false;
  manager_->GetMergedPaperSize(&merged, &had_paper_size);
  // No merged size, or one already current, leaves nothing to do.
  if (!had_paper_size || current == merged) return true;
  const std::optional<std::string> option = FindPaperSizeOption(merged);
  // If no option fits the merged number, the paper stays as it is and the step succeeds; only a
  // failed write gives false.
  return !option || SUCCEEDED(manager_->SetOptionString("PaperSize", *option));
}

bool CModifyDevmode::UpdateCustomPageSize() {
  int length = 0;
  int width = 0;
  if (OptionOr("PaperSize") == "SpecifySize" && SUCCEEDED(ReadOptionInt("PaperLength", length)) &&
      SUCCEEDED(ReadOptionInt("PaperWidth", width))) {
    // The results of both writes are dropped, so this step cannot make UpdateUiFeatures report a
    // failure.
    WriteOptionInt("CustomPageWidth", width);
    WriteOptionInt("CustomPageLength", length);
  }
  return true;
}

}  // namespace Qvpf
