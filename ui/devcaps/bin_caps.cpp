/*
 * Answers the device-capability queries for the printer's input bins, as a list of numbers or of
 * names. BuildList collects the bins once into entries_, and both answers are copied from there,
 * so the number and the name at the same position belong to the same bin. Compute only answers;
 * ComputeAndStore also saves both lists to the long-term cache, and for store kind 1 the names in
 * the other supported languages as well.
 */
#include "ui/devcaps/bin_caps.h"

#include <cstring>

#include "common/number_text.h"
#include "common/printer_info.h"
#include "common/ui_language.h"
#include "constraints/cst_handler.h"
#include "constraints/cst_info.h"
#include "devmodel/dxd_loader.h"
#include "devmodel/idevice_model_mgr.h"
#include "features/preconfig_dme.h"

namespace Qvpf {
namespace {

constexpr WORD kBinFormSource = 15;
constexpr std::size_t kBinNameCells = 24;

}  // namespace

bool CDevCap_InputBinCaps::GetValueName(WORD index, std::u16string& name) {
  if (index == kDcBins)
    name = u"DC_BINS";
  else if (index == kDcBinNames)
    name = u"DC_BINNAMES";
  else
    return false;
  return true;
}

// A number takes 2 bytes and a name cell 24 characters of 2 bytes: three bins need 6 bytes for
// DC_BINS and 144 for DC_BINNAMES.
DWORD CDevCap_InputBinCaps::GetDataSize(WORD index, DWORD count) {
  if (index == kDcBins) return 2 * count;
  if (index == kDcBinNames) return 48 * count;
  return 0;
}

// The bin's number is the first "*DdmMap:" value of its option. An option without one has no
// number to report, and BuildBinList leaves it out.
bool CDevCap_InputBinCaps::BinIdOf(const std::string& keyword, WORD& id) {
  std::vector<std::string> values;
  if (FAILED(Model()->GetOptionAttributeValues("InputBin", keyword.c_str(), "*DdmMap:", values)) || values.empty())
    return false;
  id = static_cast<WORD>(StringToUInt(values.front()));
  return true;
}

bool CDevCap_InputBinCaps::NameIn(const BinEntry& entry, WORD language, std::u16string& name) {
  // This keyword marks the form-source entry and is not an "InputBin" option, so its name comes
  // from "DefaultSource" instead.
  if (entry.keyword == "PaperTraySelectionMethod")
    return Model()->GetOptionDisplayNameW("DefaultSource", "FormSource", name, language);
  return Model()->GetOptionDisplayNameW("InputBin", entry.keyword, name, language);
}

void CDevCap_InputBinCaps::BuildBinList(const std::vector<std::string>& keywords, std::vector<BinEntry>& entries,
                                        WORD language) {
  // The form-source entry first, unless the application chooses the tray.
  std::string method;
  if (SUCCEEDED(Model()->GetOptionString("PaperTraySelectionMethod", method)) && method != "Application") {
    BinEntry entry;
    entry.keyword = "PaperTraySelectionMethod";
    entry.id = kBinFormSource;
    std::u16string name;
    // A missing name leaves the cell blank but keeps the entry, whereas an ordinary bin without a
    // name is dropped further down.
    if (!NameIn(entry, language, name)) name.clear();
    CopyNameCell(entry.name, kBinNameCells, name);
    entries.push_back(entry);
  }

  // The bin pairs a customised driver's devmode emulation changes.
  std::vector<PreConfigSourcePair> pairs;
  {
    // Owns a section loaded from the file for as long as `dme` points to it; data from the holder
    // stays the holder's. The pairs are copied out before either the list or the section is
    // released.
    PreConfigDmeDataPtr own;
    const PreConfigDmeData* dme = nullptr;
    if (CPreConfigHolder* holder = Model()->GetPreConfiguration()) {
      dme = holder->GetDmeData();
    } else {
      const std::u16string path = FindDependentFile(printer_, u".cfg");
      if (!path.empty()) {
        own.reset(LoadPreConfigDmeSection(path, 1));
        dme = own.get();
      }
    }
    std::string emulation;
    if (dme && SUCCEEDED(Model()->GetOptionString("DevmodeEmulation", emulation)) && emulation == "On") {
      DWORD count = 0;
      PreConfigSourcePair* list = nullptr;
      if (GetPreConfigSourceList(dme, &count, &list) == 1 && list) pairs.assign(list, list + count);
      FreePreConfigSourceList(list);
    }
  }

  std::vector<BinEntry> options;
  for (const auto& keyword : keywords) {
    BinEntry entry;
    entry.keyword = keyword;
    std::u16string name;
    if (!BinIdOf(keyword, entry.id) || !Model()->GetOptionDisplayNameW("InputBin", keyword, name, language)) continue;
    CopyNameCell(entry.name, kBinNameCells, name);
    options.push_back(entry);
  }

  std::vector<BinEntry> listed;
  if (pairs.empty()) {
    listed = options;
  } else {
    for (const auto& entry : options) {
      bool remapped_to = false;
      // An option already using a pair's windows_value gives way to the remapped bin. With options
      // 2 and 260 and a pair of driver_value 2 and windows_value 260, option 260 is dropped, and
      // bin 2 is listed under 2 and again, with its own name, under 260.
      for (const auto& pair : pairs) remapped_to = remapped_to || pair.windows_value == entry.id;
      if (!remapped_to) listed.push_back(entry);
    }
    for (const auto& pair : pairs) {
      for (const auto& entry : options) {
        // A pair whose driver_value matches no option adds nothing; otherwise the first match
        // alone is copied.
        if (entry.id != pair.driver_value) continue;
        BinEntry copy = entry;
        copy.id = static_cast<WORD>(pair.windows_value);
        listed.push_back(copy);
        break;
      }
    }
  }

  // Bins whose option a rule hides go, whatever number they answer under.
  std::vector<WORD> hidden;
  CDeviceDescription_PlugIn* description = Model()->GetDescription();
  if (!description) {
    try {
      description = CDXDSingleton::GetInstance()->GetDescription(printer_);
    } catch (const std::exception&) {
      // Without a description there are no rules to ask, so a failed load leaves the bins
      // unfiltered rather than failing the query.
      description = nullptr;
    }
  }
  if (description) {
    if (auto handler = CCstHandler::Create(description, Model())) {
      CCstOptionsInfo info;
      handler->GetOptionsInfo(nullptr, 0, "InputBin", info);
      for (const auto& record : info.GetList()) {
        WORD id = 0;
        if (record.state == kConstraintHide && BinIdOf(record.option, id)) hidden.push_back(id);
      }
    }
  }
  for (const auto& entry : listed) {
    bool hide = false;
    for (WORD id : hidden) hide = hide || id == entry.id;
    if (!hide) entries.push_back(entry);
  }
}

bool CDevCap_InputBinCaps::BuildList(WORD language) {
  // A filled list is reused whatever `language` is passed, so the first successful call fixes the
  // language of the names. An empty list is built anew on the next call.
  if (!entries_.empty()) return true;
  if (!Model()) return false;
  std::vector<std::string> keywords;
  if (FAILED(Model()->GetOptionNames("InputBin", keywords, 0))) return false;
  BuildBinList(keywords, entries_, language);
  return true;
}

// Numbers are packed without gaps, so `output` must have room for GetDataSize(kDcBins, entry
// count) bytes.
void CDevCap_InputBinCaps::CopyBinIds(void* output) {
  auto* out = static_cast<BYTE*>(output);
  for (const auto& entry : entries_) {
    std::memcpy(out, &entry.id, sizeof entry.id);
    out += sizeof entry.id;
  }
}

void CDevCap_InputBinCaps::CopyBinNames(void* output) {
  auto* out = static_cast<BYTE*>(output);
  for (const auto& entry : entries_) {
    std::memcpy(out, entry.name, sizeof entry.name);
    out += sizeof entry.name;
  }
}

void CDevCap_InputBinCaps::CopyOut(WORD index, void* output) {
  if (index == kDcBins)
    CopyBinIds(output);
  else
    CopyBinNames(output);
}

bool CDevCap_InputBinCaps::Compute(WORD index, void* output, DWORD, DWORD* result) {
  if (!BuildList(0)) return false;
  // With a null `output` just the count is reported, which lets a caller size its buffer first.
  if (output) CopyOut(index, output);
  if (result) *result = static_cast<DWORD>(entries_.size());
  return true;
}

bool CDevCap_InputBinCaps::ComputeAndStore(WORD index, void* output, DWORD old_result, DWORD* result,
                                           int store_kind) {
  DWORD count = 0;
  if (!Compute(index, output, old_result, &count)) return false;
  if (result) *result = count;
  // The answer is already complete here, so having no cache still counts as success.
  if (!Cache()) return true;
  bool saved = true;
  // Both lists are saved whichever one was asked for, since entries_ already holds them. A failed
  // save skips the remaining one but does not change the return value.
  for (WORD kind : {kDcBins, kDcBinNames}) {
    if (!saved) break;
    std::vector<BYTE> buffer(GetDataSize(kind, count));
    if (!buffer.empty()) CopyOut(kind, buffer.data());
    saved = SaveLongTerm(kind, buffer.empty() ? nullptr : buffer.data(), count, store_kind, 0);
  }
  // Only names are stored per language, as the numbers are the same in all of them. The user's own
  // language is skipped.
  if (store_kind == 1) {
    const WORD own = GetUserUILanguage();
    for (DWORD language : SupportedUILanguages) {
      if (language == own) continue;
      std::vector<BYTE> buffer(GetDataSize(kDcBinNames, count));
      std::size_t offset = 0;
      for (const auto& entry : entries_) {
        // Starts from a copy, so a bin without a name in this language keeps the one already
        // built.
        BinEntry named = entry;
        std::u16string name;
        if (NameIn(entry, static_cast<WORD>(language), name)) CopyNameCell(named.name, kBinNameCells, name);
        std::memcpy(buffer.data() + offset, named.name, sizeof named.name);
        offset += sizeof named.name;
      }
      SaveLongTerm(kDcBinNames, buffer.empty() ? nullptr : buffer.data(), count, 1, static_cast<WORD>(language));
    }
  }
  Cache()->WriteUserLanguage(index);
  return true;
}

}  // namespace Qvpf
