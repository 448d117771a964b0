/*
 * Corrects the colours of a job's text, graphics and images. The settings become a word of flags,
 * the flags decide which tables are built, and the conversions then go by the table pointers that
 * were set, so a table that could not be built drops out of the work. Text and graphics bitmaps
 * are converted one by one; pending images can be handled as a group, which the engine has to see
 * whole before it converts the first. The image flags carry the choice made for an image, and the
 * open group, from RmSelectBltColorMode to the image conversions, so the selection has to come
 * first. Conversions work in place on three-byte pixels and pack grey results to one byte a pixel
 * where the output is grey.
 */
#include "render/core/colour/rm_colour_match.h"

#include <cstring>
#include <string>

#include "platform/library.h"
#include "platform/memory.h"
#include "platform/user.h"
#include "render/core/colour/rm_icc_profile.h"
#include "render/core/graphics/rm_draw_state.h"
#include "render/core/graphics/rm_image_colour.h"
#include "render/core/rm_base.h"
#include "render/core/rm_output.h"
#include "render/core/rm_settings.h"

namespace {

// Colour settings by function ID.
constexpr WORD kColourMode = 270;
// A bit for each class: 1 text, 2 graphics, 4 images.
constexpr WORD kTargets = 273;
// At 1 each class has its own three values, entries 1 to 3 of the tables below; otherwise entry 0
// serves them all.
constexpr WORD kSeparate = 1314;
constexpr WORD kBrightness[4] = {274, 275, 276, 277};  // common, text, graphics, images
constexpr WORD kSaturation[4] = {278, 279, 280, 281};
constexpr WORD kContrast[4] = {282, 283, 284, 285};
constexpr WORD kGreyTextInColour = 1326;
constexpr WORD kGreyGraphicsInColour = 1327;
constexpr WORD kCorrection = 286;
constexpr WORD kTemperatureIndex = 287;
constexpr WORD kGammaIndex = 288;
constexpr WORD kProfileTextGraphics = 1303;
constexpr WORD kProfileTextGraphicsName = 1832;
constexpr WORD kProfileImages = 1304;
constexpr WORD kProfileImagesShared = 1305;
constexpr WORD kProfileImagesName = 1833;
constexpr WORD kEngineMode = 291;
// This setting and the next are bytes with bit 1 for text and bit 2 for graphics.
constexpr WORD kGreyDetection = 455;
constexpr WORD kBlackOutput = 454;

// Both tables are indexed by a setting's value, so their lengths go with the range test in
// RmColorMatchReadSettings.
constexpr DWORD kTemperatures[6] = {5000, 6500, 9300, 0, 10, 14};
constexpr DWORD kGammaCodes[10] = {10, 14, 18, 22, 26, 0, 0, 0, 0, 0};

constexpr UINT kStringProfileCaption = 4089;
constexpr UINT kStringProfileText = 4090;
constexpr char16_t kBuiltInProfileText[] =
    u"ICC Profile cannot be used. \nDocuments will be printed without color correction.";

// Keeps width * height within a DWORD: 65535 x 65535 is 4294836225, while 65536 x 65536 would wrap
// to 0.
constexpr DWORD kMaxSide = 65535;

// A 2-byte (signed) or 1-byte setting; false when it cannot be read.
bool ReadSetting(RmPDEV* pdev, WORD id, int* value, bool byte = false) {
  BYTE slot[8] = {};
  WORD type = byte ? kRmTypeByte : kRmTypeShort;
  DWORD size = byte ? 1 : 2;
  if (RmDdmGetValue(id, pdev, &type, &size, slot) != kRmSettingOk) return false;
  if (byte) {
    *value = slot[0];
  } else {
    // Read as a signed value, so negative adjustments keep their sign when they are widened to
    // int.
    SHORT v = 0;
    std::memcpy(&v, slot, sizeof(v));
    *value = v;
  }
  return true;
}
int SettingOr(RmPDEV* pdev, WORD id, int fallback, bool byte = false) {
  int value = fallback;
  return ReadSetting(pdev, id, &value, byte) ? value : fallback;
}

bool HasText(RmPDEV* pdev, WORD id) {
  const WCHAR* text = RmGetSettingText(pdev, id);
  return text && text[0];
}

// The profile file name of a setting in the ANSI code page (at most 258 bytes).
bool ProfileName(RmPDEV* pdev, WORD id, char* out, int size) {
  const WCHAR* text = RmGetSettingText(pdev, id);
  if (!text || !text[0]) return false;
  std::memset(out, 0, static_cast<SIZE_T>(size));
  // One byte is held back from the cleared buffer, so the name stays terminated even when it fills
  // the room given. A conversion that yields nothing counts as no name.
  return RmWideToAnsiBuffer(0, text, out, size - 1) > 0;
}

// True as soon as one of the settings cannot be read. The engine mode is the one asked for as a
// byte.
bool Stopped(RmPDEV* pdev, const WORD* ids, int count) {
  for (int i = 0; i < count; ++i) {
    int v = 0;
    if (!ReadSetting(pdev, ids[i], &v, ids[i] == kEngineMode)) return true;
  }
  return false;
}

// Asked anew for each bitmap or image, because it depends on the current sheet's colour mode and
// not on the job alone.
bool DualColourApplies(const RmColorMatch* context, const RmPDEV* pdev) {
  return context->dual && pdev->page.sheet_color_mode != 1;
}

// The averaging grey of text and graphics: a grey pixel keeps its value.
BYTE AveragingGrey(const BYTE* p) {
  // The weights 85, 86 and 85 add up to 256, so white stays 255; pure red (0, 0, 255) gives 21675
  // / 256 = 84.
  if (p[0] == p[1] && p[1] == p[2]) return p[0];
  return static_cast<BYTE>(((p[2] + p[0]) * 85 + p[1] * 86) / 256);
}
// The weighted grey of images.
BYTE WeightedGrey(const BYTE* p) { return static_cast<BYTE>((p[2] * 77 + p[1] * 151 + p[0] * 28) / 256); }

// The order matters: the parameters go before the engine they belong to, and the library goes last
// because the entry points lie in it. The pointers are tested since LoadEngine also calls this
// half way through. Clearing everything makes a second call do nothing.
void FreeEngine(RmColorMatch* context) {
  if (context->engine && context->vsk_delete) context->vsk_delete(context->engine);
  if (context->engine && context->vsk_free) context->vsk_free(context->engine);
  context->engine = 0;
  if (context->engine_module) FreeLibrary(context->engine_module);
  context->engine_module = nullptr;
  context->vsk_load = nullptr;
  context->vsk_free = nullptr;
  context->vsk_begin = nullptr;
  context->vsk_param = nullptr;
  context->vsk_end = nullptr;
  context->vsk_delete = nullptr;
  context->vsk_convert = nullptr;
}

// The engine through its interface library; any failure leaves it out.
void LoadEngine(RmColorMatch* context, RmPDEV* pdev) {
  // An engine already loaded is kept, so binding again does not load it twice.
  if (context->engine) return;
  WCHAR* interface_path = RmGetModuleDllPath(pdev, pdev->printer, 4);
  if (!interface_path) return;
  context->engine_module = LoadLibraryW(interface_path);
  RmFree(interface_path);
  if (!context->engine_module) return;
  FARPROC entries[7];
  for (int i = 0; i < 7; ++i) {
    entries[i] = GetProcAddress(context->engine_module, kRmVskEntryNames[i]);
    if (!entries[i]) {
      // No handle exists yet at this point, so this just unloads the library.
      FreeEngine(context);
      return;
    }
  }
  // The indexes follow kRmVskEntryNames. The casts hide a wrong order from the compiler: a pointer
  // would be called with another function's arguments.
  context->vsk_load = reinterpret_cast<RmVskLoad>(entries[0]);
  context->vsk_free = reinterpret_cast<RmVskFree>(entries[1]);
  context->vsk_begin = reinterpret_cast<RmVskCreateParamBegin>(entries[2]);
  context->vsk_param = reinterpret_cast<RmVskCreateParam>(entries[3]);
  context->vsk_end = reinterpret_cast<RmVskCreateParamEnd>(entries[4]);
  context->vsk_delete = reinterpret_cast<RmVskDeleteParam>(entries[5]);
  context->vsk_convert = reinterpret_cast<RmVskColorConvert>(entries[6]);
  // Two modules are involved: the interface library (4) exports the entry points, and the engine
  // proper (1) is named to it by path.
  WCHAR* engine_path = RmGetModuleDllPath(pdev, pdev->printer, 1);
  if (engine_path) context->engine = context->vsk_load(engine_path);
  RmFree(engine_path);
  // Without a handle the library is of no use. Unloading it here lets later code test `engine`
  // alone.
  if (!context->engine) FreeEngine(context);
}

// Runs `step` over the rows of every pending image (locked for the step);
// the first non-zero answer ends the walk.
template <class Step>
int ForEachPending(RmPendingImageList* list, Step step) {
  for (RmPendingImage* node = list->first; node; node = node->next) {
    // A node that already has an address is used as it is and keeps it; one locked here is given
    // back unlocked.
    const bool locked_here = !node->address && node->data;
    if (locked_here) node->address = static_cast<BYTE*>(GlobalLock(node->data));
    // Either the node has neither an address nor a handle, or the lock failed.
    if (!node->address) return kRmCmBadArguments;
    const int answer = step(node->address, node->description.width, node->description.height);
    // Unlocked before the answer is looked at, so a step that fails leaves no block locked.
    if (locked_here) {
      GlobalUnlock(node->data);
      node->address = nullptr;
    }
    if (answer != 0) return answer;
  }
  return 0;
}

// A device without the flush service counts as flushed.
int Flush(RmPDEV* pdev, int kind) {
  return pdev->draw.services.flush_pending_images ? pdev->draw.services.flush_pending_images(pdev, kind) : 0;
}

}  // namespace

