// The perfect-binding attributes.
#include <memory>

#include "command_cases.h"
#include "support/model_test_util.h"

namespace Qvpf {
namespace {

using test::FakeModel;
using Settings = std::vector<std::pair<std::string, std::string>>;

// The same opening as in the other command tests. Lines adds the closing quote and the line end to
// each attribute.
const std::string kAttr = "@PJL SET JOBATTR=\"@";

// A perfect-bound A4 book: the description lists A4 as a fixed size of all
// three papers.  "PaperDimension" values are hundredths of a millimetre.
class PerfectBinding : public ::testing::Test {
 protected:
  // Also called by hand inside tests to return to the valid book, so it must reset whatever a test
  // may change: the model, the job type and the model's description pointer. The parsed
  // description itself is never altered and is built once per fixture object.
  void SetUp() override {
    model_ = std::make_unique<FakeModel>();
    job_type_ = "NormalPrint";
    if (!description_)
      description_ = qvtest::MakeDescription(
          "*ConstraintMacro: CM_PaperSize_Fixed_PerfectBinding_FinishingPaper\n{\n  *Return: LIST(A4, A5)\n}\n"
          "*ConstraintMacro: CM_PaperSize_Fixed_PerfectBinding_BodyPaper\n{\n  *Return: A4\n}\n"
          "*ConstraintMacro: CM_PaperSize_Fixed_PerfectBinding_CoverPaper\n{\n  *Return: A3\n}\n");
    model_->description_ = description_.get();
    // Dimensions are written divided by 100, so 210000 becomes PBBW=2100. A4 is in the body
    // macro's result, which makes it FORMALSIZE.
    Paper("BodyPaperSize", "A4", {"210000", "297000"});
    Paper("FinishingSize", "A4", {"210000", "297000"});
    // "Cover" is not in the cover macro's result, hence PBCP=CUSTOM. Here the first number is
    // expected as the height PBCH and the second as the width PBCW, the reverse of the body paper.
    Paper("CoverPaperSize", "Cover", {"297000", "430000"});
    Set({{"EnablePerfectBinding", "True"}, {"CutMethod", "Auto"}, {"BindingPosition", "LeftBind"}});
  }
  // The dimension is stored under the option, so a test can keep the name A4, and with it
  // FORMALSIZE, while giving it another size.
  void Paper(const std::string& feature, const std::string& option, std::vector<std::string> dimension) {
    model_->Set(feature, option);
    model_->SetOptionAttr(feature, option, "PaperDimension", std::move(dimension));
  }
  void Set(const Settings& settings) {
    for (const auto& [feature, option] : settings) model_->Set(feature, option);
  }
  // Reads job_type_ at the time of the call, so a test can change it between two runs.
  std::string Run(int pdl = kPdlPcl) {
    CJobOwnerInfo info;
    info.SetString(kJoiJobType, job_type_);
    return CPJLCommand_PBRE(model_.get(), &info).Build(kDialectJobAttr, pdl);
  }
  // The lines of the attributes, each "CODE=value".
  static std::string Lines(const std::vector<std::string>& attributes) {
    std::string text;
    for (const auto& a : attributes) text += kAttr + a + "\"\n";
    return text;
  }
  // The attributes of the book and cover whose sizes SetUp gives; no PBTC
  // attribute without a `trim`.
  static std::vector<std::string> Book(const char* trim) {
    std::vector<std::string> lines = {"PBRE=LEFT"};
    if (trim) lines.push_back(std::string("PBTC=") + trim);
    lines.insert(lines.end(), {"PBBP=FORMALSIZE", "PBBW=2100", "PBBH=2970", "PBTP=FORMALSIZE", "PBTW=2100", "PBTH=2970",
                               "PBCP=CUSTOM", "PBCH=2970", "PBCW=4300"});
    return lines;
  }
  // Takes the first list by value, so appending leaves the caller's list, such as kNoShift,
  // unchanged.
  static std::vector<std::string> Plus(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  }

