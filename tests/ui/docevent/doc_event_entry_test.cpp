/*
 * Plays document events through HandleDocumentEvent and checks which are answered and which
 * handler stands behind them. The filter query needs no handler; CREATEDCPRE makes one by kind and
 * enters it in a process-wide map under the printer handle, later events look it up there, and
 * DELETEDC removes it. These tests get by with made-up handle values, since the handle serves as a
 * key. The capability and job client id checks call their functions directly, the latter on an
 * installed printer.
 */
#include "ui/docevent/doc_event_entry.h"

#include <gtest/gtest.h>

#include "common/process_objects.h"
#include "jobheader/job_owner_info.h"
#include "platform/library.h"
#include "platform/registry.h"
#include "platform/sync.h"
#include "ui/docevent/doc_event_fixture.h"
#include "ui/docevent/doc_event.h"
#include "ui/docevent/doc_event_pcl.h"
#include "ui/docevent/doc_event_ps.h"
#include "ui/shell/com/module_state.h"

namespace {

using qvtest::DocEventTest;
using qvtest::FilterRecord;

// Asks for the filter with room for `allocated` codes and returns the codes written. `needed`,
// when given, receives the count the entry reports, which can exceed that room.
std::vector<DWORD> Filter(int kind, UINT allocated = 14, UINT* needed = nullptr) {
  FilterRecord record(allocated);
  EXPECT_EQ(Qvpf::HandleDocumentEvent(nullptr, nullptr, DOCUMENTEVENT_QUERYFILTER, 0, nullptr,
                                      static_cast<ULONG>(record.bytes.size()), record.filter(), nullptr, kind),
            1);
  if (needed) *needed = record.filter()->cElementsNeeded;
  return record.Returned();
}

// Each kind watches a mutex of its own, the Unidrv one for kind 3 and the PostScript one for kind
// 1. While it exists, event 11 joins the list in its numeric place.
TEST(DocEventEntry, FilterListsTheKindsEventsAndTheEscapeWhileItsMutexExists) {
  EXPECT_EQ(Filter(1), (std::vector<DWORD>{1, 4, 5, 6, 10, 13, 14}));
  EXPECT_EQ(Filter(3), (std::vector<DWORD>{1, 4, 5, 7, 8, 10, 13, 14}));
  // Another program holds the Unidrv core's mutex: only kind 3 asks for 11.
  HANDLE held = CreateMutexW(nullptr, TRUE, Qvpf::kEscapeMutexUnidrv);
  ASSERT_NE(held, nullptr);
  EXPECT_EQ(Filter(3), (std::vector<DWORD>{1, 4, 5, 7, 8, 10, 11, 13, 14}));
  EXPECT_EQ(Filter(1), (std::vector<DWORD>{1, 4, 5, 6, 10, 13, 14}));
  // Closing the only handle removes the mutex, even though this thread still owns it, so the next
  // check starts without it.
  CloseHandle(held);
  held = CreateMutexW(nullptr, TRUE, Qvpf::kEscapeMutexPostScript);
  EXPECT_EQ(Filter(1), (std::vector<DWORD>{1, 4, 5, 6, 10, 11, 13, 14}));
  CloseHandle(held);
  // The test's own creation does not leave the mutex behind.
  EXPECT_EQ(Filter(1), (std::vector<DWORD>{1, 4, 5, 6, 10, 13, 14}));
}

// Kind 3 has eight codes. With room for three the first three are written, with room for none
// nothing is, and both times the call succeeds and reports 8, so a caller can learn the size it
// needs.
TEST(DocEventEntry, FilterWritesAtMostTheAllocatedCodes) {
  UINT needed = 0;
  EXPECT_EQ(Filter(3, 3, &needed), (std::vector<DWORD>{1, 4, 5}));
  EXPECT_EQ(needed, 8u);
  EXPECT_EQ(Filter(3, 0, &needed), std::vector<DWORD>{});
  EXPECT_EQ(needed, 8u);
}

// An answer of 0 means not handled. Creating an information context is still answered 1, so the
// missing handler shows only in the lookup and in the 0 for the next event.
TEST(DocEventEntry, EventsWithoutAHandlerAreNotHandled) {
  HANDLE printer = reinterpret_cast<HANDLE>(0x4242);
  EXPECT_EQ(Qvpf::HandleDocumentEvent(printer, nullptr, DOCUMENTEVENT_STARTDOC, 0, nullptr, 0, nullptr, nullptr, 3), 0);
  // An information context gets no handler.
  DOCEVENT_CREATEDCPRE pre = qvtest::CreateDcPreRecord(nullptr, true);
  EXPECT_EQ(
      Qvpf::HandleDocumentEvent(printer, nullptr, DOCUMENTEVENT_CREATEDCPRE, sizeof pre, &pre, 0, nullptr, nullptr, 3),
      1);
  EXPECT_EQ(Qvpf::FindDocEvent(printer), nullptr);
  EXPECT_EQ(Qvpf::HandleDocumentEvent(printer, nullptr, DOCUMENTEVENT_STARTDOC, 0, nullptr, 0, nullptr, nullptr, 3), 0);
}

TEST(DocEventEntry, HandlersByKindAndOneLibraryReferenceEach) {
  // The plug-in's module as the handlers pin it.
  HMODULE module = LoadLibraryW(u"kernel32.dll");
  ASSERT_NE(module, nullptr);
  Qvpf::SetUiModuleHandle(module);
  // Taken after the test's own LoadLibraryW, so any difference from here on comes from the
  // handlers.
  const int before = plat::ModuleReferences(module);
  HANDLE printer = reinterpret_cast<HANDLE>(0x4343);
  DOCEVENT_CREATEDCPRE pre = qvtest::CreateDcPreRecord(nullptr);
  ASSERT_EQ(Qvpf::HandleDocumentEvent(printer, nullptr, 1, sizeof pre, &pre, 0, nullptr, nullptr, 3), 1);
  EXPECT_NE(dynamic_cast<Qvpf::CDocEventPCLPLW*>(Qvpf::FindDocEvent(printer)), nullptr);
  // A second CREATEDCPRE for the same printer must leave one map entry and one module reference,
  // not two; a surplus reference would keep the library loaded after DELETEDC.
  ASSERT_EQ(Qvpf::HandleDocumentEvent(printer, nullptr, 1, sizeof pre, &pre, 0, nullptr, nullptr, 3), 1);
  EXPECT_EQ(Qvpf::GetDocEventMap().size(), 1u);
  EXPECT_EQ(plat::ModuleReferences(module), before + 1);
  // DELETEDC, which the base answers 0, is answered 1 and the handler goes.
  EXPECT_EQ(Qvpf::HandleDocumentEvent(printer, nullptr, DOCUMENTEVENT_DELETEDC, 0, nullptr, 0, nullptr, nullptr, 3), 1);
  EXPECT_EQ(Qvpf::FindDocEvent(printer), nullptr);
  EXPECT_EQ(plat::ModuleReferences(module), before);
  // Kind 1 makes the PostScript handler; an unknown kind none.
  ASSERT_EQ(Qvpf::HandleDocumentEvent(printer, nullptr, 1, sizeof pre, &pre, 0, nullptr, nullptr, 1), 1);
  EXPECT_NE(dynamic_cast<Qvpf::CDocEventPS*>(Qvpf::FindDocEvent(printer)), nullptr);
  // Uses another handle, so the PostScript handler made above cannot answer in place of the
  // unknown kind.
  EXPECT_EQ(
      Qvpf::HandleDocumentEvent(reinterpret_cast<HANDLE>(0x4444), nullptr, 1, sizeof pre, &pre, 0, nullptr, nullptr, 2),
      0);
  Qvpf::SetUiModuleHandle(nullptr);
  FreeLibrary(module);
}

// The comparison is exact: another case or a trailing space, as in "True ", does not count.
// CapSupport_E is absent from the description, and it and a null manager both give false.
TEST(DocEventEntry, OnlyTheExactTextTrueIsACapability) {
  auto setup = qvtest::ManagerSetup::Uni(
      "*CapSupport_A: \"True\"\n*CapSupport_B: \"true\"\n*CapSupport_C: \"TRUE\"\n"
      "*CapSupport_D: \"True \"\n");
  Qvpf::IDeviceModelMgr* manager = setup->manager.get();
  EXPECT_TRUE(Qvpf::IsCapabilitySupported(manager, "CapSupport_A"));
  for (const char* name : {"CapSupport_B", "CapSupport_C", "CapSupport_D", "CapSupport_E"})
    EXPECT_FALSE(Qvpf::IsCapabilitySupported(manager, name)) << name;
  EXPECT_FALSE(Qvpf::IsCapabilitySupported(nullptr, "CapSupport_A"));
}

class JobClientIdTest : public DocEventTest {};

// The version is text, decimal or hexadecimal with either prefix: "0x100" is 256 and is stored,
// "0X0FF" is 255 and is not.
TEST_F(JobClientIdTest, StoredFromInterfaceVersion256) {
  Install();
  Qvpf::CDeviceModelMgr manager;
  Attach(manager);
  const struct {
    const char* version;
    bool stored;
  } cases[] = {{"255", false}, {"256", true}, {"0x100", true}, {"0X0FF", false}};
  for (const auto& c : cases) {
    ASSERT_EQ(manager.SetOptionString("JobMon_IF_Version", c.version), S_OK);
    // A new block for each case, so an id stored by an earlier version cannot show up in a later
    // one.
    Qvpf::CJobOwnerInfo block;
    Qvpf::StoreJobClientId(printer(), &manager, block);
    EXPECT_EQ(block.IsSet(Qvpf::kJoiJobClientId), c.stored) << c.version;
  }
  // Switched off for the driver: nothing is stored.
  HKEY key = nullptr;
  // The path is the description's RegSubKey under Software, with JCID added.
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\QV\\Doc Event Test\\JCID", 0, nullptr, 0, KEY_ALL_ACCESS,
                            nullptr, &key, nullptr),
            ERROR_SUCCESS);
  const DWORD disabled = 1;
  RegSetValueExW(key, u"Disabled", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&disabled), 4);
  RegCloseKey(key);
  // The table ended on a version below 256, which stores nothing anyway. Going back to 256 leaves
  // the registry value as the only reason for the missing id.
  ASSERT_EQ(manager.SetOptionString("JobMon_IF_Version", "256"), S_OK);
  Qvpf::CJobOwnerInfo block;
  Qvpf::StoreJobClientId(printer(), &manager, block);
  EXPECT_FALSE(block.IsSet(Qvpf::kJoiJobClientId));
}

}  // namespace