void RmColorMatchReadSettings(RmColorMatch* context, RmPDEV* pdev) {
  if (!context || !pdev) return;
  // Stays 0 until the last line, so a required setting that cannot be read leaves the job without
  // corrections: RmColorMatchBind then builds nothing and answers 0.
  context->config = 0;
  const WORD required[] = {kColourMode,           kSeparate,  kTargets, kCorrection, kGreyTextInColour,
                           kGreyGraphicsInColour, kEngineMode};
  // The count has to follow the array above.
  if (Stopped(pdev, required, 7)) return;
  WORD config = 0;
  const int mode = SettingOr(pdev, kColourMode, 0);
  context->color_mode = static_cast<WORD>(mode);
  const int targets = SettingOr(pdev, kTargets, 0);
  const bool grey_text = SettingOr(pdev, kGreyTextInColour, 0) == 1;
  const bool grey_graphics = SettingOr(pdev, kGreyGraphicsInColour, 0) == 1;
  if (SettingOr(pdev, kSeparate, 0) == 1) {
    const WORD matrix_flags[3] = {kRmCmTextMatrix, kRmCmGraphicsMatrix, kRmCmImageMatrix};
    const WORD grey_flags[2] = {kRmCmTextGrey, kRmCmGraphicsGrey};
    for (int c = 0; c < 3; ++c) {
      // Targets of 5, for example, take the values of text and images and pass over graphics.
      if (!(targets & (1 << c))) continue;
      context->brightness[c] = static_cast<SHORT>(SettingOr(pdev, kBrightness[c + 1], 0));
      context->saturation[c] = static_cast<SHORT>(SettingOr(pdev, kSaturation[c + 1], 0));
      context->contrast[c] = static_cast<SHORT>(SettingOr(pdev, kContrast[c + 1], 0));
      // With all three values at 0 the class gets no flag, and so no matrix and no grey
      // adjustment.
      if (!context->brightness[c] && !context->saturation[c] && !context->contrast[c]) continue;
      config |= matrix_flags[c];
      // Grey adjustment exists for text and graphics in colour jobs; images (c = 2) have none.
      if (c < 2 && mode != 1 && (c == 0 ? grey_text : grey_graphics)) config |= grey_flags[c];
    }
  } else if (targets & 7) {
    // One target bit is enough here: the common values go to all three classes.
    const SHORT b = static_cast<SHORT>(SettingOr(pdev, kBrightness[0], 0));
    const SHORT s = static_cast<SHORT>(SettingOr(pdev, kSaturation[0], 0));
    const SHORT c = static_cast<SHORT>(SettingOr(pdev, kContrast[0], 0));
    for (int k = 0; k < 3; ++k) {
      context->brightness[k] = b;
      context->saturation[k] = s;
      context->contrast[k] = c;
    }
    if (b || s || c) {
      config |= kRmCmCommonMatrix;
      // Either switch asks for the common grey adjustment, which then serves text and graphics
      // alike.
      if (mode != 1 && (grey_text || grey_graphics)) config |= kRmCmCommonGrey;
    }
  }
  const int correction = SettingOr(pdev, kCorrection, 0);
  // Temperature and profiles exclude each other. RmColorMatchBind counts on it, as the temperature
  // table and the text-and-graphics profile use the same storage.
  if (correction == 1) {
    // The fallback is -1 because 0 is a valid index; an unreadable setting then fails the range
    // test.
    const int temperature = SettingOr(pdev, kTemperatureIndex, -1);
    const int gamma = SettingOr(pdev, kGammaIndex, -1);
    if (temperature >= 0 && temperature < 6 && gamma >= 0 && gamma < 10) {
      context->temperature = kTemperatures[temperature];
      context->gamma_code = kGammaCodes[gamma];
      config |= kRmCmTemperature;
    }
  } else if (correction == 2) {
    const bool name1 = HasText(pdev, kProfileTextGraphicsName);
    if (SettingOr(pdev, kProfileTextGraphics, 0) == 1 && name1) config |= kRmCmProfileTextGraphics;
    if (SettingOr(pdev, kProfileImages, 0) == 1) {
      // Shared profiles need the text-and-graphics name, separate ones the image name. An
      // unreadable setting gives -1, which fits neither case and leaves the image profile off.
      const int shared = SettingOr(pdev, kProfileImagesShared, -1);
      context->image_profile_shared = static_cast<WORD>(shared == 1 ? 1 : 0);
      if ((shared == 1 && name1) || (shared == 0 && HasText(pdev, kProfileImagesName))) config |= kRmCmProfileImages;
    }
  }
  context->engine_mode = static_cast<BYTE>(SettingOr(pdev, kEngineMode, 0, true));
  if (context->engine_mode) config |= kRmCmEngine;
  if (pdev->job_attributes.dual_color != 0 && pdev->page.sheet_color_mode != 1) {
    // Dual colour takes the engine's place. With the flag off the engine is not loaded, and
    // although engine_mode keeps its value, the later tests for a handle fail.
    config &= static_cast<WORD>(~kRmCmEngine);
    config |= kRmCmDualColour;
  }
  context->config = config;
}

