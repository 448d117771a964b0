/*
 * Turns the numbers of the finishing and page-layout function IDs into option texts of features
 * such as "StapleInMenu", and those texts back into numbers. The adapters keep no state of their
 * own: a call reads the options or the related IDs it needs and writes the result at once. Several
 * IDs often share one feature, so many writes first read the partner ID or the current option in
 * order not to wipe out what it holds. For the same reason the order of writes matters: the ID
 * that picks the kind goes before the ID that refines it.
 */
#include "ddm/ddm_adapters_finishing.h"

#include <iterator>
#include <string>

#include "devmodel/idevice_model_mgr.h"
#include "settings/model_helpers.h"

namespace Qvpf {

namespace {

// ---------------------------------------------------------------------------
// Static tables
// ---------------------------------------------------------------------------

const DdmIdRecord kOffsetIds{"OffsetStacking", 331, 474, 0};
// The first number belongs to ID 331 and the second to ID 474. No row has both set, so
// "OffsetPerPage" is 331 = 0 with 474 = 1, and a non-zero 331 means that 474 is 0.
const DdmOptionRow kOffsetRows[] = {{"None", 0, 0, 0},
                                    {"OffsetPerSet", 2, 0, 0},
                                    {"OffsetPerJob", 1, 0, 0},
                                    {"OffsetPerPage", 0, 1, 0},
                                    {"OffsetPerCollate", 0, 2, 0}};
const DdmIdRecord kSeparatorIds{"SeparatorOptions", 1313, 441, 0};
// "Blank" and "Printed" share the 1 of the first column and differ only in the second, while
// "None" and "Blank" share the 0 of the second. One number alone therefore does not always name
// one option.
const DdmOptionRow kSeparatorRows[] = {{"None", 0, 0, 0}, {"Blank", 1, 0, 0}, {"Printed", 1, 1, 0}};
const DdmIdRecord kCenterIds{"CenterMargin", 1291, 1292, 0};
// "On" and "Auto" share the 1 of the first column; "Off" and "On" share the 0 of the second.
const DdmOptionRow kCenterRows[] = {{"Off", 0, 0, 0}, {"On", 1, 0, 0}, {"Auto", 1, 1, 0}};
const DdmIdRecord kFoldingIds{"FoldingType", 448, 450, 0};
// The order of the rows matters. WriteFold takes the first row of a kind as the inside fold and
// the row right after it as the outside one, so each such pair must stay together, and the
// side-less "BiFoldSingle", "CTriFoldSingle" and "ZTriFoldSingle" must stay behind the pairs.
const DdmOptionRow kFoldingRows[] = {
    {"Off", 0, 0, 0},
    {"BiFoldSingleInside", 4, 0, 0},
    {"BiFoldSingleOutside", 4, 1, 0},
    {"BiFoldMutiple", 5, 0, 0},
    {"BiFoldAndStapleMultiple", 5, 0, 0},
    {"CTriFoldSingleInside", 3, 0, 0},
    {"CTriFoldSingleOutside", 3, 1, 0},
    {"ZTriFoldSingleInside", 2, 0, 0},
    {"ZTriFoldSingleOutside", 2, 1, 0},
    {"BiFoldSingle", 4, 0, 0},
    {"CTriFoldSingle", 3, 0, 0},
    {"ZTriFoldSingle", 2, 0, 0},
};

// Staple kinds with the feature of their position and its codes.
struct PositionCode {
  const char* option;
  int code;
};
// The count tells how many codes are filled. A row of four leaves the fifth entry with a null
// option and code 0, so loops must stop at the count: comparing a string with that null pointer
// would be undefined.
struct StapleRow {
  const char* kind;
  const char* position_feature;
  PositionCode codes[5];
  int count;
};
// The one-position kinds keep their position in "1Staple" and the others in "2Staple", so kinds
// that share a feature share its stored position too. No code occurs twice in the table or among
// the mixed-size codes, which lets a write find both kind and position from the number alone: 2570
// is "Staple4" at "P_B_L_L". A new code must keep this.
constexpr StapleRow kStapleRows[] = {
    {"Staple1",
     "1Staple",
     {{"P_TL_L_TL", 774}, {"P_TL_L_TR", 259}, {"P_BL_L_TL", 515}, {"P_TR_L_BR", 260}, {"P_BR_L_BL", 516}},
     5},
    {"Staple2", "2Staple", {{"P_L_L_T", 771}, {"P_T_L_R", 257}, {"P_B_L_L", 514}, {"P_R_L_B", 1028}}, 4},
    {"Staple4", "2Staple", {{"P_L_L_T", 2827}, {"P_T_L_R", 2313}, {"P_B_L_L", 2570}, {"P_R_L_B", 3084}}, 4},
    {"Stapless1",
     "1Staple",
     {{"P_TL_L_TL", 4870}, {"P_TL_L_TR", 4355}, {"P_BL_L_TL", 4611}, {"P_TR_L_BR", 4356}, {"P_BR_L_BL", 4612}},
     5},
    {"Stapless2", "2Staple", {{"P_L_L_T", 4867}, {"P_T_L_R", 4353}, {"P_B_L_L", 4610}, {"P_R_L_B", 5124}}, 4},
};
// The staple kinds of mixed-size jobs (ID 342) and their position codes.
constexpr int kMixedStapleCodes[] = {1542, 1799, 5638, 5895};
// Equal to the first mixed-size staple code, without a clash: this one is used by the punch-edge
// adapter only and the other by the staple-edge adapter only.
constexpr int kMixedPunchCode = 1542;
// The punch positions of "2Staple".
constexpr PositionCode kPunchCodes[] = {{"P_L_L_T", 771}, {"P_T_L_R", 257}, {"P_B_L_L", 514}, {"P_R_L_B", 1028}};

// Null for a code outside the table, which the punch-edge write turns into E_FAIL. The 0 and the
// mixed-size code are handled before this is called.
const char* PunchOptionOf(int code) {
  for (const PositionCode& entry : kPunchCodes)
    if (entry.code == code) return entry.option;
  return nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------
// Table adapters
// ---------------------------------------------------------------------------

CDdmAdpt_OffsetCatch::CDdmAdpt_OffsetCatch(IDeviceModelMgr* manager)
    : CDdmAdpt_MultiIDs(manager, kDdmTypePickOne, 0, &kOffsetIds, kOffsetRows, std::size(kOffsetRows)) {}

// ID 331 has to be written before ID 474. Writing 331 = 0 stores "None" even over "OffsetPerPage",
// so a 474 written earlier would be lost. A number without an option is accepted and changes
// nothing.
HRESULT CDdmAdpt_OffsetCatch::SetInteger(DEVMODEW* devmode, DWORD size, WORD id, int value) {
  const char* write = nullptr;
  if (id == 331) {
    write = value == 0 ? "None" : value == 1 ? "OffsetPerJob" : value == 2 ? "OffsetPerSet" : nullptr;
  } else if (id == 474) {
    int between_jobs = 0;
    // While 331 is non-zero the feature holds a per-job or per-set offset. Writing 474 = 0 would
    // then replace "OffsetPerJob" with "None", so the write is passed over with S_OK, as it is
    // when 331 cannot be read.
    if (ReadID(devmode, size, 331, &between_jobs) != S_OK || between_jobs != 0) return S_OK;
    write = value == 0 ? "None" : value == 1 ? "OffsetPerPage" : value == 2 ? "OffsetPerCollate" : nullptr;
  }
  return write ? WriteOption(devmode, size, "OffsetStacking", write) : S_OK;
}

CDdmAdpt_SeparatorOptions::CDdmAdpt_SeparatorOptions(IDeviceModelMgr* manager)
    : CDdmAdpt_MultiIDs(manager, kDdmTypePickOne, 0, &kSeparatorIds, kSeparatorRows, std::size(kSeparatorRows)) {}

HRESULT CDdmAdpt_SeparatorOptions::SetInteger(DEVMODEW* devmode, DWORD size, WORD id, int value) {
  int current = 0;
  if (HRESULT hr = GetInteger(devmode, size, id, &current); hr == E_FAIL) return hr;
  // Writing back the number just read must not change the option. With "Printed" stored, ID 1313
  // stands at 1, and a write of 1 leaves "Printed" alone instead of choosing again among the rows
  // that share the 1.
  if ((value == 0 || value == 1) && value == current) return S_OK;
  return CDdmAdpt_MultiIDs::SetInteger(devmode, size, id, value);
}

CDdmAdpt_CenterMargin::CDdmAdpt_CenterMargin(IDeviceModelMgr* manager)
    : CDdmAdpt_MultiIDs(manager, kDdmTypePickOne, 0, &kCenterIds, kCenterRows, std::size(kCenterRows)) {}

HRESULT CDdmAdpt_CenterMargin::SetInteger(DEVMODEW* devmode, DWORD size, WORD id, int value) {
  int current = 0;
  if (HRESULT hr = GetInteger(devmode, size, id, &current); hr == E_FAIL) return hr;
  // Only zero against non-zero counts. With "Auto" stored, any non-zero write to ID 1291 keeps
  // "Auto", and with "On" stored a 0 to ID 1292 keeps "On".
  if ((value == 0) == (current == 0)) return S_OK;
  return CDdmAdpt_MultiIDs::SetInteger(devmode, size, id, value);
}

CDdmAdpt_FoldingType::CDdmAdpt_FoldingType(IDeviceModelMgr* manager)
    : CDdmAdpt_MultiIDs(manager, kDdmTypePickOne, 0, &kFoldingIds, kFoldingRows, std::size(kFoldingRows)) {}

// Finds the first row of the kind and steps on by the side. Kind 3 first matches
// "CTriFoldSingleInside", so side 1 gives "CTriFoldSingleOutside". Callers pass only kinds 2 to 4,
// the ones that have such a pair.
HRESULT CDdmAdpt_FoldingType::WriteFold(DEVMODEW* devmode, DWORD size, int kind, int side) {
  // A side is 0 (the inside row) or 1 (the outside row after it); the rows
  // further on are other folds.
  if (side != 0 && side != 1) return E_FAIL;
  for (std::size_t i = 0; i < std::size(kFoldingRows); ++i) {
    if (kFoldingRows[i].value1 == kind) {
      const std::size_t row = i + static_cast<std::size_t>(side);
      if (row >= std::size(kFoldingRows)) return E_FAIL;
      return WriteOption(devmode, size, "FoldingType", kFoldingRows[row].option);
    }
  }
  return E_FAIL;
}

HRESULT CDdmAdpt_FoldingType::SetInteger(DEVMODEW* devmode, DWORD size, WORD id, int value) {
  if (id == 448) {
    int side = 0;
    // The side is read before the kind changes, so that it survives: with "CTriFoldSingleOutside"
    // stored, a write of 4 gives "BiFoldSingleOutside". Coming from "Off", whose side is 0, the
    // inside fold is chosen.
    if (ReadID(devmode, size, 450, &side) == E_FAIL) return E_FAIL;
    if (value == 0) return WriteOption(devmode, size, "FoldingType", "Off");
    if (value >= 2 && value <= 4) return WriteFold(devmode, size, value, side);
    // Two options share kind 5, and ID 465 decides between them: 2 takes the one with stapling.
    // Both rows have side 0, so an outside fold is not remembered across this kind.
    if (value == 5) {
      int staple = 0;
      if (HRESULT hr = ReadID(devmode, size, 465, &staple); hr == E_FAIL) return hr;
      return WriteOption(devmode, size, "FoldingType", staple == 2 ? "BiFoldAndStapleMultiple" : "BiFoldMutiple");
    }
    return CDdmAdpt_MultiIDs::SetInteger(devmode, size, id, value);
  }
  if (id == 450) {
    int kind = 0;
    if (ReadID(devmode, size, 448, &kind) == E_FAIL) return E_FAIL;
    // Off and kind 5 have no sides, so the write is accepted and dropped. A caller setting both
    // IDs writes 448 first: 448 = 4 and then 450 = 1 gives "BiFoldSingleOutside", while the
    // reverse order from "Off" ends at the inside fold.
    if (kind < 2 || kind > 4) return S_OK;
    return WriteFold(devmode, size, kind, value);
  }
  return S_OK;
}

// ---------------------------------------------------------------------------
// N-up, punching and stapling
// ---------------------------------------------------------------------------

void CDdmAdpt_NupType::GetIDList(std::vector<WORD>& ids) {
  std::string pdl;
  // Without a readable "PDLKind" the adapter lists no ID at all. "OSType" matters only under "PS",
  // where ID 264 is listed for "WindowsVista" alone.
  if (!CurrentOption("PDLKind", pdl)) return;
  std::string os;
  if (pdl != "PS" || (CurrentOption("OSType", os) && os == "WindowsVista")) ids.push_back(264);
}

HRESULT CDdmAdpt_NupType::GetInteger(DEVMODEW* devmode, DWORD size, WORD, int* value) {
  std::string nup;
  std::string order;
  if (FAILED(ReadOption(devmode, size, "MultipleUp", nup)) || FAILED(ReadOption(devmode, size, "ImageOrder", order))) {
    return E_FAIL;
  }
  // The values the layout's order table takes: 1 and 2 for two pages a
  // sheet, 3 to 6 for more, as the preview and the page-layout escape use
  // them.
  int read = 0;
  if (nup == "None") {
    read = 0;
  } else if (nup == "2Up") {
    // Two pages a sheet have numbers for the two horizontal orders only; another order reads as 0,
    // the same as no N-up.
    read = order == "Regular_Horz" ? 1 : order == "Converse_Horz" ? 2 : 0;
  } else {
    // Here the last number also takes in an order text that none of the comparisons names.
    read = order == "Regular_Horz" ? 3 : order == "Regular_Vert" ? 4 : order == "Converse_Horz" ? 5 : 6;
  }
  if (value) *value = read;
  return S_OK;
}

// Only the order is stored; the page count stays in "MultipleUp", and GetInteger combines the two.
// Writing 3 while "2Up" is stored therefore reads back as 1, as both stand for "Regular_Horz", and
// writing 0 resets the order but leaves N-up on.
HRESULT CDdmAdpt_NupType::SetInteger(DEVMODEW* devmode, DWORD size, WORD, int value) {
  static constexpr const char* kOrders[] = {"Regular_Horz", "Regular_Horz",  "Converse_Horz", "Regular_Horz",
                                            "Regular_Vert", "Converse_Horz", "Converse_Vert"};
  if (value < 0 || value > 6) return E_FAIL;
  WriteOption(devmode, size, "ImageOrder", kOrders[value]);
  return S_OK;
}

bool CDdmAdpt_NupType::GetOptionValues(WORD, std::vector<int>& values) {
  AppendValues(values, {0, 1, 2, 3, 4, 5, 6});
  return true;
}

HRESULT CDdmAdpt_PunchHoleSetting::GetInteger(DEVMODEW* devmode, DWORD size, WORD, int* value) {
  std::string option;
  if (FAILED(ReadOption(devmode, size, "PunchHoleInMenu", option))) return E_FAIL;
  int read = -1;
  // "None" shares 0 with "2Hole", so this ID cannot tell whether punching is off. The punch-edge
  // adapter can, since it reads 0 only for "None".
  if (option == "None" || option == "2Hole") read = 0;
  if (option == "4Hole") read = 1;
  if (option == "3Hole") read = 2;
  if (option == "CoilPunch" || option == "CoilPunchTab") read = 3;
  if (read < 0) return E_FAIL;
  if (value) *value = read;
  return S_OK;
}

HRESULT CDdmAdpt_PunchHoleSetting::SetInteger(DEVMODEW* devmode, DWORD size, WORD, int value) {
  const char* write = value == 0 ? "2Hole" : value == 1 ? "4Hole" : value == 2 ? "3Hole" : nullptr;
  if (value == 3) {
    int tab = 0;
    // Both coil options read as 3, so ID 1360 is asked which one is meant; a 3 written back keeps
    // "CoilPunchTab" when that ID gives 1.
    if (ReadID(devmode, size, 1360, &tab) == E_FAIL) return E_FAIL;
    write = tab == 1 ? "CoilPunchTab" : "CoilPunch";
  }
  if (!write) return E_FAIL;
  // "None" reads as 0 too: writing back the 0 it gave keeps punching off.
  std::string current;
  if (value == 0 && SUCCEEDED(ReadOption(devmode, size, "PunchHoleInMenu", current)) && current == "None") {
    return S_OK;
  }
  WriteOption(devmode, size, "PunchHoleInMenu", write);
  return S_OK;
}

bool CDdmAdpt_PunchHoleSetting::GetOptionValues(WORD id, std::vector<int>& values) {
  if (id != 445) return false;
  // The coil value 3 is not among the listed choices, though GetInteger can return it and
  // SetInteger takes it.
  AppendValues(values, {0, 2, 1});
  return true;
}

HRESULT CDdmAdpt_UseTabCoatPaper::GetInteger(DEVMODEW* devmode, DWORD size, WORD, int* value) {
  std::string option;
  if (FAILED(ReadOption(devmode, size, "PunchHoleInMenu", option))) return E_FAIL;
  if (value) *value = option == "CoilPunchTab" ? 1 : 0;
  return S_OK;
}

HRESULT CDdmAdpt_UseTabCoatPaper::SetInteger(DEVMODEW* devmode, DWORD size, WORD, int value) {
  if (value == 1) return WriteOption(devmode, size, "PunchHoleInMenu", "CoilPunchTab");
  // Any value but 1 only takes the tab away: "CoilPunchTab" becomes "CoilPunch", and other
  // punching such as "2Hole" is left as it is.
  int tab = 0;
  if (FAILED(ReadID(devmode, size, 1360, &tab))) return E_FAIL;
  return tab == 1 ? WriteOption(devmode, size, "PunchHoleInMenu", "CoilPunch") : S_OK;
}

bool CDdmAdpt_UseTabCoatPaper::GetOptionValues(WORD, std::vector<int>& values) {
  AppendValues(values, {0, 1});
  return true;
}

HRESULT CDdmAdpt_PunchEdge::GetInteger(DEVMODEW* devmode, DWORD size, WORD, int* value) {
  std::string punch;
  // Tested first because "2Staple" keeps its position while punching is off; without this check
  // the old edge would be reported. An unreadable punch option does not fail here but falls
  // through to the mixed-size and position checks.
  if (SUCCEEDED(ReadOption(devmode, size, "PunchHoleInMenu", punch)) && punch == "None") {
    if (value) *value = 0;
    return S_OK;
  }
  int mixed = 0;
  if (ReadID(devmode, size, 343, &mixed) == S_OK && mixed == 1) {
    if (value) *value = kMixedPunchCode;
    return S_OK;
  }
  std::string position;
  // Punching has no position feature of its own and uses that of two staples. Moving the punch
  // edge therefore also moves the edge of "Staple2", "Staple4" and "Stapless2".
  if (FAILED(ReadOption(devmode, size, "2Staple", position))) return E_FAIL;
  for (const PositionCode& entry : kPunchCodes) {
    if (position == entry.option) {
      if (value) *value = entry.code;
      return S_OK;
    }
  }
  return E_FAIL;
}

// Zero switches punching off, but a position only changes "2Staple": with "None" stored, a write
// of 257 sets "P_T_L_R" and the edge still reads as 0 until a punch option is set.
HRESULT CDdmAdpt_PunchEdge::SetInteger(DEVMODEW* devmode, DWORD size, WORD, int value) {
  if (value == 0) return WriteOption(devmode, size, "PunchHoleInMenu", "None");
  if (value == kMixedPunchCode) return WriteID(devmode, size, 343, 1);
  const char* position = PunchOptionOf(value);
  return position ? WriteOption(devmode, size, "2Staple", position) : E_FAIL;
}

bool CDdmAdpt_PunchEdge::GetOptionValues(WORD, std::vector<int>& values) {
  AppendValues(values, {0, 257, 514, 771, 1028, 1542});
  return true;
}

HRESULT CDdmAdpt_StapleEdge::GetInteger(DEVMODEW* devmode, DWORD size, WORD, int* value) {
  int read = 0;
  int mixed = 0;
  // A mixed-size job comes first, as its code depends on the staple kind and not on a position: ID
  // 342 = 3 gives 5638. With 0 or an unreadable ID the ordinary kind and position are used.
  if (ReadID(devmode, size, 342, &mixed) == S_OK && mixed >= 1 && mixed <= 4) {
    if (value) *value = kMixedStapleCodes[mixed - 1];
    return S_OK;
  }
  std::string kind;
  // An unreadable kind, or one without a row such as "Off", reads as 0 with S_OK. Once a row
  // matches, an unreadable position is an error.
  if (SUCCEEDED(ReadOption(devmode, size, "StapleInMenu", kind))) {
    for (const StapleRow& row : kStapleRows) {
      if (kind != row.kind) continue;
      std::string position;
      if (FAILED(ReadOption(devmode, size, row.position_feature, position))) return E_FAIL;
      // A position the row does not name reads as the row's last code.
      read = row.codes[row.count - 1].code;
      for (int i = 0; i < row.count; ++i)
        if (position == row.codes[i].option) read = row.codes[i].code;
      break;
    }
  }
  if (value) *value = read;
  return S_OK;
}

HRESULT CDdmAdpt_StapleEdge::SetInteger(DEVMODEW* devmode, DWORD size, WORD, int value) {
  if (value == 0) return WriteOption(devmode, size, "StapleInMenu", "Off");
  // The reverse of the lookup in GetInteger: 5638 is at index 2, so ID 342 gets 3.
  for (int mixed = 0; mixed < 4; ++mixed)
    if (kMixedStapleCodes[mixed] == value) return WriteID(devmode, size, 342, mixed + 1);
  for (const StapleRow& row : kStapleRows) {
    for (int i = 0; i < row.count; ++i) {
      if (row.codes[i].code != value) continue;
      if (std::string(row.kind) == "Staple4") {
        // The mixed-size write must come before the kind. CDdmAdpt_MixStaple stores "Off" in
        // "StapleInMenu" for 0, and a write that ends there would wipe out a "Staple4" stored
        // earlier.
        const HRESULT mixed = WriteID(devmode, size, 342, 0);
        const HRESULT kind = WriteOption(devmode, size, "StapleInMenu", row.kind);
        const HRESULT position = WriteOption(devmode, size, row.position_feature, row.codes[i].option);
        // All three writes are tried before any result is looked at; the position's error is
        // reported ahead of the kind's, and the kind's ahead of the mixed-size one.
        for (HRESULT hr : {position, kind, mixed})
          if (FAILED(hr)) return hr;
        return S_OK;
      }
      WriteOption(devmode, size, "StapleInMenu", row.kind);
      return WriteOption(devmode, size, row.position_feature, row.codes[i].option);
    }
  }
  return E_FAIL;
}

bool CDdmAdpt_StapleEdge::GetOptionValues(WORD, std::vector<int>& values) {
  AppendValues(values,
               {0, 774, 259, 260, 516, 515, 257, 514, 771, 1028, 4870, 4355, 4356, 4612, 4611, 4353, 4610, 4867, 5124});
  // The four-staple codes are offered only where the model has the option; SetInteger looks the
  // code up without this test.
  if (IsOptionAvailable("StapleInMenu", "Staple4")) AppendValues(values, {2313, 2570, 2827, 3084});
  AppendValues(values, {1542, 1799, 5638, 5895});
  return true;
}

HRESULT CDdmAdpt_MarginEdge::GetInteger(DEVMODEW* devmode, DWORD size, WORD, int* value) {
  int stored = 0;
  if (FAILED(ReadID(devmode, size, 267, &stored))) return E_FAIL;
  // Must stay the inverse of the number table in SetInteger. Every edge from 1 to 4 has two stored
  // numbers, edge 3 for instance 1 and 3, so the edge can be read without the orientation or the
  // layout.
  static constexpr int kEdges[] = {0, 3, 4, 3, 2, 1, 1, 4, 2};  // by the stored number 0 to 8
  if (stored < 0 || stored > 8) return E_FAIL;
  if (value) *value = kEdges[stored];
  return S_OK;
}

HRESULT CDdmAdpt_MarginEdge::SetInteger(DEVMODEW* devmode, DWORD size, WORD, int value) {
  int layout = 1;
  int orientation = 1;
  int stored = 0;
  // An unreadable layout or orientation counts as 1, which leads to the first column of the table.
  if (ReadID(devmode, size, 295, &layout) != S_OK) layout = 1;
  if (ReadID(devmode, size, 7, &orientation) != S_OK) orientation = 1;
  // The stored number is read as the others are; the new one does not depend on it.
  if (ReadID(devmode, size, 267, &stored) != S_OK) stored = 0;
  (void)stored;
  // Zero is written before the layout and orientation are checked, so the margin edge can be
  // cleared under any of them.
  if (value == 0) return WriteID(devmode, size, 267, 0);
  if (value < 1 || value > 4) return E_FAIL;
  // The number kept in ID 267 by the edge, the orientation (ID 7) and
  // whether the N-up layout (ID 295) is square or oblong.
  static constexpr int kNumbers[4][4] = {{6, 5, 5, 6}, {8, 4, 4, 8}, {1, 3, 3, 1}, {2, 7, 7, 2}};
  const bool square = layout == 1 || layout == 4 || layout == 9 || layout == 16;
  const bool oblong = layout == 2 || layout == 8 || layout == 32;
  if ((orientation != 1 && orientation != 2) || (!square && !oblong)) return E_FAIL;
  // Columns 0 and 1 are orientation 1 with a square and an oblong layout, columns 2 and 3 the same
  // for orientation 2. Edge 3 with orientation 2 and layout 2 takes column 3 and stores 1, which
  // reads back as edge 3. A layout in neither group, such as 6, has already been refused.
  const int column = (orientation - 1) * 2 + (square ? 0 : 1);
  return WriteID(devmode, size, 267, kNumbers[value - 1][column]);
}

bool CDdmAdpt_MarginEdge::GetOptionValues(WORD, std::vector<int>& values) {
  AppendValues(values, {0, 1, 2, 3, 4});
  return true;
}

HRESULT CDdmAdpt_MixStaple::GetInteger(DEVMODEW* devmode, DWORD size, WORD, int* value) {
  int read = 0;
  std::string mixed;
  if (SUCCEEDED(ReadOption(devmode, size, "EnableMixSizePrint", mixed)) && mixed == "True") {
    std::string kind;
    if (SUCCEEDED(ReadOption(devmode, size, "StapleInMenu", kind))) {
      // Any kind not named here reads as 2, so "Staple4" is reported like "Staple2". Outside
      // mixed-size jobs, or when an option cannot be read, the answer stays 0 with S_OK.
      read = kind == "Staple1" ? 1 : kind == "Off" ? 0 : kind == "Stapless1" ? 3 : kind == "Stapless2" ? 4 : 2;
    }
  }
  if (value) *value = read;
  return S_OK;
}

HRESULT CDdmAdpt_MixStaple::SetInteger(DEVMODEW* devmode, DWORD size, WORD, int value) {
  static constexpr const char* kKinds[] = {"Off", "Staple1", "Staple2", "Stapless1", "Stapless2"};
  // A value outside 1 to 4 becomes "Off". "EnableMixSizePrint" is not touched, so unless it is
  // "True" the kind is stored but GetInteger still gives 0.
  WriteOption(devmode, size, "StapleInMenu", kKinds[value >= 1 && value <= 4 ? value : 0]);
  return S_OK;
}

bool CDdmAdpt_MixStaple::GetOptionValues(WORD, std::vector<int>& values) {
  AppendValues(values, {0, 1, 2, 3, 4});
  return true;
}

HRESULT CDdmAdpt_MixPunch::GetInteger(DEVMODEW* devmode, DWORD size, WORD, int* value) {
  std::string mixed;
  // Unlike the mixed-size staple read, a failed option read is passed to the caller and not
  // reported as 0. The punch option is read only when mixed sizes are on.
  if (HRESULT hr = ReadOption(devmode, size, "EnableMixSizePrint", mixed); FAILED(hr)) return hr;
  int read = 0;
  if (mixed == "True") {
    std::string punch;
    if (HRESULT hr = ReadOption(devmode, size, "PunchHoleInMenu", punch); FAILED(hr)) return hr;
    read = punch == "None" ? 0 : 1;
  }
  if (value) *value = read;
  return S_OK;
}

bool CDdmAdpt_MixPunch::GetOptionValues(WORD, std::vector<int>& values) {
  AppendValues(values, {0, 1});
  return true;
}

// ---------------------------------------------------------------------------
// Page layout
// ---------------------------------------------------------------------------

HRESULT CDdmAdpt_PageComposeType::GetInteger(DEVMODEW* devmode, DWORD size, WORD, int* value) {
  std::string layout;
  if (FAILED(ReadOption(devmode, size, "PageLayout", layout))) return E_FAIL;
  if (value) *value = layout == "Booklet" ? 2 : layout == "Poster" ? 1 : 0;
  return S_OK;
}

// Keeps "BookletLayout" in step with "PageLayout": it is "On" only together with "Booklet", and
// each other choice sets it "Off". Any value but 1 and 2 ends at "None".
HRESULT CDdmAdpt_PageComposeType::SetInteger(DEVMODEW* devmode, DWORD size, WORD, int value) {
  if (value == 1) {
    std::string pdl;
    // Checked before the first write, so a refused poster leaves both features as they were.
    if (!CurrentOption("PDLKind", pdl) || pdl == "PS") return E_FAIL;
    WriteOption(devmode, size, "BookletLayout", "Off");
    return WriteOption(devmode, size, "PageLayout", "Poster");
  }
  if (value == 2) {
    WriteOption(devmode, size, "BookletLayout", "On");
    return WriteOption(devmode, size, "PageLayout", "Booklet");
  }
  WriteOption(devmode, size, "BookletLayout", "Off");
  return WriteOption(devmode, size, "PageLayout", "None");
}

bool CDdmAdpt_PageComposeType::GetOptionValues(WORD, std::vector<int>& values) {
  AppendValues(values, {0, 2});
  std::string pdl;
  // Posters are offered under "PLW" only, a narrower test than that of SetInteger, which refuses
  // "PS" and an unreadable kind.
  if (CurrentOption("PDLKind", pdl) && pdl == "PLW") values.push_back(1);
  return true;
}

HRESULT CDdmAdpt_MixPageOrientation::GetInteger(DEVMODEW* devmode, DWORD size, WORD, int* value) {
  const bool listed = IsListedModelFamily(FamilyFromID(devmode, size));
  std::string option;
  if (FAILED(ReadOption(devmode, size, "MixPageOrientation", option))) return E_FAIL;
  // Landscape is 0 on the listed model families and 2 on the others; every other option text reads
  // as 1.
  if (value) *value = option != "Landscape" ? 1 : listed ? 0 : 2;
  return S_OK;
}

HRESULT CDdmAdpt_MixPageOrientation::SetInteger(DEVMODEW* devmode, DWORD size, WORD, int value) {
  const bool listed = IsListedModelFamily(FamilyFromID(devmode, size));
  // Must use the same family-dependent number as GetInteger. On a family that is not listed, 2
  // stores "Landscape" and 0 stores "Portrait", as does any other value.
  const bool landscape = value == (listed ? 0 : 2);
  return WriteOption(devmode, size, "MixPageOrientation", landscape ? "Landscape" : "Portrait");
}

bool CDdmAdpt_MixPageOrientation::GetOptionValues(WORD, std::vector<int>& values) {
  std::string model;
  // Without a model ID no values are given. There is no DEVMODE in this call, so the family comes
  // from the description and not from an ID as in the read and the write.
  if (FAILED(Manager()->GetGlobalAttributeString("*ModelID:", model))) return false;
  values.push_back(IsListedModelFamily(FamilyFromDescription()) ? 0 : 2);
  values.push_back(1);
  return true;
}

}  // namespace Qvpf
