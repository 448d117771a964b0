// The layout questions that answer "absent" instead of throwing, over a data
// manager with a layout handler.
#include "settings/layout_query.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <list>
#include <sstream>
#include <stdexcept>

#include "common/debug_log.h"
#include "devmodel/layout_handler.h"
#include "platform/paths.h"
#include "settings/data_mgr.h"
#include "support/installed_manager_util.h"

namespace {

using Names = std::list<std::string>;

// TAB_Main (help topic "tab") holds CMB_Tray, which shows Tray.
std::string Description() {
  return qvtest::StoredFeature("Tray", "OEMDM_MUST", {"Auto", "Tray1"}) +
         "*Tab: TAB_Main\n{\n  *HelpTopic: tab\n"
         "  *ComboBox: CMB_Tray\n  {\n    *Feature: Tray\n  }\n}\n";
}

// Switches the debug log on through a pre-configuration file; the log text
// goes to the drive root's DEBUG_LOG folder.
void SwitchOnDebugLog() {
  // The directory has to exist before the stream opens, since ofstream creates files but no
  // folders. The temporary stream closes at the end of its statement, so the text is written out
  // before the log is pointed at the file.
  const std::u16string preconfig = u"C:\\Drivers\\qv\\layout_query.cfg";
  const std::filesystem::path posix = plat::MapPath(preconfig);
  std::filesystem::create_directories(posix.parent_path());
  std::ofstream(posix, std::ios::binary) << "[Log]\nLog=1\n";
  Qvpf::SetLogPreConfigFile(preconfig);
  Qvpf::SetLogSettings(u"", 0, 0, u"C:\\ProgramData\\qv\\none.cfg");
}

// A log file that does not exist reads as an empty text, so a test can search the result for a
// missing entry without first checking that anything was logged.
std::string DebugLogText() {
  std::ifstream in(plat::DriveRoot() + "/DEBUG_LOG/DEBUG_LOG.txt", std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Holds a device model, a layout handler over it and a data manager that joins the two by raw
// pointers. Members are destroyed in reverse order of declaration, so the data manager goes first
// and the setup that owns the description and the manager goes last; keep that order when adding
// members.
class LayoutQuery : public ::testing::Test {
 protected:
  void SetUp() override {
    setup_ = qvtest::ManagerSetup::Uni(Description());
    layout_.Initialize(setup_->description.get(), setup_->manager.get());
    data_ = std::make_unique<Qvpf::CDataMgr>(setup_->manager.get(), nullptr, &layout_);
  }

  std::unique_ptr<qvtest::ManagerSetup> setup_;
  Qvpf::CLayoutHandler layout_;
  std::unique_ptr<Qvpf::CDataMgr> data_;
};

TEST_F(LayoutQuery, AnElementOfTheLayoutAnswersAsTheDataManager) {
  const Qvpf::CLayoutQuery query(data_.get());
  DWORD type = 0;
  // The type comes back through the optional second argument; other tests call Contains with the
  // name alone.
  EXPECT_TRUE(query.Contains("TAB_Main", &type));
  EXPECT_EQ(type, 1u);                               // a tab
  EXPECT_EQ(query.GetLayoutTypeID("CMB_Tray"), 9u);  // a combo box
  std::string feature;
  EXPECT_TRUE(query.GetLayoutFeature("CMB_Tray", feature));
  EXPECT_EQ(feature, "Tray");
  EXPECT_EQ(query.GetLayoutAttrID("TAB_Main", "*HelpTopic:"), "tab");
  Names items;
  EXPECT_TRUE(query.EnumLayout("TAB_Main", items, true));
  // The tab lists its combo box, not the feature inside it; the feature is reached by asking the
  // combo box itself.
  EXPECT_EQ(items, Names{"CMB_Tray"});
  Names features;
  EXPECT_TRUE(query.CollectLayoutFeatures("CMB_Tray", features));
  EXPECT_EQ(features, Names{"Tray"});
}

// Each question about a name the layout lacks (or a list or kind it does not
// know): the data manager throws, the query answers "absent" and leaves its
// lists and texts as they were.
TEST_F(LayoutQuery, AQuestionTheHandlerRefusesAnswersAbsent) {
  // These four are captured by reference and shared by the rows below. The direct call of a row
  // runs first on the same variables, so a handler that changed them before throwing would also
  // fail the check for "kept" or 77.
  Names list{"kept"};
  std::string text = "kept";
  std::u16string libraries = u"kept";
  DWORD id = 77;
  // A row pairs one question in two forms: `direct` puts it to the data manager and is expected to
  // throw, `absent` puts it to the query and returns true when the answer is the absent one with
  // the outputs checked there unchanged.
  struct Case {
    const char* what;
    std::function<void(Qvpf::IDataMgr&)> direct;
    std::function<bool(const Qvpf::CLayoutQuery&)> absent;
  };
  // Contains has the same direct call as GetLayoutTypeID. The other answers take the form of their
  // return type: 0 for a type, an empty string for an attribute, false where the result goes to an
  // output argument.
  const Case cases[] = {
      {"Contains", [](Qvpf::IDataMgr& d) { d.GetLayoutTypeID("CMB_None"); },
       [](const Qvpf::CLayoutQuery& q) { return !q.Contains("CMB_None"); }},
      {"GetLayoutTypeID", [](Qvpf::IDataMgr& d) { d.GetLayoutTypeID("CMB_None"); },
       [](const Qvpf::CLayoutQuery& q) { return q.GetLayoutTypeID("CMB_None") == 0; }},
      {"GetLayoutAttrID", [](Qvpf::IDataMgr& d) { d.GetLayoutAttrID("CMB_None", "*HelpTopic:"); },
       [](const Qvpf::CLayoutQuery& q) { return q.GetLayoutAttrID("CMB_None", "*HelpTopic:").empty(); }},
      {"GetLayoutFeature", [&](Qvpf::IDataMgr& d) { d.GetLayoutFeature("CMB_None", text); },
       [&](const Qvpf::CLayoutQuery& q) { return !q.GetLayoutFeature("CMB_None", text) && text == "kept"; }},
      {"GetLayoutFeatures", [&](Qvpf::IDataMgr& d) { d.GetLayoutFeatures("CMB_None", list); },
       [&](const Qvpf::CLayoutQuery& q) { return !q.GetLayoutFeatures("CMB_None", list) && list == Names{"kept"}; }},
      {"CollectLayoutFeatures", [&](Qvpf::IDataMgr& d) { d.CollectLayoutFeatures("CMB_None", list, 0); },
       [&](const Qvpf::CLayoutQuery& q) {
         return !q.CollectLayoutFeatures("CMB_None", list) && list == Names{"kept"};
       }},
      {"EnumLayout", [&](Qvpf::IDataMgr& d) { d.EnumLayout("TAB_None", list, true); },
       [&](const Qvpf::CLayoutQuery& q) { return !q.EnumLayout("TAB_None", list, true) && list == Names{"kept"}; }},
      {"GetLayoutResource", [&](Qvpf::IDataMgr& d) { d.GetLayoutResource("CMB_None", "Name", libraries, id); },
       [&](const Qvpf::CLayoutQuery& q) {
         // Both outputs are checked, so a half-filled answer, such as a library without its id,
         // would fail.
         return !q.GetLayoutResource("CMB_None", "Name", libraries, id) && libraries == u"kept" && id == 77;
       }},
      {"GetLayoutResource of an unknown kind",
       [&](Qvpf::IDataMgr& d) { d.GetLayoutResource("CMB_Tray", "Colour", libraries, id); },
       [&](const Qvpf::CLayoutQuery& q) { return !q.GetLayoutResource("CMB_Tray", "Colour", libraries, id); }},
      {"EnumTopLevels", [&](Qvpf::IDataMgr& d) { d.EnumTopLevels("NOPROP", list); },
       [&](const Qvpf::CLayoutQuery& q) { return !q.EnumTopLevels("NOPROP", list) && list == Names{"kept"}; }},
      {"EnumTabs", [&](Qvpf::IDataMgr& d) { d.EnumTabs("NOPROP", list); },
       [&](const Qvpf::CLayoutQuery& q) { return !q.EnumTabs("NOPROP", list) && list == Names{"kept"}; }},
      {"EnumHierarchyDescendants",
       [&](Qvpf::IDataMgr& d) { d.GetLayoutHandler()->EnumHierarchyDescendants("TAB_None", list, false); },
       [&](const Qvpf::CLayoutQuery& q) {
         return !q.EnumHierarchyDescendants("TAB_None", list, false) && list == Names{"kept"};
       }},
  };
  const Qvpf::CLayoutQuery query(data_.get());
  for (const Case& c : cases) {
    // The exact type matters: std::invalid_argument is the refusal that the query turns into
    // "absent", while the test at the end of the file lets a std::runtime_error through.
    EXPECT_THROW(c.direct(*data_), std::invalid_argument) << c.what;
    EXPECT_TRUE(c.absent(query)) << c.what;
  }
}

// The entry consists of the name asked for and, in parentheses, the text of the place that refused
// it. The two questions are refused by different classes, so the pair shows that the text is
// passed on and not fixed in the query.
TEST_F(LayoutQuery, AnAbsentNameIsLoggedWithTheHandlersText) {
  SwitchOnDebugLog();
  EXPECT_EQ(Qvpf::CLayoutQuery(data_.get()).GetLayoutTypeID("CMB_None"), 0u);
  // Searched for and not compared as a whole, so other entries in the log do not matter.
  EXPECT_NE(DebugLogText().find("CLayoutQuery: \"CMB_None\" is absent (CLayoutHandler::GetLayoutTypeID())\n"),
            std::string::npos)
      << DebugLogText();
  Names tabs;
  EXPECT_FALSE(Qvpf::CLayoutQuery(data_.get()).EnumTabs("NOPROP", tabs));
  EXPECT_NE(DebugLogText().find("CLayoutQuery: \"NOPROP\" is absent (CRootInterpreter::EnumTabs)\n"), std::string::npos)
      << DebugLogText();
}

// The log is switched on first, since otherwise the missing entry checked below would prove
// nothing.
TEST_F(LayoutQuery, WithoutADataManagerOrHandlerEveryQuestionIsAbsent) {
  SwitchOnDebugLog();
  const Qvpf::CLayoutQuery none(nullptr);
  Names list;
  std::string text;
  EXPECT_FALSE(none.Contains("TAB_Main"));
  EXPECT_EQ(none.GetLayoutTypeID("TAB_Main"), 0u);
  EXPECT_FALSE(none.GetLayoutFeature("CMB_Tray", text));
  EXPECT_FALSE(none.EnumLayout("TAB_Main", list, true));
  EXPECT_TRUE(list.empty());
  // No data manager is no failure of the layout: nothing is logged.
  EXPECT_EQ(DebugLogText().find("CLayoutQuery"), std::string::npos);
  // This data manager exists but was given no layout handler. It is asked only after the log
  // check, so the test does not settle whether this case is logged.
  Qvpf::CDataMgr empty;
  EXPECT_FALSE(Qvpf::CLayoutQuery(&empty).EnumHierarchyDescendants("TAB_Main", list, false));
  EXPECT_FALSE(Qvpf::CLayoutQuery(&empty).EnumLayout("TAB_Main", list, true));
  EXPECT_TRUE(list.empty());
}

// Only the handler's refusal is contained: any other failure goes on to the
// caller.
TEST(LayoutQueryFailures, OtherExceptionsPassThrough) {
  // std::runtime_error is not related to std::invalid_argument, which derives from
  // std::logic_error, so a handler for the refusal does not catch it. The local class overrides
  // the one call that the query makes here, so no layout is needed.
  class FailingData : public Qvpf::CDataMgr {
   public:
    DWORD GetLayoutTypeID(const std::string&) override { throw std::runtime_error("broken"); }
  };
  FailingData data;
  EXPECT_THROW(Qvpf::CLayoutQuery(&data).GetLayoutTypeID("TAB_Main"), std::runtime_error);
}

}  // namespace