int RmColorMatchBind(RmColorMatch* context, RmPDEV* pdev) {
  if (!context || !pdev) return kRmCmBadArguments;
  const WORD config = context->config;
  const WORD matrix_flags[3] = {kRmCmTextMatrix, kRmCmGraphicsMatrix, kRmCmImageMatrix};
  for (int c = 0; c < 3; ++c) {
    if (!(config & matrix_flags[c])) continue;
    // A failed build is not reported: the pointer stays unset and the class prints without its
    // matrix.
    if (RmBuildAdjustMatrix(&context->matrix_area[c], context->brightness[c], context->saturation[c],
                            context->contrast[c]) == 0)
      context->matrix[c] = &context->matrix_area[c];
  }
  const WORD grey_flags[2] = {kRmCmTextGrey, kRmCmGraphicsGrey};
  for (int c = 0; c < 2; ++c) {
    if (!(config & grey_flags[c])) continue;
    // A grey has no saturation, so just brightness and contrast go in.
    if (RmBuildGreyAdjust(&context->grey_area[c], context->brightness[c], context->contrast[c]) == 0)
      context->grey[c] = &context->grey_area[c];
  }
  // The settings reader sets either the common flags or those of the single classes, so area 0 is
  // free here and the three pointers can share it.
  if ((config & kRmCmCommonMatrix) && RmBuildAdjustMatrix(&context->matrix_area[0], context->brightness[0],
                                                          context->saturation[0], context->contrast[0]) == 0)
    context->matrix[0] = context->matrix[1] = context->matrix[2] = &context->matrix_area[0];
  if ((config & kRmCmCommonGrey) &&
      RmBuildGreyAdjust(&context->grey_area[0], context->brightness[0], context->contrast[0]) == 0)
    context->grey[0] = context->grey[1] = &context->grey_area[0];
  if ((config & kRmCmTemperature) &&
      RmBuildTemperatureLut(&context->table_area[0], context->temperature, context->gamma_code) == 0)
    context->temperature_table = &context->table_area[0];
  int answer = 0;
  bool profile1_failed = false;
  if (config & kRmCmProfileTextGraphics) {
    if (ProfileName(pdev, kProfileTextGraphicsName, context->profile_name[0], 259) &&
        RmLoadIccProfile(&context->table_area[0], context->profile_name[0]) == kRmIccOk) {
      context->profile1 = &context->table_area[0];
    } else {
      answer = kRmCmProfile1Failed;
      profile1_failed = true;
    }
  }
  // After a failed first profile the second is not tried, so the answer still names the first one
  // when the user is asked.
  if ((config & kRmCmProfileImages) && !profile1_failed) {
    if (context->image_profile_shared == 1 && context->profile1) {
      // Both pointers then lead to one table, which must not be freed twice.
      context->profile2 = context->profile1;
    } else if (context->image_profile_shared == 1) {
      // The text-and-graphics profile serves the images alone.
      if (ProfileName(pdev, kProfileTextGraphicsName, context->profile_name[1], 259) &&
          RmLoadIccProfile(&context->table_area[1], context->profile_name[1]) == kRmIccOk)
        context->profile2 = &context->table_area[1];
      else
        answer = kRmCmProfile2Failed;
    } else if (ProfileName(pdev, kProfileImagesName, context->profile_name[1], 259) &&
               RmLoadIccProfile(&context->table_area[1], context->profile_name[1]) == kRmIccOk) {
      context->profile2 = &context->table_area[1];
    } else {
      answer = kRmCmProfile2Failed;
    }
  }
  // A missing engine does not change the answer; the job prints without it.
  if (config & kRmCmEngine) LoadEngine(context, pdev);
  if (config & kRmCmDualColour) {
    // Lack of memory is reported just when no profile failure is waiting to be reported.
    if (RmBuildDualColorLut(&context->dual_area, pdev) == 0)
      context->dual = &context->dual_area;
    else if (answer == 0)
      answer = kRmCmNoDualMemory;
  }
  return answer;
}

