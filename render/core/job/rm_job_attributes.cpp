/*
 * Condenses the job's settings, device keywords and text values into one JobAttributes record.
 * RmBuildJobAttributes runs from top to bottom through a Reader, which fetches values from the
 * settings or from the plug-in. Flags derived from other fields come after those fields, so moving
 * a block can make a later one use a field that is not yet filled. An unknown code for colour,
 * duplex, pages per sheet, poster, booklet or interposer returns -1 at once and leaves the record
 * half written. The staple and punch helpers resolve codes that depend on orientation and paper
 * size.
 */
#include "render/core/job/rm_job_attributes.h"

#include <cstring>
#include <string>

#include "platform/sysinfo.h"
#include "render/core/rm_bridge.h"
#include "render/core/rm_code_table.h"
#include "render/core/rm_pdev.h"
#include "render/core/rm_settings.h"

namespace {

// Reads of the job's settings, keywords and text values.
class Reader {
 public:
  explicit Reader(RmPDEV* pdev) : pdev_(pdev) {}
  LONG Long(WORD id) const { return static_cast<LONG>(RmGetSettingLong(pdev_, id)); }
  WORD Word(WORD id) const { return RmGetSettingWord(pdev_, id); }
  SHORT Short(WORD id) const { return RmGetSettingShort(pdev_, id); }
  BYTE Byte(WORD id) const { return static_cast<BYTE>(RmGetSettingById(pdev_, nullptr, id, kRmTypeByte)); }
  // A text setting (its wide text) is not empty.
  bool HasText(WORD id) const {
    const WCHAR* text = RmGetSettingText(pdev_, id);
    return text && text[0];
  }
  // An absent plug-in, a failed read and an empty value all give an empty string, so callers can't
  // tell them apart.
  std::string Value(const char* name) const {
    char buffer[256] = {};
    if (!pdev_->plugin || !pdev_->plugin->GetSettingValue(name, sizeof(buffer), buffer)) return {};
    return buffer;
  }
  bool Keyword(const char* keyword) const {
    char buffer[32] = {};
    return pdev_->plugin && pdev_->plugin->GetDeviceKeyword(keyword, sizeof(buffer), buffer) &&
           std::strcmp(buffer, "True") == 0;
  }

 private:
  RmPDEV* pdev_;
};

bool IsAnyOf(const std::string& value, std::initializer_list<const char*> options) {
  for (const char* option : options)
    if (value == option) return true;
  return false;
}

// The staple code of a staple chosen in the menu.
WORD MenuStapleCode(const Reader& read, WORD code) {
  // The codes of the Stapless choices lie 4096 above those of the matching Staple choices: 259
  // becomes 4355 and 515 becomes 4611.
  const bool large = IsAnyOf(read.Value("MixPageSize_RM"), {"A3", "B4", "Tabloid", "8KAI", "8KAI_GCO"});
  const std::string menu = read.Value("StapleInMenu");
  const bool fit = read.Value("pfsst_MixSizeSettingPattern") == "Second" && read.Value("FitToOrientation") == "On";
  const bool portrait = read.Value("Orientation") == "Portrait";
  // With fitting on, orientation plays no part, and the bind position takes over for Staple1 and
  // Stapless1. This branch does not hand back the incoming code: any other menu text ends in its
  // last two lines, so Staple2 gives 771 with a large mixed size and 257 without.
  if (fit) {
    const bool pattern1 = read.Value("BindPosition") == "Pattern1";
    if (menu == "Staple1") return pattern1 ? (large ? 259 : 260) : (large ? 515 : 259);
    if (menu == "Stapless1") return pattern1 ? (large ? 4355 : 4356) : (large ? 4611 : 4355);
    if (large) return menu == "Stapless2" ? 4867 : 771;
    return menu == "Stapless2" ? 4353 : 257;
  }
  if (menu == "Staple1") return portrait ? 259 : 515;
  if (menu == "Staple2") return large ? 771 : (portrait ? 257 : 514);
  if (menu == "Staple4") return large ? 2827 : (portrait ? 2313 : 2570);
  if (menu == "Stapless1") return portrait ? 4355 : 4611;
  if (menu == "Stapless2") return large ? 4867 : (portrait ? 4353 : 4610);
  // A choice not listed above, such as an empty text, keeps the code it came with.
  return code;
}

WORD ExtendedStapleCode(const Reader& read, WORD code) {
  // These two codes are settled by orientation, which 2, 6, 8 and 32 pages per sheet turn round.
  // Code 774 in portrait with 2Up is treated as not portrait and gives 515; with 4Up it stays
  // portrait and gives 259.
  if (code == 774 || code == 4870) {
    bool portrait = read.Value("Orientation") == "Portrait";
    if (IsAnyOf(read.Value("MultipleUp"), {"2Up", "6Up", "8Up", "32Up"})) portrait = !portrait;
    if (code == 774) return portrait ? 259 : 515;
    return portrait ? 4355 : 4611;
  }
  if (code == 1542 || code == 1799 || code == 5638 || code == 5895) return MenuStapleCode(read, code);
  return code;
}

WORD ExtendedPunchCode(const Reader& read, WORD code) {
  // Just 1542 is resolved here. The checks run in order of precedence: a large mixed size gives
  // 771 whatever the orientation, fitting gives 257, and after that orientation picks 257 or 514.
  if (code != 1542) return code;
  const bool large = IsAnyOf(read.Value("MixPageSize_RM"), {"A3", "B4", "Tabloid", "8KAI", "8KAI_GCO"});
  if (large) return 771;
  const bool fit = read.Value("pfsst_MixSizeSettingPattern") == "Second" && read.Value("FitToOrientation") == "On";
  if (fit) return 257;
  return read.Value("Orientation") == "Portrait" ? 257 : 514;
}

// The colour mode of each code of setting 270 but 3; the other codes are
// refused.
constexpr RmCodeRow<LONG, int> kColourModes[] = {{0, 0}, {1, 1}, {2, 2}, {4, 0}, {5, 0},
                                                 {6, 0}, {7, 0}, {8, 0}, {9, 0}};
// The duplex of each code of setting 16.
constexpr RmCodeRow<LONG, int> kDuplexes[] = {{1, 1}, {2, 2}, {3, 2}};
// The tiles per side of each poster size of setting 296.
constexpr RmCodeRow<LONG, WORD> kPosterSides[] = {{514, 2}, {771, 3}, {1028, 4}};

DWORD JobTypeOf(const char* text) {
  // The text must match exactly; an empty or unknown one makes a normal job rather than an error.
  const std::string type = text;
  if (type == "SecurePrint") return kRmJobTypeSecure;
  if (type == "SamplePrint") return kRmJobTypeSample;
  if (type == "SaveToMailBox") return kRmJobTypeMailbox;
  if (type == "Fax") return kRmJobTypeFax;
  if (type == "DelayedPrint") return kRmJobTypeDelayed;
  return kRmJobTypeNormal;
}

}  // namespace

