/*
 * Answers the render core's questions about a job from what hangs on the PDEV object: its device
 * model, its document information and its printer handle. The bridges that need these pointers
 * check them before use. Building the job header is the largest task: the job-owner information is
 * filled if it is still empty, the settings are adjusted, and then the ticket and PJL makers write
 * into one string that is handed over as a heap block.
 */
#include "render/entry/oem_bridges.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/code_page_conversion.h"
#include "common/job_client_id.h"
#include "common/number_text.h"
#include "common/printer_data.h"
#include "common/resource_handler.h"
#include "common/string_codec.h"
#include "constraints/constraint_macro.h"
#include "devmodel/dxd_loader.h"
#include "devmodel/idevice_model_mgr.h"
#include "features/preconfig_info.h"
#include "jobheader/pjl_maker.h"
#include "platform/spooler.h"
#include "render/core/rm_pdev.h"
#include "render/core/vpif/vpif_ticket.h"
#include "render/entry/oem_pdev.h"
#include "settings/finishing_rules.h"
#include "settings/rule_helpers.h"

namespace Qvpf {

namespace {

constexpr char16_t kStringDllValue[] = u"ResourseStringdll";

IDeviceModelMgr* ManagerOf(COemPDEVUni* pdev) { return pdev ? pdev->GetDeviceModelMgr() : nullptr; }

// The size counts the terminator, so a value of 16 characters needs 17 bytes. The check comes
// before the copy, and callers rely on a refused value leaving the output untouched.
bool Copy(const std::string& value, std::size_t size, char* out) {
  if (!out || value.size() + 1 > size) return false;
  std::memcpy(out, value.c_str(), value.size() + 1);
  return true;
}

bool CopyWide(const std::u16string& value, std::size_t count, WCHAR* out) {
  if (!out || value.size() + 1 > count) return false;
  std::memcpy(out, value.c_str(), (value.size() + 1) * sizeof(WCHAR));
  return true;
}

}  // namespace

bool OemGetSettingValue(COemPDEVUni* pdev, const char* setting, WORD size, char* out) {
  IDeviceModelMgr* manager = ManagerOf(pdev);
  std::string value;
  if (!manager || !setting || manager->GetOptionString(setting, value) != S_OK) return false;
  return Copy(value, size, out);
}

bool OemGetDeviceKeyword(COemPDEVUni* pdev, const char* keyword, WORD size, char* out) {
  return pdev && pdev->GetDeviceKeyword(keyword, size, out);
}

bool OemGetFeatureAttribute(COemPDEVUni* pdev, const char* feature, const char* attribute, WORD size, char* out) {
  return pdev && pdev->GetFeatureAttribute(feature, attribute, size, out);
}

bool OemGetPjlMaxLength(COemPDEVUni* pdev, const char* option, DWORD* value) {
  IDeviceModelMgr* manager = ManagerOf(pdev);
  std::vector<std::string> values;
  if (!manager || !option || !value ||
      manager->GetOptionAttributeValues("PJLInfo", option, "*MaxLength:", values) != S_OK || values.empty())
    return false;
  DWORD parsed = 0;
  if (!ParseUnsignedDecimal(values[0].c_str(), &parsed)) return false;
  *value = parsed;
  return true;
}

bool OemPaperTypeAllowsDuplex(COemPDEVUni* pdev, const char* paper_type) {
  IDeviceModelMgr* manager = ManagerOf(pdev);
  if (!manager || !paper_type) return false;
  std::vector<std::string> allowed;
  if (!EvaluateConstraintMacro(manager->GetDescription(), manager, "@CM_PaperType_CanSelectWhen_Duplex",
                               "BypassPaperType", allowed))
    return false;
  for (const std::string& option : allowed)
    if (option == paper_type) return true;
  return false;
}

bool OemGetJobClientId(HANDLE printer, COemPDEVUni* pdev, char* out) {
  IDeviceModelMgr* manager = ManagerOf(pdev);
  std::string version;
  if (!manager || !out || manager->GetOptionString("JobMon_IF_Version", version) != S_OK) return false;
  if (StringToUInt(version) < 256) return false;
  std::u16string key;
  // The key lookup can throw. The exception ends here as a plain refusal, so that it does not
  // unwind into the render core.
  try {
    key = GetDriverRegistryKeyPath(printer);
  } catch (const std::exception&) {
    return false;
  }
  if (key.size() > 259) key.resize(259);
  WCHAR id[49] = {};
  if (JCID::GetJobClientId(id, 49, key.c_str()) != 0) return false;
  const std::string ansi = WideToAnsi(id);
  return Copy(ansi, 64, out);
}

// A name stored with the printer wins; the description is searched only when the stored one is
// missing or empty. Either name is cut to 259 characters, so that it fits 260 with its terminator.
bool OemGetResourceStringDllPath(COemPDEVUni* pdev, WCHAR* out) {
  if (!pdev || !out) return false;
  std::u16string path;
  if (GetPrinterDataString(pdev->GetPrinter(), u"", kStringDllValue, path) && !path.empty()) {
    if (path.size() > 259) path.resize(259);
    return CopyWide(path, 260, out);
  }
  if (!pdev->GetDescription()) return false;
  std::u16string names;
  if (!GetDefaultResourceDll(pdev->GetDescription(), u"String", names)) return false;
  // Of several names separated by commas the last is taken: "a.dll,b.dll" gives "b.dll". Without a
  // comma the whole text is the name.
  const std::size_t comma = names.rfind(u',');
  path = comma == std::u16string::npos ? names : names.substr(comma + 1);
  if (path.size() > 259) path.resize(259);
  CopyWide(path, 260, out);
  // Kept for the next call; a printer that cannot be written keeps nothing.
  DWORD needed = 0;
  // This call passes no buffer and only asks for the size. The level 4 record then supplies the
  // printer's name, which is needed to open a second handle with full access for writing. The
  // output is already filled, so a failure from here on does not change the result.
  GetPrinterW(pdev->GetPrinter(), 4, nullptr, 0, &needed);
  if (needed) {
    std::vector<BYTE> info(needed);
    if (GetPrinterW(pdev->GetPrinter(), 4, info.data(), needed, &needed)) {
      PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
      HANDLE full = nullptr;
      if (OpenPrinterW(reinterpret_cast<PRINTER_INFO_4W*>(info.data())->pPrinterName, &full, &defaults)) {
        SetPrinterDataString(full, u"", kStringDllValue, path);
        ClosePrinter(full);
      }
    }
  }
  return true;
}

int OemGetJobOwnerText(char* out, DocumentInfoUni* document) {
  if (out && document) Copy(document->job_owner.GetString(17), 256, out);
  return 1;
}

bool OemCopyJobOwnerInfo(COemPDEVUni* pdev, BYTE* record) {
  DocumentInfoUni* document = pdev ? pdev->GetDocumentInfo() : nullptr;
  if (!document || !record) return false;
  // Offsets and sizes are in bytes and the fields lie end to end, the last one ending at 1590 +
  // 522 = 2112, which is kJobOwnerRecordSize. A field of 522 bytes holds 260 characters and a
  // terminator.
  const struct {
    DWORD entry;
    DWORD offset;
    DWORD size;
  } places[] = {{5, 0, 522}, {6, 1044, 32}, {2, 522, 522}, {3, 1076, 514}, {4, 1590, 522}};
  for (const auto& place : places) {
    // An entry that is unset, unreadable or too long is skipped, and its bytes in the record stay
    // as the caller left them.
    if (!document->job_owner.IsSet(place.entry)) continue;
    std::u16string text;
    if (!document->job_owner.GetValueAsWide(place.entry, text, place.size)) continue;
    if ((text.size() + 1) * sizeof(WCHAR) > place.size) continue;
    std::memcpy(record + place.offset, text.c_str(), (text.size() + 1) * sizeof(WCHAR));
  }
  return true;
}

bool IsOutputColorEnforced(const CPreConfigInfo& info) {
  std::string option;
  return info.FindEnforcedOption("OutputColor", option);
}

bool OemIsOutputColorPreConfigured(HANDLE printer) { return IsOutputColorEnforced(CPreConfigInfo(printer)); }

void OemEncodePassword(const char* password, char* out) {
  if (!out) return;
  // Emptied first, so that a null password and an encoded form refused by Copy both end as an
  // empty text.
  out[0] = '\0';
  if (!password) return;
  const std::string encoded = ScrambleAndEncodeBase64(password);
  // A cut encoded form would decode to another password: it is refused.
  Copy(encoded, 17, out);
}

const WCHAR* OemFindDeviceFont(const WCHAR* table, DWORD records, const char* name) {
  if (!table || !name) return nullptr;
  // Code page 932 is tried first, and UTF-8 only when that yields nothing. An empty name matches
  // no record, because the search stops at the first record without a name.
  std::u16string wanted = name[0] ? MultiByteToWide(name, 932) : std::u16string();
  if (wanted.empty() && name[0]) wanted = Utf8ToWide(name);
  for (DWORD i = 0; i < records; ++i) {
    const WCHAR* record = table + i * kDeviceFontRecordChars;
    const WCHAR* font = record + 64;
    if (font[0] == 0) return nullptr;
    // The name field has 96 - 64 = 32 characters and may fill them without a terminator, so the
    // scan is bounded by the field.
    std::size_t n = 0;
    while (n < kDeviceFontRecordChars - 64 && font[n]) ++n;
    if (std::u16string(font, n) == wanted) return record;
  }
  return nullptr;
}

// True reports only that the mailbox step took effect and the final solutions ran again; setting
// OffsetStacking does not count. OutputMethod is read after that rerun, so the test sees its
// outcome.
bool OemBuildJobHeaderParams(IDeviceModelMgr* manager, CJobOwnerInfo* job_owner) {
  if (!manager || !job_owner) return false;
  std::string pdl;
  if (manager->GetOptionString("PDLKind", pdl) != S_OK || pdl == "PS") return false;
  bool changed = false;
  if (ApplyMailboxOutputBin(manager, job_owner->GetString(25))) {
    manager->RunFinalSolutions();
    changed = true;
  }
  std::string method;
  if (manager->GetOptionString("OutputMethod", method) == S_OK && method.find("MailBin") != std::string::npos)
    manager->SetOptionString("OffsetStacking", "None");
  return changed;
}

static_assert(kRmJobOwnerBlockSize == kOverrideRecordSize, "the PDEV's job-owner block is the override record");

bool OemBuildJobHeader(COemPDEVUni* pdev, BYTE** block, DWORD* size, int header, std::int32_t* booklet_count) {
  DocumentInfoUni* document = pdev ? pdev->GetDocumentInfo() : nullptr;
  IDeviceModelMgr* manager = ManagerOf(pdev);
  if (!document || !manager || !block || !size) return false;
  CJobOwnerInfo& owner = document->job_owner;
  // Skipped when a job-owner block was received or the information already has a buffer, so that
  // existing contents are not overwritten. The settings and the owner name are the fallback for a
  // job environment that leaves no buffer.
  if (!document->job_owner_received && !owner.HasBuffer()) {
    owner.SetDeviceModel(manager);
    owner.SetUtf8Mode(IsPjlUtf8Setting(manager));
    owner.FillJobEnvironment(pdev->GetPrinter());
    if (!owner.HasBuffer()) {
      owner.FillFromSettings();
      owner.FillJobOwnerName();
    }
  }
  // The job-owner texts an application gave this job through the private
  // escapes reach the header as the block's overrides.
  if (header) {
    const RmPDEV* core = pdev->GetRenderPdev();
    if (RmIsValidPdev(core)) owner.SetOverrides(core->private_escapes.job_owner);
  }
  OemBuildJobHeaderParams(manager, &owner);
  std::string text;
  // The special-pages ticket stands ahead of the PJL header.
  CVPIFMaker ticket(manager, &owner);
  if (header && ticket.IsSpecialPagesOn()) ticket.MakeHeader(text);
  CPJLMaker maker(manager, &owner, booklet_count);
  const bool made = header ? maker.MakeHeader(text) : maker.MakeTrailer(text);
  // An empty text counts as failure, so a block handed over has at least one byte. The outputs are
  // set only once the copy exists.
  if (!made || text.empty()) return false;
  auto* copy = static_cast<BYTE*>(std::malloc(text.size()));
  if (!copy) return false;
  std::memcpy(copy, text.data(), text.size());
  *block = copy;
  *size = static_cast<DWORD>(text.size());
  return true;
}

}  // namespace Qvpf