// Asks the user whether to print without the profile. OK turns the failure into 0, and the caller
// keeps its context; any other outcome hands the failure back.
int RmProfileErrorPrompt(HMODULE resource_module, const char* profile_name, int failure) {
  WCHAR caption[257] = {};
  WCHAR format[1025] = {};
  const bool have_caption = resource_module && LoadStringW(resource_module, kStringProfileCaption, caption, 257) > 0;
  const bool have_format = resource_module && LoadStringW(resource_module, kStringProfileText, format, 1025) > 0;
  std::u16string text;
  if (have_caption && have_format) {
    // The file name after its last backslash is the one insert.
    WCHAR* wide = RmAnsiToWideNew(profile_name ? profile_name : "", nullptr);
    // A name that cannot be converted becomes an empty insert, and the message still appears. A
    // name without a backslash is shown whole.
    const WCHAR* file = wide ? wide : u"";
    for (const WCHAR* p = file; p && *p; ++p)
      if (*p == u'\\') file = p + 1;
    // With the argument-array flag FormatMessageW takes this pointer as an array of DWORD_PTR
    // values, not as a real va_list, hence the cast.
    DWORD_PTR arguments[1] = {reinterpret_cast<DWORD_PTR>(file)};
    WCHAR message[2048] = {};
    if (FormatMessageW(FORMAT_MESSAGE_FROM_STRING | FORMAT_MESSAGE_ARGUMENT_ARRAY, format, 0, 0, message, 2048,
                       reinterpret_cast<va_list*>(arguments)) > 0)
      text = message;
    else
      text = format;
    // Freed after the message is made, because `file` points into it.
    RmFree(wide);
  } else {
    text = kBuiltInProfileText;
    // The caption may have loaded while the text did not; it is dropped so that the two do not
    // mix.
    caption[0] = 0;
  }
  const int choice = MessageBoxW(GetActiveWindow(), text.c_str(), caption, MB_ICONINFORMATION | MB_OKCANCEL);
  return choice == IDOK ? 0 : failure;
}

