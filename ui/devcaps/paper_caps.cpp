/*
 * Answers three device capability queries, for paper ids, paper sizes and paper names, from one
 * list of entries. BuildList joins the model's "PaperSize" options with forms read from the print
 * spooler, and a list that is not empty is kept for later calls. Compute fills the list and passes
 * on to CopyOut, which writes one value per entry in list order. ComputeAndStore runs Compute and
 * then puts the answers into the cache. ReadLongTerm, NeedsFreshList and IsChanged help to decide
 * whether a stored answer still serves.
 */
#include "ui/devcaps/paper_caps.h"

#include <cstring>

#include "common/number_text.h"
#include "common/os_generation.h"
#include "common/ui_language.h"
#include "devmodel/idevice_model_mgr.h"
#include "features/form.h"
#include "features/paper_text.h"
#include "platform/layer.h"
#include "platform/spooler.h"

namespace Qvpf {
namespace {

// Whether the system is 6.1 or later, asked once.
CachedVersionCheck g_os61{6, 1};
plat::ResetRegistration g_reset("Qvpf.PaperCaps", plat::ResetRank::kCachedAnswers, [] { g_os61.outcome.store(0); });

// One name takes 64 UTF-16 units, which is 128 bytes. GetDataSize uses the same 128, so the two
// must change together.
constexpr std::size_t kPaperNameCells = 64;
// The id of the custom-size entry. AddDevmodeForm and NeedsFreshList leave it out because it does
// not number a spooler form.
constexpr DWORD kPaperUser = 256;

}  // namespace

CDevCap_PaperCaps::CDevCap_PaperCaps(IDeviceModelMgr* model, CDevCapsCache* cache, HANDLE printer, bool postscript)
    : CDevCaps(model, cache, kFullReplacement), postscript_(postscript), printer_(printer) {}

CDevCap_PaperCaps_PS::CDevCap_PaperCaps_PS(IDeviceModelMgr* model, CDevCapsCache* cache, HANDLE printer)
    : CDevCap_PaperCaps(model, cache, printer, true) {
  // Read here, before a BuildList can run, because AddOption looks up second forms in this vector
  // by position.
  ps_forms_ = EnumSpoolerForms();
}

std::vector<CDevCap_PaperCaps::PsForm> CDevCap_PaperCaps::EnumSpoolerForms() {
  std::vector<PsForm> forms;
  DWORD needed = 0, returned = 0;
  // The first call passes no buffer and only asks for the size in bytes. A size of 0 means there
  // is nothing to read.
  EnumFormsW(printer_, 1, nullptr, 0, &needed, &returned);
  if (needed == 0) return forms;
  std::vector<BYTE> buffer(needed);
  if (!EnumFormsW(printer_, 1, buffer.data(), needed, &needed, &returned)) return forms;
  const auto* records = reinterpret_cast<const FORM_INFO_1W*>(buffer.data());
  // The records and their names lie in the local buffer, so each name is copied out. A form
  // without a name still gets an entry, since other methods find forms by their position.
  for (DWORD i = 0; i < returned; ++i)
    forms.push_back({records[i].pName ? std::u16string(records[i].pName) : std::u16string(), records[i].Size});
  return forms;
}

bool CDevCap_PaperCaps::GetValueName(WORD index, std::u16string& name) {
  switch (index) {
    case kDcPapers: name = u"DC_PAPERS"; return true;
    case kDcPaperSize: name = u"DC_PAPERSIZE"; return true;
    case kDcPaperNames: name = u"DC_PAPERNAMES"; return true;
    default: return false;
  }
}

// Bytes for count entries: a 16-bit id, two 32-bit lengths or a 64-unit name each. For 3 entries
// that is 6, 24 or 384 bytes.
DWORD CDevCap_PaperCaps::GetDataSize(WORD index, DWORD count) {
  switch (index) {
    case kDcPapers: return 2 * count;
    case kDcPaperSize: return 8 * count;
    case kDcPaperNames: return 128 * count;
    default: return 0;
  }
}

// Spooler form sizes are in thousandths of a millimetre and the entries use tenths. A form of
// 210000 by 297000 becomes 2100 by 2970; a remainder is cut off.
void CDevCap_PaperCaps::ConvertSize(LONG& width, LONG& length) {
  width /= 100;
  length /= 100;
}

bool CDevCap_PaperCaps::GetFormName(const std::string& keyword, std::u16string& name) {
  DWORD type = 0;
  const BYTE* data = nullptr;
  DWORD size = 0;
  if (!Model() || FAILED(Model()->GetOptionAttribute("PaperSize", keyword.c_str(), "FormName", &type, &data, &size, 0)) ||
      !data)
    return false;
  name = AnswerWideOf(type, data, size);
  return true;
}

bool CDevCap_PaperCaps::GetDisplayName(const std::string& keyword, std::u16string& name, WORD language) {
  return Model() && Model()->GetOptionDisplayNameW("PaperSize", keyword, name, language);
}

// PostScript lists papers under their form names, the other variant under their display names.
const std::u16string& CDevCap_PaperCaps::GetEntryName(const FormInfo& entry) {
  return postscript_ ? entry.FormName : entry.DisplayNameBase;
}

bool CDevCap_PaperCaps::GetPaperDimension(const std::string& keyword, LONG& width, LONG& length) {
  return ReadPaperDimension(Model(), keyword, width, length);
}

bool CDevCap_PaperCaps::GetFormId(const std::string& keyword, DWORD& id) {
  std::vector<std::string> values;
  if (!Model() || FAILED(Model()->GetOptionAttributeValues("PaperSize", keyword.c_str(), "FormID", values)) ||
      values.empty())
    return false;
  return ParseUnsignedDecimal(values.front(), &id);
}

// Gives 0 when the attribute is missing or shorter than 4 bytes, the same as a stored 0.
// CDevCap_PaperCaps_PS::AddOption looks for a second form only for type 0.
int CDevCap_PaperCaps::GetFormType(const std::string& keyword) {
  DWORD type = 0;
  const BYTE* data = nullptr;
  DWORD size = 0;
  if (!Model() || FAILED(Model()->GetOptionAttribute("PaperSize", keyword.c_str(), "FormType", &type, &data, &size, 0)) ||
      !data || size < 4)
    return 0;
  std::int32_t value = 0;
  std::memcpy(&value, data, sizeof value);
  return value;
}

void CDevCap_PaperCaps::AddOption(const std::string& keyword) {
  DWORD id = 0;
  std::u16string display, form;
  LONG width = 0, length = 0;
  // An option must have all four values to be listed. One that lacks any of them is passed over,
  // so no half-filled entry reaches the copy methods.
  if (!GetFormId(keyword, id) || !GetDisplayName(keyword, display, 0) || !GetFormName(keyword, form) ||
      !GetPaperDimension(keyword, width, length))
    return;
  FormInfo entry;
  entry.FormID = static_cast<std::int32_t>(id);
  entry.Width = width;
  entry.Length = length;
  entry.FormType = GetFormType(keyword);
  entry.Keyword = keyword;
  entry.FormName = form;
  entry.DisplayNameBase = display;
  entries_.push_back(std::move(entry));
}

void CDevCap_PaperCaps_PS::AddOption(const std::string& keyword) {
  const std::size_t before = entries_.size();
  CDevCap_PaperCaps::AddOption(keyword);
  // An unchanged size means the base method passed the option over; back() would then be another
  // option's entry, or the list would be empty.
  if (entries_.size() == before || entries_.back().FormType != 0) return;
  std::vector<std::string> values;
  DWORD n = 0;
  if (FAILED(Model()->GetOptionAttributeValues("PaperSize", keyword.c_str(), "*dmPaperSize:", values)) ||
      values.empty() || !ParseUnsignedDecimal(values.front(), &n))
    return;
  const FormInfo& base = entries_.back();
  // The number is a 1-based position in ps_forms_: 9 reads element 8. A number equal to the first
  // entry's id would list that id twice, and 0 or one past the end names no form.
  if (n == static_cast<DWORD>(base.FormID) || n == 0 || n > ps_forms_.size()) return;
  // A copy, not a reference, because the push_back below can move the vector's storage. Keyword
  // and display name stay those of the option; id, size and form name come from the spooler form.
  FormInfo second = base;
  second.FormID = static_cast<std::int32_t>(n);
  LONG width = ps_forms_[n - 1].size.cx, length = ps_forms_[n - 1].size.cy;
  ConvertSize(width, length);
  second.Width = width;
  second.Length = length;
  second.FormName = ps_forms_[n - 1].name;
  entries_.push_back(std::move(second));
}

void CDevCap_PaperCaps::AddOptions(const std::vector<std::string>& keywords) {
  for (const auto& keyword : keywords) AddOption(keyword);
}

void CDevCap_PaperCaps::AddDevmodeForm() {
  if (postscript_ || !Model()) return;
  const DEVMODEW* devmode = Model()->GetPublicDevmode();
  if (!devmode) return;
  const DWORD d = devmode->dmPaperSize;
  // The devmode's id serves as a 1-based position in spooler_forms_, so the upper bound must be
  // tested before the lookup below.
  if (d == 0 || d == kPaperUser || !forms_loaded_ || d > spooler_forms_.size()) return;
  // An id that an option already gave is not listed a second time.
  for (const auto& entry : entries_)
    if (static_cast<DWORD>(entry.FormID) == d) return;
  std::string keyword;
  // A spooler form has no option keyword of its own, so the entry takes that of the option now
  // selected.
  if (FAILED(Model()->GetOptionString("PaperSize", keyword))) return;
  FormInfo entry;
  entry.FormID = static_cast<std::int32_t>(d);
  LONG width = spooler_forms_[d - 1].size.cx, length = spooler_forms_[d - 1].size.cy;
  ConvertSize(width, length);
  entry.Width = width;
  entry.Length = length;
  entry.Keyword = keyword;
  entry.FormName = spooler_forms_[d - 1].name;
  entry.DisplayNameBase = spooler_forms_[d - 1].name;
  entries_.push_back(std::move(entry));
}

bool CDevCap_PaperCaps::BuildList() {
  if (!entries_.empty()) return true;
  if (!Model()) return false;
  // The flag, not the vector, records that the spooler was asked, so an empty answer is not asked
  // for again. This must come before AddDevmodeForm, which does nothing until the flag is set.
  if (!forms_loaded_) {
    spooler_forms_ = EnumSpoolerForms();
    forms_loaded_ = true;
  }
  std::vector<std::string> keywords;
  if (FAILED(Model()->GetOptionNames("PaperSize", keywords, 23))) return false;
  AddOptions(keywords);
  AddDevmodeForm();
  return true;
}

bool CDevCap_PaperCaps_PS::BuildList() {
  if (!entries_.empty()) return true;
  if (!Model()) return false;
  std::vector<std::string> keywords;
  if (FAILED(Model()->GetOptionNames("PaperSize", keywords, 23))) return false;
  AddOptions(keywords);
  // The custom size last, as large as the default paper.  Without it the list
  // is dropped whole, so that every request answers alike.
  std::vector<std::string> defaults;
  LONG width = 0, length = 0;
  std::u16string name;
  if (FAILED(Model()->GetFeatureAttributeValues("PaperSize", "DefaultOption", defaults)) || defaults.empty() ||
      !GetPaperDimension(defaults.front(), width, length) || !GetDisplayName("SpecifySize", name, 0)) {
    // Emptying the list also lets the next call start over, since a list with entries counts as
    // built.
    entries_.clear();
    return false;
  }
  FormInfo entry;
  entry.FormID = static_cast<std::int32_t>(kPaperUser);
  entry.Width = width;
  entry.Length = length;
  entry.Keyword = "SpecifySize";
  entry.FormName = name;
  entry.DisplayNameBase = name;
  entries_.push_back(std::move(entry));
  return true;
}

void CDevCap_PaperCaps::CopyPaperIds(void* output) {
  auto* out = static_cast<BYTE*>(output);
  for (const auto& entry : entries_) {
    // Only the low 16 bits of the id go out: 9 stays 9, while 70000 would become 4464.
    const WORD id = static_cast<WORD>(entry.FormID);
    std::memcpy(out, &id, sizeof id);
    out += sizeof id;
  }
}

void CDevCap_PaperCaps::CopyPaperNames(void* output) {
  auto* out = static_cast<BYTE*>(output);
  // Every name fills a cell of fixed width, so the name of entry i starts at byte 128 * i. The
  // output must have room for all entries, as GetDataSize computes it.
  WCHAR cell[kPaperNameCells];
  for (const auto& entry : entries_) {
    CopyNameCell(cell, kPaperNameCells, GetEntryName(entry));
    std::memcpy(out, cell, sizeof cell);
    out += sizeof cell;
  }
}

void CDevCap_PaperCaps::CopyPaperSizes(void* output) {
  auto* out = static_cast<BYTE*>(output);
  for (const auto& entry : entries_) {
    const LONG point[2] = {entry.Width, entry.Length};
    std::memcpy(out, point, sizeof point);
    out += sizeof point;
  }
}

// Any index other than the two tested gets the sizes, so callers must pass only the three paper
// indexes.
void CDevCap_PaperCaps::CopyOut(WORD index, void* output) {
  if (index == kDcPapers)
    CopyPaperIds(output);
  else if (index == kDcPaperNames)
    CopyPaperNames(output);
  else
    CopyPaperSizes(output);
}

bool CDevCap_PaperCaps::Compute(WORD index, void* output, DWORD, DWORD* result) {
  if (!BuildList()) return false;
  // Without an output buffer only the number of entries is given, from which a caller can work out
  // the buffer size. The result counts entries, not bytes.
  if (output) CopyOut(index, output);
  if (result) *result = static_cast<DWORD>(entries_.size());
  return true;
}

bool CDevCap_PaperCaps::NeedsFreshList(bool pass) {
  if (postscript_ || !pass || !Model()) return false;
  const DEVMODEW* devmode = Model()->GetPublicDevmode();
  if (!devmode) return false;
  const DWORD d = devmode->dmPaperSize;
  // Such an id can make AddDevmodeForm add an entry, so the list depends on the devmode and a
  // stored one may not fit. Ids 9 and 256 give false, 119 gives true.
  return d != 0 && d != kPaperUser && d > 118;
}

bool CDevCap_PaperCaps::ReadLongTerm(WORD index, void* output, DWORD old_result, DWORD* result, bool pass) {
  if (!Cache() || !Cache()->IsLocalPrinter() || Cache()->IsFormCheckPending()) return false;
  // The base method runs first and may already have filled output and result when the next line
  // turns the answer down. After false the caller must not use them.
  if (!CDevCaps::ReadLongTerm(index, output, old_result, result, pass)) return false;
  return !NeedsFreshList(pass);
}

void CDevCap_PaperCaps::SaveShortTerm(WORD index, const void* output, DWORD count) {
  CDevCaps::SaveShortTerm(index, output, count);
  // The language is noted only when names were really written, not when just their number was
  // asked for.
  if (index == kDcPaperNames && output && Cache()) Cache()->WriteUserLanguage(kDcPaperNames);
}

bool CDevCap_PaperCaps::IsChanged(WORD, int store_kind) {
  // Only store kind 1 is also checked against the form database; the other kinds depend on the
  // flag alone.
  if (store_kind == 1 && Cache() && !Cache()->IsFormDatabaseUnchanged()) return true;
  return FlagIsOn("CapsPapersChanged");
}

bool CDevCap_PaperCaps::CopyAndSaveLongTerm(WORD index, void* buffer, DWORD count, int store_kind, WORD language) {
  if (buffer) CopyOut(index, buffer);
  return SaveLongTerm(index, buffer, count, store_kind, language);
}

bool CDevCap_PaperCaps::SaveAllLongTerm(DWORD count, int store_kind) {
  // All three answers are stored from the same list, so their counts and order agree. An empty
  // list has no buffer and is stored as a null pointer with count 0.
  for (WORD index : {kDcPapers, kDcPaperSize, kDcPaperNames}) {
    std::vector<BYTE> buffer(GetDataSize(index, count));
    if (!CopyAndSaveLongTerm(index, buffer.empty() ? nullptr : buffer.data(), count, store_kind, 0)) return false;
  }
  return true;
}

bool CDevCap_PaperCaps::SaveNamesForOtherLanguages(DWORD count) {
  bool written = false;
  const WORD own = GetUserUILanguage();
  for (DWORD language : SupportedUILanguages) {
    if (language == own) continue;
    std::vector<BYTE> buffer(GetDataSize(kDcPaperNames, count));
    WCHAR cell[kPaperNameCells];
    std::size_t offset = 0;
    for (const auto& entry : entries_) {
      // The buffer holds count cells; this stops the copy if the list is longer than count.
      if (offset + sizeof cell > buffer.size()) break;
      std::u16string name;
      // Form names are the same in every language. A display name missing in this language leaves
      // an empty cell, so that later names stay level with their ids and sizes.
      if (postscript_)
        name = entry.FormName;
      else if (!GetDisplayName(entry.Keyword, name, static_cast<WORD>(language)))
        name.clear();
      CopyNameCell(cell, kPaperNameCells, name);
      std::memcpy(buffer.data() + offset, cell, sizeof cell);
      offset += sizeof cell;
    }
    written = SaveLongTerm(kDcPaperNames, buffer.empty() ? nullptr : buffer.data(), count, 1,
                           static_cast<WORD>(language));
  }
  return written;
}

bool CDevCap_PaperCaps::ComputeAndStore(WORD index, void* output, DWORD old_result, DWORD* result, int store_kind) {
  // The spooler's forms may have changed since the process-wide list read them.
  if (g_os61.Get()) {
    // Must come before Compute, which may build the list from the model's options.
    if (CForm* forms = CForm::GetInstance(Model())) forms->Reload();
  }
  // A local count, because the stores below need it even when the caller passes no result.
  DWORD count = 0;
  if (!Compute(index, output, old_result, &count)) return false;
  if (result) *result = count;
  if (!Cache()) return true;
  // Whichever index was asked for, all three answers are stored. The caller has its answer by now,
  // so a failed store does not change the return value.
  SaveAllLongTerm(count, store_kind);
  if (store_kind == 1) {
    SaveNamesForOtherLanguages(count);
    Cache()->WriteMachineFormDatabaseTime();
  } else if (store_kind == 2) {
    Cache()->WriteUserFormDatabaseTime();
  }
  Cache()->WriteUserLanguage(index);
  return true;
}

}  // namespace Qvpf