  // Declared before the model, which points into it, so it is destroyed after the model.
  std::unique_ptr<CDeviceDescription_PlugIn_bin> description_;
  std::unique_ptr<FakeModel> model_;
  const char* job_type_ = "NormalPrint";
};

// The four image shift lines are written even when every shift is zero.
const std::vector<std::string> kNoShift = {"ISXO=0", "ISXT=0", "ISYO=0", "ISYT=0"};

TEST_F(PerfectBinding, EqualSizesAreNotTrimmed) { EXPECT_EQ(Run(), Lines(Plus(Book("OFF"), kNoShift))); }

// The heights are equal and the width is 10 units smaller in written units (2100 - 2090). Half of
// that, 5, is the shift, with opposite signs in ISXO and ISXT.
TEST_F(PerfectBinding, FaceTrimShiftsTheImage) {
  Paper("FinishingSize", "A4", {"209000", "297000"});
  auto book = Book("FACE");
  book[6] = "PBTW=2090";
  EXPECT_EQ(Run(), Lines(Plus(book, {"ISXO=-5", "ISXT=5", "ISYO=0", "ISYT=0"})));
}

TEST_F(PerfectBinding, TrimmingBySizes) {
  // Both sides smaller: full bleed, and half the width difference shifts
  // the image.
  Paper("FinishingSize", "A5", {"148000", "210000"});
  // A5 is in the finishing macro's list, so PBTP stays FORMALSIZE. The shift is (2100 - 1480) / 2
  // = 310.
  auto book = Book("FULLBLEED");
  book[6] = "PBTW=1480";
  book[7] = "PBTH=2100";
  EXPECT_EQ(Run(), Lines(Plus(book, {"ISXO=-310", "ISXT=310", "ISYO=0", "ISYT=0"})));
  // A finishing size larger in one side: no trimming attribute.
  Paper("FinishingSize", "Wide", {"220000", "297000"});
  // The list has no PBTC line, so PBTP is at 4 and PBTW at 5. The difference is now negative,
  // (2100 - 2200) / 2 = -50, which flips both signs.
  book = Book(nullptr);
  book[4] = "PBTP=CUSTOM";
  book[5] = "PBTW=2200";
  EXPECT_EQ(Run(), Lines(Plus(book, {"ISXO=50", "ISXT=-50", "ISYO=0", "ISYT=0"})));
}

TEST_F(PerfectBinding, Table) {
  // The default values let a row stop after its expected lines when trim, edge and cover sides are
  // those of the standard book.
  struct Case {
    const char* name;
    Settings settings;
    std::vector<std::string> expected;  // after the book and cover sizes
    const char* trim = "OFF";
    const char* edge = "PBRE=LEFT";
    const char* sides = nullptr;  // PBCI, before the cover's size
  };
  // Binding changes the meaning of shifts. Head 1 and tail 2 give PBAT=1 and PBAB=2 on the left
  // but swap on the right, where the fore angle 4 also becomes -4. Unknown names vary too: a tray
  // or binding position leaves an empty value, while a cover paper type or colour drops its line.
  const Case cases[] = {
      {"cut method", {{"CutMethod", "CutMinThreeEdges"}}, kNoShift, "FULLBLEED"},
      {"unknown cut method", {{"CutMethod", "Saw"}}, kNoShift, ""},
      {"cover sides, paper, colour, tray",
       {{"CoverPaperPrintingOptions", "BackOnly"},
        {"CoverPaperType", "Coated1"},
        {"CoverPaperColor", "Auto"},
        {"CoverPaperTray", "PerfectBindingTray"}},
       Plus({"PBCQ=COATEDPAPER", "PBCC=UNSPECIFIED", "PBCT=INTRAY9"}, kNoShift),
       "OFF",
       "PBRE=LEFT",
       "PBCI=INSIDE"},
      {"unknown cover paper and tray",
       {{"CoverPaperType", "EnvelopeBackside"}, {"CoverPaperColor", "Black"}, {"CoverPaperTray", "Tray5"}},
       Plus({"PBCT="}, kNoShift)},
      {"finishing size shift",
       {{"EnableFinishingSizeShift", "True"}, {"FinishingSizeShift_HeadTail", "-1"}, {"FinishingSizeShift_Fore", "2"}},
       Plus({"PBAH=-1", "PBAW=2"}, kNoShift)},
      {"trim angle, right binding",
       {{"BindingPosition", "RightBind"},
        {"EnableTrimAngleShift_HeadTail", "True"},
        {"TrimAngleShift_Head", "1"},
        {"TrimAngleShift_Tail", "2"},
        {"EnableTrimAngleShift_Fore", "True"}},
       Plus(kNoShift, {"PBAT=2", "PBAB=1", "PBAF=-4"}),
       "OFF",
       "PBRE=RIGHT"},
      {"trim angle, left binding",
       {{"EnableTrimAngleShift_HeadTail", "True"},
        {"TrimAngleShift_Head", "1"},
        {"TrimAngleShift_Tail", "2"},
        {"EnableTrimAngleShift_Fore", "True"},
        {"EnableTrimPositionShift", "True"}},
       Plus(kNoShift, {"PBAT=1", "PBAB=2", "PBAF=4", "PBAV=7"})},
      {"cover position, top binding",
       {{"BindingPosition", "TopBind"}, {"EnableCoverPositionShift", "True"}},
       {"ISXO=0", "ISXT=0", "ISYO=0", "ISYT=0", "PBAX=-2", "PBAY=-3"},
       "OFF",
       "PBRE=TOP"},
      {"cover position, left binding", {{"EnableCoverPositionShift", "True"}}, Plus(kNoShift, {"PBAX=3", "PBAY=-2"})},
      {"image shift, right binding",
       {{"BindingPosition", "RightBind"}, {"EnableImagePositionShift", "True"}},
       {"ISXO=6", "ISXT=-6", "ISYO=5", "ISYT=5"},
       "OFF",
       "PBRE=RIGHT"},
      {"image shift, top binding",
       {{"BindingPosition", "TopBind"}, {"EnableImagePositionShift", "True"}},
       {"ISXO=-5", "ISXT=5", "ISYO=6", "ISYT=6"},
       "OFF",
       "PBRE=TOP"},
      {"unknown binding position", {{"BindingPosition", "Spine"}}, kNoShift, "OFF", "PBRE="},
  };
  for (const auto& c : cases) {
    // Clears the previous row's settings, which would otherwise add lines to this one.
    SetUp();
    // These integers are set for all rows, so rows without the matching Enable setting also show
    // that the values are ignored then.
    model_->SetInt("TrimAngleShift_Fore", 4);
    model_->SetInt("TrimPositionShift_HeadTail", 7);
    model_->SetInt("CoverPositionShift_Vertical", 2);
    model_->SetInt("CoverPositionShift_Horizontal", 3);
    model_->SetInt("ImagePositionShift_Height", 5);
    model_->SetInt("ImagePositionShift_Width", 6);
    Set(c.settings);
    auto book = Book(c.trim);
    book[0] = c.edge;
    // Index 8 is PBCP, so the PBCI line lands just before the cover's size. This relies on the row
    // having a non-null trim.
    if (c.sides) book.insert(book.begin() + 8, c.sides);
    EXPECT_EQ(Run(), Lines(Plus(book, c.expected))) << c.name;
  }
}

TEST_F(PerfectBinding, NothingWithoutItsSettings) {
  // Shows that the untouched book does produce output, so each empty result below comes from the
  // one thing changed.
  EXPECT_NE(Run(), "");
  model_->Remove("CoverPaperSize");
  EXPECT_EQ(Run(), "");
  SetUp();
  model_->Set("EnablePerfectBinding", "False");
  EXPECT_EQ(Run(), "");
  SetUp();
  // Clears the model's pointer alone; the fixture still owns the description, and the next SetUp
  // links it again.
  model_->description_ = nullptr;  // the macros cannot be evaluated
  EXPECT_EQ(Run(), "");
  SetUp();
  // A dimension with a single number gives no height, and the whole output is dropped, not just
  // the body size.
  Paper("BodyPaperSize", "A4", {"210000"});
  EXPECT_EQ(Run(), "");
  SetUp();
  model_->Remove("CutMethod");
  EXPECT_EQ(Run(), "");
  SetUp();
  job_type_ = "Fax";
  EXPECT_EQ(Run(), "");
  job_type_ = "Form";
  EXPECT_EQ(Run(), "");
  // An enabled image shift that cannot be read leaves out the IS attributes.
  job_type_ = "NormalPrint";
  // The width and height of the shift are not set in this test, and the missing values cost just
  // the image shift lines.
  model_->Set("EnableImagePositionShift", "True");
  EXPECT_EQ(Run(), Lines(Book("OFF")));
}

}  // namespace
}  // namespace Qvpf