int RmColorMatchCreate(RmColorMatch** slot, RmPDEV* pdev, const void* settings, HMODULE resource_module,
                       const WCHAR* printer_name) {
  (void)settings;
  (void)printer_name;
  if (!slot) return kRmCmBadArguments;
  *slot = nullptr;
  // The slot is null by now, so the failures below leave no stale pointer with the caller.
  if (!RmIsValidPdev(pdev)) return kRmCmBadArguments;
  // The block has to come zeroed: binding sets pointers but does not clear those it leaves out.
  auto* context = static_cast<RmColorMatch*>(RmAlloc(sizeof(RmColorMatch)));
  if (!context) return kRmCmNoMemory;
  // Marked empty before binding, since RmColorMatchDestroy passes every table to
  // RmFreeProfileTable, loaded or not.
  for (RmProfileTable& t : context->table_area) t.mode = kRmProfileNone;
  RmColorMatchReadSettings(context, pdev);
  int answer = RmColorMatchBind(context, pdev);
  // Profile failures are put to the user, a lack of memory for dual colour is not. After OK the
  // job runs without the failed profile; if that was the text-and-graphics one, the image profile
  // has not been loaded either.
  if (answer == kRmCmProfile1Failed || answer == kRmCmProfile2Failed)
    answer =
        RmProfileErrorPrompt(resource_module, context->profile_name[answer == kRmCmProfile1Failed ? 0 : 1], answer);
  *slot = context;
  if (answer != 0) RmColorMatchDestroy(slot);
  return answer;
}

void RmColorMatchDestroy(RmColorMatch** slot) {
  if (!slot || !*slot) return;
  RmColorMatch* context = *slot;
  // These pointers own nothing: they lead into table_area, whose tables the loop below frees once
  // each, even when both profiles shared one.
  if (context->profile2 == context->profile1) context->profile2 = nullptr;
  context->profile1 = context->profile2 = context->temperature_table = nullptr;
  for (RmProfileTable& t : context->table_area) RmFreeProfileTable(&t);
  // Needs the entry points kept in the context, so it comes before the context is freed.
  FreeEngine(context);
  RmFreeDualColorLut(&context->dual_area);
  RmFree(context);
  *slot = nullptr;
}

// --- Text and graphics -------------------------------------------------------------

