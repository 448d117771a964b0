// Image-quality switch commands: render mode, gray guarantee, gradation
// correction, smoothing, enhancement, trapping, sharpness, print as gray,
// transparency, eco and barcode modes.
#include <string>

#include "jobheader/pjl_commands.h"

namespace Qvpf {

namespace {

// The stored keyword goes straight through to the printer here; ActiveOnOff is for the switches
// whose "On" also depends on the constraints.
constexpr KeywordValue kOnOff[] = {{"On", "ON"}, {"Off", "OFF"}};

// The switch's job attribute for PCL and PLW jobs other than fax and form
// jobs.
void WriteSwitch(const CPJLCommand& command, std::string& out, const char* feature, const char* code) {
  if (command.pdl_kind() == kPdlPostScript || command.IsFaxOrForm()) return;
  command.WriteMappedJobAttr(out, feature, code, kOnOff);
}

// "On" only while no constraint dims out or hides the feature.
const char* ActiveOnOff(IDeviceModelMgr* manager, const char* feature, const std::string& keyword) {
  // "Off" is answered without asking the manager. "On" becomes "OFF" when the manager is null or
  // the feature is not enabled, and an unlisted keyword gives null, on which the callers write
  // nothing.
  if (keyword == "Off") return "OFF";
  if (keyword == "On") return manager && manager->IsFeatureEnabled(feature) ? "ON" : "OFF";
  return nullptr;
}

}  // namespace

void CPJLCommand_RENDERMODE::Make(std::string& out) {
  if (GetJobType() == kJobFax) return;
  std::string color;
  const char* mode = nullptr;
  // A colour setting that cannot be read counts as gray, so the line is still written. A readable
  // keyword outside kColors leaves mode null and writes nothing.
  if (!ReadOption("OutputColor", color) || color == "Gray") {
    mode = "GRAYSCALE";
  } else {
    static constexpr const char* kColors[] = {"Auto",          "DualColorRed",     "DualColorGreen", "DualColorBlue",
                                              "DualColorCyan", "DualColorMagenta", "DualColorYellow"};
    for (const char* known : kColors) {
      if (color == known) mode = "COLOR";
    }
  }
  if (mode) WriteSet(out, "RENDERMODE", mode, false);
}

void CPJLCommand_GRGU::Make(std::string& out) {
  if (pdl_kind_ == kPdlPostScript || IsFaxOrForm()) return;
  std::string value;
  if (!ReadOption("GrayGuaranteed", value)) return;
  std::string imager;
  // The guarantee needs a known imager type: an unreadable one ends the command here, whereas GREN
  // goes on without it.
  if (!ReadOption("pfsst_ImagerType", imager) ||
      !(imager == "Kestor" || imager == "KestorV2" || imager == "ZERO" || imager == "WJTLED")) {
    return;
  }
  // On this imager the user's choice is overridden for "HighQuality" whatever the guarantee print
  // says, and for "Standard" while guarantee print is off. For example "TextOnly" with
  // "HighQuality" is sent as OFF.
  if (imager == "WJTLED" && ((IsOption("ImageQuality", "Standard") && IsOption("GuaranteePrint", "Off")) ||
                             IsOption("ImageQuality", "HighQuality"))) {
    value = "Off";
  }
  // Gray output has the last word, so this stands after the imager's rule and before the keyword
  // is mapped to its code.
  if (IsOption("OutputColor", "Gray")) value = "Off";
  static constexpr KeywordValue kGuarantee[] = {
      {"Off", "OFF"}, {"TextOnly", "TEXT"}, {"GraphicOnly", "GRAPHICS"}, {"TextGraphic", "TEXTGRAPHICS"}};
  if (const char* code = FindKeywordValue(kGuarantee, value)) WriteJobAttr(out, "GRGU", code);
}

void CPJLCommand_GREN::Make(std::string& out) {
  if (pdl_kind_ == kPdlPostScript || GetJobType() == kJobForm) return;
  std::string imager;
  // Only an imager type that was read and is not listed stops the command; an unreadable one lets
  // it continue.
  if (ReadOption("pfsst_ImagerType", imager) && imager != "Kestor" && imager != "KestorV2") return;
  // Guarantee print and "HighResolution" force the correction off before the user's setting is
  // read, so OFF is written even if that setting is missing.
  if (IsOption("GuaranteePrint", "On") || IsOption("ImageQuality", "HighResolution")) {
    WriteJobAttr(out, "GREN", "OFF");
    return;
  }
  std::string correction;
  if (ReadOption("GradationCorrection", correction)) WriteJobAttr(out, "GREN", correction == "On" ? "ON" : "OFF");
}

void CPJLCommand_TGRT::Make(std::string& out) { WriteSwitch(*this, out, "TextSmoothing", "TGRT"); }
void CPJLCommand_GGRT::Make(std::string& out) { WriteSwitch(*this, out, "LineSmoothing", "GGRT"); }
void CPJLCommand_TRAP::Make(std::string& out) { WriteSwitch(*this, out, "Trapping", "TRAP"); }
void CPJLCommand_DSHP::Make(std::string& out) { WriteSwitch(*this, out, "MTFCorrection", "DSHP"); }

void CPJLCommand_IREC::Make(std::string& out) {
  if (pdl_kind_ == kPdlPostScript || IsFaxOrForm()) return;
  std::string value;
  if (!ReadOption("BitmapSmoothing", value)) return;
  // A readable value other than "On" gives OFF here, while RET and PBLK write nothing for an
  // unlisted keyword because ActiveOnOff returns null.
  WriteJobAttr(out, "IREC", value == "On" && manager_->IsFeatureEnabled("BitmapSmoothing") ? "ON" : "OFF");
}

void CPJLCommand_RET::Make(std::string& out) {
  if (pdl_kind_ == kPdlPostScript || IsFaxOrForm()) return;
  std::string value;
  if (!ReadOption("ImageEnhancement", value)) return;
  if (const char* code = ActiveOnOff(manager_, "ImageEnhancement", value)) WriteSet(out, "RET", code, false);
}

void CPJLCommand_PBLK::Make(std::string& out) {
  if (pdl_kind_ == kPdlPostScript || IsFaxOrForm()) return;
  std::string value;
  if (!ReadOption("PrintAsGray", value)) return;
  if (const char* code = ActiveOnOff(manager_, "PrintAsGray", value)) WriteJobAttr(out, "PBLK", code);
}

void CPJLCommand_FSCM::Make(std::string& out) {
  // Fax jobs pass this test, unlike the one in IsFaxOrForm; only form jobs and PostScript are left
  // out.
  if (pdl_kind_ == kPdlPostScript || GetJobType() == kJobForm) return;
  static constexpr KeywordValue kTransparency[] = {{"Standard", "NORMAL"}, {"ROP", "ROP"}, {"Automatic", "BOTH"}};
  WriteMappedJobAttr(out, "TransparentProcessing", "FSCM", kTransparency);
}

void CPJLCommand_EMOD::Make(std::string& out) {
  if (pdl_kind_ != kPdlPlw || GetJobType() == kJobForm) return;
  WriteMappedJobAttr(out, "LumefoldPrint", "EMOD", kOnOff);
}

void CPJLCommand_AOTB::Make(std::string& out) {
  // PLW jobs need no device flag; a job in another language gets the attribute only while
  // pfsst_BarcodeMode is "On".
  if (pdl_kind_ != kPdlPlw && !IsOption("pfsst_BarcodeMode", "On")) return;
  if (IsFaxOrForm()) return;
  WriteMappedJobAttr(out, "BarcodeMode", "AOTB", kOnOff);
}

}  // namespace Qvpf
