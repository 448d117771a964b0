/*
 * Checks how the process-wide objects of the driver module are made, registered and destroyed.
 * Loading registers one unload action after another in a fixed order, and an object made on first
 * use adds its own behind them. Unloading runs the pending actions from the last to the first, so
 * later objects go before those they may rely on. The list of actions is shared by the whole
 * process, which is why the fixture empties it before a test and unloads after it. Other tests
 * cover the platform reset, the display languages and the tables of the features.
 */
#include "common/process_objects.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <set>
#include <string>
#include <vector>

#include "common/debug_log.h"
#include "common/resource_handler.h"
#include "devmodel/attribute_cache.h"
#include "devmodel/dxd_loader.h"
#include "features/form.h"
#include "platform/layer.h"
#include "platform/library.h"
#include "platform/paths.h"
#include "platform/profile.h"

namespace Qvpf {
namespace {

// What the load steps register, in their order.
const std::vector<std::string> kLoadRegistrations = {
    "attribute-cache lock",
    "debug log strings",
    "debug log file streams",
    "description lock",
    "forms lock",
    "resource lock",
    "plug-in object lock",
    "special-pages lock",
    "About dialog texts",
    "mixed-size bitmap table",
    "custom paper-size On text",
    "navigation paper-size constraints",
    "navigation paper-type constraints",
    "navigation bypass paper-type constraints",
    "document-event lock",
    "document-event map",
    "favourites default list",
};

// The seven locks whose registrations appear in the list above. Pointers are used because a vector
// cannot hold references.
std::vector<CCriticalSection2*> AllLocks() {
  return {&AttributeCacheLock(), &DescriptionLock(),  &FormsLock(),   &ResourceLock(),
          &PlugInObjectLock(),   &SpecialPagesLock(), &DocEventLock()};
}

// Reads the whole profile and changes one field, so that the other settings of the simulated
// system survive.
void SetUiLanguage(LANGID language) {
  plat::SystemProfile profile = plat::GetSystemProfile();
  profile.ui_language = language;
  plat::SetSystemProfile(profile);
}

// Objects of a service with a lock of its own and a reset rank: one the
// reset destroys, one it empties.
struct Probe {
  Probe() { ++live; }
  ~Probe() {
    --live;
    // Records whether the service's lock was held at the moment of destruction. Tests clear the
    // flag first, as it keeps its value from one probe to the next.
    lock_held_when_destroyed = ProbeLock().m_cs.RecursionCount > 0;
  }
  static CCriticalSection2& ProbeLock() {
    // Allocated once and not deleted, so the lock still exists if a probe held by a global object
    // is destroyed at the end of the program.
    static CCriticalSection2* lock = new CCriticalSection2;
    return *lock;
  }
  static inline int live = 0;
  static inline bool lock_held_when_destroyed = false;
  std::vector<int> items;
};
CProcessObject<Probe> g_destroyed_probe("destroyed probe", Probe::ProbeLock, plat::ResetRank::kCaches);
// The function passed last makes the difference: with it the reset calls the function and keeps
// the object, without it the reset destroys the object.
CProcessObject<Probe> g_emptied_probe("emptied probe", Probe::ProbeLock, plat::ResetRank::kCaches,
                                      [](Probe& probe) { probe.items.clear(); });

class ProcessObjects : public ::testing::Test {
 protected:
  // As in a fresh process: nothing registered from earlier tests.
  void SetUp() override { RunUnloadActions(); }
  void TearDown() override { UnloadProcessObjects(); }
};

TEST_F(ProcessObjects, LoadRegistersItsStepsInOrderAndOnlyOnce) {
  ASSERT_TRUE(LoadProcessObjects());
  EXPECT_TRUE(ProcessObjectsLoaded());
  EXPECT_EQ(PendingUnloadActions(), kLoadRegistrations);
  // A second load is refused, and the unchanged list below shows that it registered nothing twice.
  EXPECT_FALSE(LoadProcessObjects());
  EXPECT_EQ(PendingUnloadActions(), kLoadRegistrations);
  for (CCriticalSection2* lock : AllLocks()) EXPECT_TRUE(IsLockInitialized(*lock));
}

TEST_F(ProcessObjects, UnloadDestroysFirstUseObjectsFirstThenTheLoadStepsBackwards) {
  ASSERT_TRUE(LoadProcessObjects());
  // Leaves content in the list so that the check after the unload can tell a new, empty list from
  // the old one.
  FavoritesDefaultList().push_back("Default");

  // Probes around an object made on first use record what is still pending
  // when they run.
  std::vector<std::vector<std::string>> seen;
  // Registered before the two singletons are first used, and therefore run after both have been
  // destroyed.
  RegisterUnloadAction("probe before", [&seen] { seen.push_back(PendingUnloadActions()); });
  CResourceAccess::GetInstance();
  CDXDSingleton::GetInstance();
  RegisterUnloadAction("probe after", [&seen] { seen.push_back(PendingUnloadActions()); });

  std::vector<std::string> expected = kLoadRegistrations;
  for (const char* name : {"probe before", "CResourceAccess", "CDXDSingleton", "probe after"}) expected.push_back(name);
  ASSERT_EQ(PendingUnloadActions(), expected);

  UnloadProcessObjects();
  ASSERT_EQ(seen.size(), 2u);
  // The last-made object went before the earlier one, and both before the
  // favourites default list (the last load step).
  EXPECT_EQ(seen[0], std::vector<std::string>(expected.begin(), expected.end() - 1));
  // By the time "probe before" runs, both singletons are off the list and the load steps are still
  // complete.
  EXPECT_EQ(seen[1], kLoadRegistrations);

  EXPECT_FALSE(ProcessObjectsLoaded());
  EXPECT_TRUE(PendingUnloadActions().empty());
  for (CCriticalSection2* lock : AllLocks()) EXPECT_FALSE(IsLockInitialized(*lock));
  // Objects used after unload are made anew, on first use.
  EXPECT_TRUE(FavoritesDefaultList().empty());
  // Using the list above made it again and registered it again, this time alone, without the other
  // load steps.
  EXPECT_EQ(PendingUnloadActions(), std::vector<std::string>{"favourites default list"});
}

TEST_F(ProcessObjects, LocksWorkAgainAfterUnloadAndLoadAgain) {
  ASSERT_TRUE(LoadProcessObjects());
  UnloadProcessObjects();
  {
    // Entering the lock between unload and load makes it early; the load that follows must cope
    // with a lock that already exists.
    CCriticalSectionLock hold(PlugInObjectLock());  // usable, made on first use
  }
  ASSERT_TRUE(LoadProcessObjects());
  for (CCriticalSection2* lock : AllLocks()) EXPECT_TRUE(IsLockInitialized(*lock));
  CCriticalSectionLock hold(DocEventLock());
  // One entry, from the guard above. The lock made by the second load starts with a clean count.
  EXPECT_EQ(DocEventLock().m_cs.RecursionCount, 1);
}

TEST_F(ProcessObjects, TheResetUnloadsAModuleThatATestLoaded) {
  ASSERT_TRUE(LoadProcessObjects());
  // The platform reset must also unload the module, so a test that loads it and forgets to unload
  // leaves nothing to the next one.
  plat::ResetAll();
  EXPECT_FALSE(ProcessObjectsLoaded());
  EXPECT_FALSE(IsLockInitialized(PlugInObjectLock()));
  EXPECT_FALSE(IsLockInitialized(SpecialPagesLock()));
}

TEST_F(ProcessObjects, DisplayLanguageOrderStartsWithTheLanguageReadAtLoad) {
  // The user's language is put in front of a fixed list of six and is not removed from it: 1033
  // therefore stands twice in the second row.
  const struct {
    LANGID language;
    std::array<DWORD, 7> order;
  } cases[] = {
      {1041, {1041, 1033, 1028, 1042, 1054, 1066, 2052}},
      {1033, {1033, 1033, 1028, 1042, 1054, 1066, 2052}},
      {2052, {2052, 1033, 1028, 1042, 1054, 1066, 2052}},
  };
  for (const auto& c : cases) {
    // Has to come before the load, which is when the language is read.
    SetUiLanguage(c.language);
    ASSERT_TRUE(LoadProcessObjects());
    EXPECT_EQ(UserUILanguage(), c.language);
    EXPECT_EQ(DisplayLanguageOrder(), c.order) << c.language;
    // Read once: a later change of the user's language is not seen.
    SetUiLanguage(1036);
    EXPECT_EQ(DisplayLanguageOrder()[0], c.language);
    // Without the unload the next round's load would be refused and the old language would stay.
    UnloadProcessObjects();
  }
}

TEST_F(ProcessObjects, MixedSizeBitmapTableHas105UniqueRows) {
  const auto& table = MixedSizeBitmapTable();
  ASSERT_EQ(table.size(), kMixedSizeBitmapCount);
  std::set<std::string> keys;
  for (const auto& row : table) {
    // A set drops duplicates, so equal sizes below mean that no key occurs twice.
    keys.insert(row.key);
    EXPECT_EQ(row.last, 3) << row.key;
  }
  EXPECT_EQ(keys.size(), table.size());
  // Returns a pointer into the table, or null for an unknown key. The return type is written out
  // because the two return statements have different types.
  auto find = [&table](const std::string& key) -> const MixedSizeBitmapEntry* {
    for (const auto& row : table)
      if (row.key == key) return &row;
    return nullptr;
  };
  const struct {
    const char* key;
    WORD bitmap;
    int x, y;
  } rows[] = {{"lbp", 26113, 23, 44},     {"lA3lpr", 26114, 96, -1}, {"lL11llr", 26153, 96, -1},
              {"lLTppr", 26161, 101, 11}, {"rLTll", 26177, 31, 85},  {"rll", 24036, 75, 31},
              {"lLTlr", 24144, 56, 80},   {"lL11pr", 24152, 41, 51}, {"rl", 26180, 104, 41}};
  for (const auto& r : rows) {
    const MixedSizeBitmapEntry* row = find(r.key);
    ASSERT_NE(row, nullptr) << r.key;
    EXPECT_EQ(row->bitmap_id, r.bitmap) << r.key;
    EXPECT_EQ(row->x, r.x) << r.key;
    EXPECT_EQ(row->y, r.y) << r.key;
  }
}

TEST_F(ProcessObjects, NavigationTablesNameTheMacroAndMessageOfEachMediaKind) {
  const auto& size = NaviPaperSizeConstraints();
  EXPECT_EQ(size[0].macro, "@CM_PaperSize_Fixed_CanSelectWhen_Navi_Media_Envelope");
  EXPECT_EQ(size[0].message_key, "IsNaviPaperSizeCanSelectInEnvelope");
  const auto& type = NaviPaperTypeConstraints();
  EXPECT_EQ(type[4].macro, "@CM_PaperType_CanSelectWhen_Navi_Media_Coated");
  EXPECT_EQ(type[4].message_key, "IsNaviPaperTypeCanSelectInCoated");
  // The bypass table shares its macros with the paper-type table, "@CM_PaperType_...", but has
  // message keys of its own, "IsNaviBypassPaperType...".
  const auto& bypass = NaviBypassPaperTypeConstraints();
  EXPECT_EQ(bypass[7].macro, "@CM_PaperType_CanSelectWhen_Navi_Media_Other");
  EXPECT_EQ(bypass[7].message_key, "IsNaviBypassPaperTypeCanSelectInOther");
  EXPECT_EQ(bypass[1].message_key, "IsNaviBypassPaperTypeCanSelectInPostcard");
  EXPECT_EQ(CustomPaperOnText(), "On");
  EXPECT_EQ(AboutDialogTexts()[0], u"");
}

TEST_F(ProcessObjects, DocumentEventMapGoesWithoutDeletingItsHandlers) {
  // Handlers the map does not own: deleting one would be a fault.
  int handler_storage = 0;
  // The address of an int passes for a handler. It is stored and compared at most, so it must not
  // be called through.
  auto* handler = reinterpret_cast<CDocEvent*>(&handler_storage);
  HANDLE printer = reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(0x1234));
  ASSERT_TRUE(LoadProcessObjects());
  {
    CCriticalSectionLock hold(DocEventLock());
    GetDocEventMap()[printer] = handler;
  }
  // The failure path removes it at once, and its unload action with it.
  DestroyDocEventMap();
  auto pending = PendingUnloadActions();
  EXPECT_EQ(std::count(pending.begin(), pending.end(), "document-event map"), 0);
  // Asking for the map makes a new, empty one, which has its own unload action again.
  EXPECT_TRUE(GetDocEventMap().empty());
  // Fills the new map, so the unload too is tried with a handler it must not delete.
  GetDocEventMap()[printer] = handler;
  UnloadProcessObjects();
  EXPECT_TRUE(GetDocEventMap().empty());
}

TEST_F(ProcessObjects, ACancelledActionDoesNotRun) {
  int runs = 0;
  auto id = RegisterUnloadAction("counted", [&runs] { ++runs; });
  RegisterUnloadAction("kept", [&runs] { runs += 10; });
  EXPECT_TRUE(CancelUnloadAction(id));
  // The first cancel used the identifier up; a repeated one finds nothing.
  EXPECT_FALSE(CancelUnloadAction(id));
  RunUnloadActions();
  // The cancelled action would have made this 11.
  EXPECT_EQ(runs, 10);
}

TEST_F(ProcessObjects, AnActionThatRegistersAnotherHasItRunInTheSamePass) {
  std::vector<std::string> order;
  RegisterUnloadAction("first", [&order] { order.push_back("first"); });
  RegisterUnloadAction("second", [&order] {
    order.push_back("second");
    RegisterUnloadAction("made while going", [&order] { order.push_back("made while going"); });
  });
  RunUnloadActions();
  // The action added during the run becomes the last in the list and is therefore the next to run,
  // ahead of "first", which was registered before it.
  EXPECT_EQ(order, (std::vector<std::string>{"second", "made while going", "first"}));
  EXPECT_TRUE(PendingUnloadActions().empty());
}

TEST_F(ProcessObjects, TheResetDestroysAnObjectOfItsRankTogetherWithItsRegistration) {
  // Counts are compared with this starting value, since the other global probe may be alive as
  // well.
  const int before = Probe::live;
  g_destroyed_probe.Get().items.push_back(1);
  EXPECT_EQ(Probe::live, before + 1);
  EXPECT_EQ(PendingUnloadActions(), std::vector<std::string>{"destroyed probe"});
  Probe::lock_held_when_destroyed = false;
  plat::ResetAll();
  // Peek looks without creating; Get would make a new object here and hide the destruction.
  EXPECT_EQ(g_destroyed_probe.Peek(), nullptr);
  EXPECT_EQ(Probe::live, before);
  EXPECT_TRUE(Probe::lock_held_when_destroyed);
  // The registration must go along with the object, or the unload would later run an action for
  // something already destroyed.
  EXPECT_TRUE(PendingUnloadActions().empty());
  EXPECT_TRUE(g_destroyed_probe.Get().items.empty());  // made anew
}

TEST_F(ProcessObjects, TheResetEmptiesAnObjectInPlaceWhenItSaysHow) {
  // Kept to compare addresses after the reset: the same pointer shows that the object was emptied
  // and not replaced.
  Probe* probe = &g_emptied_probe.Get();
  probe->items = {1, 2, 3};
  plat::ResetAll();
  EXPECT_EQ(g_emptied_probe.Peek(), probe);
  EXPECT_TRUE(probe->items.empty());
  // The object lives on, so its unload action has to stay pending.
  EXPECT_EQ(PendingUnloadActions(), std::vector<std::string>{"emptied probe"});
  // The unload destroys it, under the service's lock.
  Probe::lock_held_when_destroyed = false;
  RunUnloadActions();
  EXPECT_EQ(g_emptied_probe.Peek(), nullptr);
  EXPECT_TRUE(Probe::lock_held_when_destroyed);
}

TEST_F(ProcessObjects, TheModuleFolderIsThatOfTheModuleFile) {
  plat::SetExecutableFileName(u"C:\\Drivers\\qv\\qvui.dll");
  EXPECT_EQ(GetModulePath(), u"C:\\Drivers\\qv\\qvui.dll");
  // The folder keeps its final backslash, so a file name can be appended directly.
  EXPECT_EQ(GetModuleFolder(), u"C:\\Drivers\\qv\\");
}

}  // namespace
}  // namespace Qvpf