WORD RmBitmapColorFlags(RmColorMatch* context, RmPDEV* pdev, DWORD classification, const BYTE* pixels, DWORD width,
                        DWORD height, int object_class, int grey_test, bool* grey_detection) {
  *grey_detection = false;
  // While a stamp is drawn no table or grey flag applies.
  if (RmIsStampActive(pdev)) return 0;
  const int bit = object_class == 0 ? 1 : 2;
  const bool colour = context->color_mode != 1;
  const int detection = SettingOr(pdev, kGreyDetection, 0, true);
  const int black_output = SettingOr(pdev, kBlackOutput, 0, true);
  *grey_detection = (detection & bit) && colour;
  // Grey detection works in colour jobs and black output in black-and-white ones, so the two are
  // not on together.
  const bool black = (black_output & bit) && !colour;
  bool grey = false;
  // A strict classification settles it. Otherwise the rows are scanned, unless grey_test is 1 and
  // colour has already been found, which saves the scan.
  if (*grey_detection)
    grey = classification == kRmGreyStrict || (!(grey_test == 1 && classification == kRmColourFound) &&
                                               RmIsGreyRows(pixels, width, height, kRmTestStrict) == kRmGreyStrict);
  WORD flags = 0;
  if (grey) flags |= kRmClsGrey | (context->grey[object_class] ? kRmClsGreyAdjust : 0);
  // In a colour job the tables are for bitmaps that are not grey. In a black-and-white job they
  // are left out when black output is on, as that step would overwrite their result.
  if (colour ? !grey : !black) {
    if (context->matrix[object_class]) flags |= kRmClsMatrix;
    if (context->temperature_table) flags |= kRmClsTemperature;
    if (context->profile1) flags |= kRmClsProfile;
  }
  if (black) flags |= kRmClsBlackOutput;
  if (DualColourApplies(context, pdev)) flags |= kRmClsDualColour;
  return flags;
}

int RmColorConvertBitmap(RmColorMatch* context, DWORD classification, RmPDEV* pdev, const void* settings,
                         const BYTE* source, BYTE* destination, DWORD width, DWORD height, int object_class,
                         int grey_test) {
  (void)settings;
  if (!context || !RmIsValidPdev(pdev) || !source || !destination || (object_class != 0 && object_class != 1))
    return kRmCmBadArguments;
  if (width > kMaxSide || height > kMaxSide) return kRmCmTooLarge;
  // The mode is read again for each bitmap; the last known one stays when the setting cannot be
  // read.
  context->color_mode = static_cast<WORD>(SettingOr(pdev, kColourMode, context->color_mode));
  bool grey_detection = false;
  WORD flags = RmBitmapColorFlags(context, pdev, classification, source, width, height, object_class, grey_test,
                                  &grey_detection);
  // These are the flags of the first decision; the switch to grey below changes the local copy
  // alone.
  context->class_flags[object_class] = flags;
  const DWORD count = width * height;
  // From here on the work is done in the destination. memmove allows source and destination to be
  // the same buffer.
  if (flags & kRmClsDualColour)
    RmApplyDualColorLut(context->dual, source, destination, count);
  else
    std::memmove(destination, source, static_cast<SIZE_T>(count) * 3);
  const int found = RmDetectPageColor(pdev, destination, width, height, nullptr, 0, kRmSourceDirect24, 24);
  // This second test sees the pixels after dual colour and also accepts a tolerant grey, where the
  // first one wanted a strict one. The bitmap then changes from the colour tables to the grey
  // path.
  if (grey_detection && (found == kRmGreyStrict || found == kRmGreyTolerant)) {
    flags &= static_cast<WORD>(~(kRmClsMatrix | kRmClsTemperature | kRmClsProfile));
    flags |= kRmClsGrey | (context->grey[object_class] ? kRmClsGreyAdjust : 0);
  }
  if (flags & kRmClsGrey) {
    // Packing in place works because byte i is written after the pixel at 3 * i is read, so no
    // unread pixel is overwritten.
    for (DWORD i = 0; i < count; ++i) {
      BYTE grey = AveragingGrey(destination + i * 3);
      if (flags & kRmClsGreyAdjust) grey = RmApplyGreyAdjust(context->grey[object_class], grey);
      destination[i] = grey;
    }
    // The answer tells the caller the layout: 2 for one byte a pixel, 1 for three.
    return 2;
  }
  // Each step takes the result of the one before, so the order counts: temperature, profile, then
  // matrix, as for images.
  if (flags & kRmClsTemperature) RmApplyProfileLut(context->temperature_table, destination, destination, count);
  if (flags & kRmClsProfile) RmApplyProfileLut(context->profile1, destination, destination, count);
  if (flags & kRmClsMatrix) RmApplyAdjustMatrix(context->matrix[object_class], destination, destination, count);
  if (flags & kRmClsBlackOutput)
    for (DWORD i = 0; i < count; ++i) {
      BYTE* p = destination + i * 3;
      // Pure white alone stays; even (254, 255, 255) turns black.
      if (p[0] != 255 || p[1] != 255 || p[2] != 255) p[0] = p[1] = p[2] = 0;
    }
  // A black-and-white job prints every text and graphics colour grey, as it
  // prints its images, a stamp's colour too: one byte a pixel.
  if (context->color_mode == 1) {
    // After black output the pixels hold just 0 or 255, and the averaging keeps both.
    for (DWORD i = 0; i < count; ++i) destination[i] = AveragingGrey(destination + i * 3);
    return 2;
  }
  return 1;
}