int RmBuildJobAttributes(JobAttributes* a, RmPDEV* pdev, DWORD pdl_version, const DEVMODEW* devmode,
                         const BYTE* /*private_devmode*/) {
  if (!a || !RmIsValidPdev(pdev) || !devmode) return -1;
  // Both ends of the version range are accepted. Nothing is clamped here, so a caller has to bring
  // the value into range first, as RmGetDevicePdlVersion does.
  if (pdl_version < kRmPdlVersionMin || pdl_version > kRmPdlVersionMax) return -1;
  const Reader read(pdev);
  a->pdl_version = pdl_version;
  OSVERSIONINFOW os{};
  os.dwOSVersionInfoSize = sizeof(os);
  if (GetVersionExW(&os)) {
    a->os_major = static_cast<WORD>(os.dwMajorVersion);
    a->os_minor = static_cast<WORD>(os.dwMinorVersion);
  } else {
    a->os_major = a->os_minor = 0;
  }

  a->setting_1289 = read.Long(1289) != 0;
  // Code 3 of the colour mode depends on setting 1289.
  const LONG colour_code = read.Long(270);
  // Code 3 gives 2 when setting 1289 is zero and 0 otherwise. A code missing from the table comes
  // back as -1 and is refused.
  const int colour_mode =
      colour_code == 3 ? (read.Long(1289) == 0 ? 2 : 0) : RmLookupCode(kColourModes, colour_code, -1);
  if (colour_mode < 0) return -1;
  a->color_mode = static_cast<DWORD>(colour_mode);
  a->reserved_colour[0] = a->reserved_colour[1] = a->reserved_colour[2] = 0;
  const int duplex = RmLookupCode(kDuplexes, read.Long(16), -1);
  if (duplex < 0) return -1;
  a->duplex = static_cast<WORD>(duplex);
  a->per_sheet_duplex = 0;
  const LONG pages = read.Long(295);
  if (pages != 1 && pages != 2 && pages != 4 && pages != 8 && pages != 9 && pages != 16 && pages != 32) return -1;
  a->pages_per_sheet = static_cast<WORD>(pages);
  a->setting_1334 = read.Long(1334) != 0;

  const LONG compose = read.Long(321);
  if (compose != 0 && compose != 1 && compose != 2) return -1;
  a->poster = compose == 1;
  a->poster_columns = a->poster_rows = 0;
  a->poster_1285 = 0;
  if (a->poster) {
    // Columns and rows are equal: code 771 gives 3 by 3. Zero marks an unknown size.
    const WORD tiles = RmLookupCode(kPosterSides, read.Long(296), 0);
    if (!tiles) return -1;
    a->poster_columns = a->poster_rows = tiles;
    a->poster_1285 = read.Long(1285) != 0;
  }
  a->booklet = compose == 2;
  a->booklet_divide = 0;
  a->booklet_threshold = 0;
  if (a->booklet) {
    const BYTE divide = read.Byte(446);
    if (divide > 2) return -1;
    a->booklet_divide = divide;
    if (divide == 1) a->booklet_threshold = static_cast<DWORD>(read.Long(4364));
    if (divide == 2) a->booklet_threshold = static_cast<DWORD>(read.Long(323));
  }
  a->reserved_booklet[0] = a->reserved_booklet[1] = 0;
  a->cover_tray_flag = 0;
  a->booklet_finishing = 0;
  // Needs a booklet with division 1 and the BKTP keyword; the combined-finishing keyword then
  // decides whether setting 465 or 1328 is asked. RmWriteJobControl counts booklet sheets when
  // this flag is set.
  if (a->booklet && a->booklet_divide == 1 && read.Keyword("*CapSupport_VJCL_BKTP:")) {
    a->booklet_finishing =
        read.Keyword("*CapSupport_COMBO_BKLT_FINISHING:") ? read.Byte(465) == 2 : read.Long(1328) != 0;
  }
  a->stamp_kind[0] = a->stamp_kind[1] = 0;
  a->stamp_values[0] = a->stamp_values[1] = 0;
  // A stamp needs text 297 plus at least one of 299 and 1857. Setting 1288 then picks which one of
  // the two kind flags is set.
  if (read.HasText(297) && (read.HasText(299) || read.HasText(1857))) {
    if (read.Long(1288) != 0)
      a->stamp_kind[0] = 1;
    else
      a->stamp_kind[1] = 1;
    a->stamp_values[0] = static_cast<DWORD>(read.Long(1286));
    a->stamp_values[1] = static_cast<DWORD>(read.Long(1287));
  }
  const bool single = a->pages_per_sheet <= 1 && !a->booklet;
  a->output_size_267 = single && read.Long(262) == 267;
  a->single_page_layout = single ? 1 : 0;
  a->reserved_layout = 0;
  a->sheet_flag_1293 = read.Long(1293) == 1;
  a->sheet_flag_1294 = read.Long(1294) == 1;
  a->form_registration = read.Long(336) == 1;
  a->form_overlay = read.Long(339) == 1 && read.HasText(340);

  const bool interposer_by_pdl = read.Keyword("*CapSupport_INTERPOSER_BY_PDL:");
  if (interposer_by_pdl && read.Long(404) == 1) {
    a->interposer_mode = read.Long(1340) == 0 ? 1 : 2;
    a->cover_tray = read.Word(407);
  } else {
    const LONG mode = read.Long(332);
    if (mode < 0 || mode > 2) return -1;
    a->interposer_mode = static_cast<DWORD>(mode);
    a->cover_tray = read.Word(333);
  }
  a->header_footer_override = 0;
  // Switches 1296 to 1301 pair with values 351 to 356: for i = 2, switch 1298 guards value 353. A
  // slot that is off holds -1.
  for (WORD i = 0; i < 6; ++i) {
    const bool on = read.Byte(static_cast<WORD>(1296 + i)) == 1;
    if (on) a->header_footer_override = 1;
    a->header_footer_values[i] = on ? read.Short(static_cast<WORD>(351 + i)) : static_cast<SHORT>(-1);
  }
  a->booklet_header_footer_switch = a->booklet && a->header_footer_override && a->pages_per_sheet == 1 &&
                                    read.Keyword("*CapSupport_SWITCH_BOOKLET_HEADERFOOTER:");
  a->constant_one = 1;
  const WORD staple = read.Word(326);
  const WORD punch = read.Word(344);
  a->staple_edge = staple;
  a->punch_edge = punch;
  a->setting_383 = read.Long(383) == 1;
  a->setting_387 = read.Long(387) == 1;
  a->copies = static_cast<WORD>(read.Short(12));
  a->collate = read.Long(18) == 1;
  // Three collated copies with setting 8206 at zero set this flag; a single copy does not, since
  // it leaves nothing to collate.
  a->driver_collation = a->copies != 1 && a->collate && read.Long(8206) == 0;
  a->reverse_order = read.Long(1312) != 0;
  // Interaction data sent with the document makes the job one for the
  // hidden-watermark library whatever setting 1339 reads.
  const bool hvb_requested = read.Long(1339) != 0 || pdev->hvb.interaction_size != 0;
  a->hidden_watermark = hvb_requested && pdev->plugin && pdev->plugin->HasHiddenWatermarkInfo();
  // Built from three flags set just above, which must be final by now.
  a->keep_pages = a->driver_collation || a->reverse_order || a->hidden_watermark;
  a->deferred_job_start = a->booklet_finishing || a->hidden_watermark;
  a->setting_5149 = read.Byte(5149) == 1 && !a->form_registration;
  a->job_info_enabled = 1;
  a->toner_save = read.Long(1320) == 1;
  char owner_text[256] = {};
  if (pdev->plugin) pdev->plugin->GetJobOwnerText(owner_text);
  // The last byte is forced to zero so that JobTypeOf gets a terminated text even if the plug-in
  // filled all 256 bytes.
  owner_text[255] = 0;
  a->job_type = JobTypeOf(owner_text);
  a->slip_sheet = read.Long(1313) != 0 ? (read.Byte(441) != 0 ? 2 : 1) : 0;
  a->interposer_override_a = a->interposer_override_b = 0;
  a->interposer_value_a = a->interposer_value_b = 0;
  std::memset(a->interposer_trays, 0, sizeof(a->interposer_trays));
  if (interposer_by_pdl) {
    if (read.Long(405) == 1) {
      a->interposer_override_a = 1;
      a->interposer_value_a = read.Word(408);
    }
    if (read.Long(406) == 1) {
      a->interposer_override_b = 1;
      a->interposer_value_b = read.Word(409);
      // The 20 trays come from settings 1834 to 1853 and stay zero without this override.
      for (WORD i = 0; i < 20; ++i) a->interposer_trays[i] = read.Word(static_cast<WORD>(1834 + i));
    }
  }
  a->new_section_command = read.Keyword("*CapSupport_PCL_NEWSECTION_COMMAND:");
  const std::string emphasis = read.Value("UniversalEmphasisPrint");
  a->emphasis = emphasis == "ShadeRedTextLight"  ? 1
                : emphasis == "ShadeRedTextDark" ? 2
                : emphasis == "UnderlineRedText" ? 3
                                                 : 0;
  a->setting_29253 = read.Long(29253) != 0;
  a->dual_color_on = read.Value("DualColorPrint") == "On";
  a->dual_color = 0;
  a->dual_color_saturation = 0;
  if (a->dual_color_on) {
    const std::string colour = read.Value("OutputColor");
    const char* names[] = {"DualColorRed",  "DualColorBlue",    "DualColorGreen",
                           "DualColorCyan", "DualColorMagenta", "DualColorYellow"};
    // The stored number is the table position plus one, so DualColorGreen gives 3, and reordering
    // the names would change the numbers. An unlisted colour leaves 0 although dual_color_on is
    // set.
    for (DWORD i = 0; i < 6; ++i)
      if (colour == names[i]) a->dual_color = i + 1;
    a->dual_color_saturation = read.Value("DualColorMode") == "Saturation";
  }
  const std::string transparency = read.Value("TransparentProcessMethod");
  a->transparency_method = transparency == "Type1" ? 1 : transparency == "Type2" ? 3 : transparency == "Type3" ? 2 : 0;
  // The exact text "Off" is what clears this flag, so an empty value sets it; the punch flag works
  // the same way with "None".
  a->staple_in_menu = read.Value("StapleInMenu") != "Off";
  a->punch_in_menu = read.Value("PunchHoleInMenu") != "None";
  a->job_info_extension = read.Value("pfsst_PJLJobInfoCommentExtention") == "On";
  a->bi_fold = 0;
  a->staple_code = 0;
  a->punch_holes = 0;
  a->punch_code = 0;
  a->mixed_size_fit = 0;
  // The extension resolves the raw codes into staple_code and punch_code, while staple_edge and
  // punch_edge keep them unresolved. Without it the fields zeroed above stay zero.
  if (a->job_info_extension) {
    a->bi_fold = read.Value("FoldingType") == "BiFoldAndStapleMultiple";
    a->staple_code = ExtendedStapleCode(read, staple);
    a->punch_holes = read.Byte(445);
    a->punch_code = ExtendedPunchCode(read, punch);
    // Gives 1 when setting 1330 is zero, 3 when the Second pattern and orientation fitting are
    // both on, and 2 otherwise; 0 is left for jobs without the extension.
    if (read.Long(1330) == 0)
      a->mixed_size_fit = 1;
    else
      a->mixed_size_fit =
          read.Value("pfsst_MixSizeSettingPattern") == "Second" && read.Value("FitToOrientation") == "On" ? 3 : 2;
  }
  return 0;
}