// --- Images ----------------------------------------------------------------------------

int RmImageGroupCheck(RmImageGroup* group, DWORD destination_width, DWORD destination_height, DWORD bits_per_pixel,
                      DWORD source_kind, DWORD rop) {
  if (!group) return kRmNoGroup;
  const bool groupable =
      (bits_per_pixel == 16 || bits_per_pixel == 24 || bits_per_pixel == 32) && source_kind == 2 && rop == 0xCC;
  // An image that cannot join also closes the open group, so the next one that can starts a new
  // group.
  if (!groupable) {
    *group = RmImageGroup{};
    return kRmNoGroup;
  }
  // One matching side is enough, and the other is then dropped from the key. A group of 100 x 50
  // takes an image of 100 x 80 and goes on by width 100; a following 200 x 50 no longer matches
  // and starts a new group.
  if (group->kind == kRmImageGroupOpen && group->bits == bits_per_pixel) {
    const bool width = destination_width == group->key_width;
    const bool height = destination_height == group->key_height;
    if (width || height) {
      if (!height) group->key_height = 0;  // it goes on by the width alone
      if (!width) group->key_width = 0;
      return kRmGroupGoesOn;
    }
  }
  *group = RmImageGroup{kRmImageGroupOpen, bits_per_pixel, destination_width, destination_height};
  return kRmGroupStarts;
}

int RmSelectBltColorMode(RmColorMatch* context, RmImageGroup* group, RmPDEV* pdev, DWORD destination_width,
                         DWORD destination_height, DWORD bits_per_pixel, DWORD source_kind, DWORD rop) {
  if (!context || !RmIsValidPdev(pdev)) return 0;
  // Just the group bit survives from the image before; the others are set again from the tables at
  // hand.
  WORD flags = context->image_flags & kRmImgGroup;
  if (context->matrix[2]) flags |= kRmImgMatrix;
  if (context->temperature_table) flags |= kRmImgTemperature;
  if (context->profile2) flags |= kRmImgProfile;
  int answer = 0;
  // Groups serve the engine alone; without one nothing is flushed here.
  if (context->engine_mode && context->engine) {
    switch (RmImageGroupCheck(group, destination_width, destination_height, bits_per_pixel, source_kind, rop)) {
      case kRmGroupStarts:
        // The pending images belong to the group before and have to go first. The context still
        // holds their flags at this point, as the new ones are stored at the end. A failed flush
        // answers -1, but the new flags are stored all the same.
        if (Flush(pdev, 1) != 0) answer = -1;
        flags |= kRmImgGroup;
        break;
      case kRmGroupGoesOn:
        flags |= kRmImgGroup;
        break;
      default:
        if (Flush(pdev, 1) != 0) answer = -1;
        flags &= static_cast<WORD>(~kRmImgGroup);
        break;
    }
  }
  if (context->color_mode == 1) flags |= kRmImgGreyOutput;
  if (DualColourApplies(context, pdev)) flags |= kRmImgDualColour;
  context->image_flags = flags;
  return answer;
}

int RmColorConvertImageRows(RmPDEV* pdev, RmColorMatch* context, const BYTE* pixels, BYTE* output, DWORD width,
                            DWORD height, const BYTE* palette, BYTE* palette_output, DWORD palette_entries,
                            BYTE color_type, DWORD bits_per_pixel, int black_white_palette) {
  if (!context || !RmIsValidPdev(pdev) || !pixels || !output) return kRmCmBadArguments;
  if (width > kMaxSide || height > kMaxSide) return kRmCmTooLarge;
  const BYTE* source = nullptr;
  BYTE* destination = nullptr;
  DWORD count = 0;
  if (color_type == kRmImageRgb && bits_per_pixel == 24) {
    source = pixels;
    destination = output;
    count = width * height;
  } else if (color_type == kRmImageIndexed && (bits_per_pixel == 1 || bits_per_pixel == 4 || bits_per_pixel == 8) &&
             palette && palette_output) {
    // The indexes are copied unchanged and the palette is converted in their place. Rows are
    // rounded up to whole bytes: 5 pixels of 4 bits are 20 bits, (20 + 7) / 8 = 3 bytes.
    if (output != pixels) std::memmove(output, pixels, static_cast<SIZE_T>((bits_per_pixel * width + 7) / 8) * height);
    source = palette;
    destination = palette_output;
    count = palette_entries;
  } else {
    return kRmCmBadArguments;
  }
  WORD flags = context->image_flags;
  // Set in the local copy, so it holds for this call and not for the images that follow.
  if (black_white_palette) flags |= kRmImgGreyOutput;
  if (flags & kRmImgDualColour) {
    RmApplyDualColorLut(context->dual, source, destination, count);
    // Passed as one row of `count` pixels, a shape that suits a palette as well as an image.
    RmDetectPageColor(pdev, destination, count, 1, nullptr, 0, kRmSourceDirect24, 24);
  } else if (destination != source) {
    std::memmove(destination, source, static_cast<SIZE_T>(count) * 3);
  }
  if (flags & kRmImgTemperature) RmApplyProfileLut(context->temperature_table, destination, destination, count);
  if (flags & kRmImgProfile) RmApplyProfileLut(context->profile2, destination, destination, count);
  if (flags & kRmImgMatrix) RmApplyAdjustMatrix(context->matrix[2], destination, destination, count);
  if (flags & kRmImgGreyOutput) {
    // Images use other weights than text and graphics: pure red gives 19635 / 256 = 76 here, not
    // 84. A palette is packed the same way, one byte an entry.
    for (DWORD i = 0; i < count; ++i) destination[i] = WeightedGrey(destination + i * 3);
    return 2;
  }
  return 1;
}

int RmColorConvertImage(RmColorMatch* context, RmPendingImageList* list, RmPDEV* pdev, int flush_kind) {
  if (!context || !list) return kRmCmBadArguments;
  if (list->count == 0 || !list->first) return 0;
  // Kind 0 takes the group bit away before the flags are read, so these images are converted
  // without the engine.
  if (flush_kind == 0) context->image_flags &= static_cast<WORD>(~kRmImgGroup);
  const WORD flags = context->image_flags;
  // Grey output is not in this list: the images keep three bytes a pixel here.
  if (!(flags & (kRmImgMatrix | kRmImgTemperature | kRmImgProfile | kRmImgGroup | kRmImgDualColour))) return 0;
  // Kept apart from `group`, which may be turned off below, to remember that Begin was called.
  const bool group_at_start = (flags & kRmImgGroup) && context->engine && context->vsk_begin;
  bool group = group_at_start;
  if (group && context->vsk_begin(context->engine, context->engine_mode, pdev, flush_kind) != 0)
    return kRmCmEngineRefused;
  // The first pass changes the pixels before showing them to the engine, so that its parameters
  // are made from the same pixels it converts in the second pass.
  int answer = ForEachPending(list, [&](BYTE* pixels, DWORD width, DWORD height) {
    const DWORD count = width * height;
    if (flags & kRmImgDualColour) {
      RmApplyDualColorLut(context->dual, pixels, pixels, count);
      RmDetectPageColor(pdev, pixels, width, height, nullptr, 0, kRmSourceDirect24, 24);
    }
    if (flags & kRmImgTemperature) RmApplyProfileLut(context->temperature_table, pixels, pixels, count);
    if (flags & kRmImgProfile) RmApplyProfileLut(context->profile2, pixels, pixels, count);
    return group && context->vsk_param(context->engine, pixels, width, height) != 0 ? kRmCmEngineRefused : 0;
  });
  if (answer != 0) return answer;
  if (group) {
    const int end = context->vsk_end(context->engine);
    // The engine has nothing to convert: the second pass then applies just the matrix, and the
    // group bit goes.
    if (end == 1) {
      group = false;
      context->image_flags &= static_cast<WORD>(~kRmImgGroup);
    } else if (end != 0) {
      return kRmCmEngineRefused;
    }
  }
  answer = ForEachPending(list, [&](BYTE* pixels, DWORD width, DWORD height) {
    // The cast comes first, so the product is formed in SIZE_T: 40000 x 40000 x 3 is 4800000000,
    // more than a DWORD holds.
    const SIZE_T bytes = static_cast<SIZE_T>(width) * height * 3;
    if (group) {
      // Converted into a buffer of its own, so an image the engine refuses keeps its pixels.
      BYTE* converted = static_cast<BYTE*>(RmAllocLocked(bytes));
      if (!converted) return kRmCmNoMemory;
      const int refused = context->vsk_convert(context->engine, pixels, converted, width, height);
      if (refused == 0) std::memcpy(pixels, converted, bytes);
      // Freed before the refusal is acted on, so both ways out release it.
      RmFreeLocked(converted);
      if (refused != 0) return kRmCmEngineRefused;
    }
    // The matrix follows the engine, whose parameters were made from pixels without it.
    if (flags & kRmImgMatrix) RmApplyAdjustMatrix(context->matrix[2], pixels, pixels, width * height);
    return 0;
  });
  // Goes by group_at_start because End's answer 1 turns `group` off while the parameters begun
  // still have to be deleted.
  if (answer == 0 && group_at_start) context->vsk_delete(context->engine);
  return answer;
}
