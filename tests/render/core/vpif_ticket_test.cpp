/*
 * Builds special-pages records byte by byte, hands them to the ticket maker through a model of the
 * printer's options, and checks the XML that comes out. The model supplies the numbers found in
 * the records and the words written for them, so the fixture's option table and the record
 * builders have to agree. The ticket helper puts the records into the model, makes the header and
 * parses it if it is not empty; most tests then search the returned text. Settings made on the
 * model last until changed, so within one test they also govern the tickets made later.
 */
#include "render/core/vpif/vpif_ticket.h"

#include <gtest/gtest.h>
#include <libxml/parser.h>

#include <cstring>
#include <string>
#include <vector>

#include "support/special_pages_model.h"
#include "support/sp_summary_vectors.h"

namespace Qvpf {
namespace {

using TicketModel = qvtest::SpecialPagesModel;

// Holds the model the makers read from. Each test gets a new fixture, so options added in one test
// do not reach another.
class VPIFTicketTest : public testing::Test {
 protected:
  VPIFTicketTest() {
    // The ticket is made only while this setting is exactly "ON"; without it the helper would
    // return an empty string for every record list.
    model_.Set("pfsst_VPIF_SpecialPages", "ON");
    model_.Option("CoverPrintingOptions", "PrintOnFront", "5", "keyword", "printed-1");
    model_.Option("CoverPrintingOptions", "Blank", "3", "keyword", "no-cover");
    // Paper types are entered in two parts joined by the option name: PaperType gives the syntax
    // and the word, SPPaperType the number used in records. Number 4 leads to Plain and so to
    // "stationery".
    model_.Option("PaperType", "Plain", "0", "keyword", "stationery");
    model_.Option("SPPaperType", "Plain", "4");
    model_.Option("PaperType", "Heavy", "0", "keyword", "cardstock & <heavy>");
    model_.Option("SPPaperType", "Heavy", "2");
    // Has no SPPaperType partner, so no record number can reach it.
    model_.Option("PaperType", "OnlyGeneral", "0", "keyword", "x");
    model_.Option("PaperColor", "White", "0", "keyword", "white");
    model_.Option("SPPaperColor", "White", "3");
    model_.Option("SPPaperSize", "A4", "9", "integer", "(21000,29700)");
    model_.Option("SPPaperSize", "Spaced", "11", "integer", "( 1 , 2 )");
    // Carries no dimensions of its own; a cover with number 12 takes its size from the height and
    // width in the record.
    model_.Option("SPPaperSize", "SpecifySize", "12");
    model_.Option("SPTray8Inserter", "Off", "0");
    model_.Option("SPTray8Inserter", "On", "6");
    model_.Option("InsertOptions", "After", "2");
    model_.Option("InsertOptions", "Before", "1");
    model_.Option("Duplex", "Simplex", "4", "keyword", "one-sided");
  }
  // Returns the ticket for the given records, or an empty string when special pages are off or no
  // ticket results. The model's summary is replaced on each call, while its other settings stay.
  std::string Ticket(const std::vector<std::vector<uint8_t>>& records) {
    model_.summary = qvtest::SPBlock(static_cast<uint32_t>(records.size()), records, 8283);
    std::string header;
    CVPIFMaker maker(&model_, nullptr);
    if (maker.IsSpecialPagesOn()) {
      EXPECT_TRUE(maker.MakeHeader(header));
    }
    // An empty string is a valid outcome but no XML document, so only real output is parsed for
    // being well formed.
    if (!header.empty()) {
      xmlDocPtr doc = xmlReadMemory(header.data(), static_cast<int>(header.size()), "ticket.xml", nullptr,
                                    XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
      EXPECT_NE(doc, nullptr) << header;
      xmlFreeDoc(doc);
    }
    return header;
  }
  // A 14-byte cover record, type 1 for the front and 2 for the back. Two-byte fields go low byte
  // first: a height of 2970 becomes 154, 11, since 11 * 256 + 154 = 2970. Height comes before
  // width, both here and in the record.
  static std::vector<uint8_t> Cover(uint8_t type, uint8_t printing, uint16_t size, uint8_t paper_type,
                                    uint8_t inserter = 0, uint16_t height = 0, uint16_t width = 0) {
    return {type,
            14,
            0,
            static_cast<uint8_t>(size),
            static_cast<uint8_t>(size >> 8),
            3,
            paper_type,
            printing,
            inserter,
            0,
            static_cast<uint8_t>(height),
            static_cast<uint8_t>(height >> 8),
            static_cast<uint8_t>(width),
            static_cast<uint8_t>(width >> 8)};
  }
  // A 17-byte insert record. Only the low bytes of page and count are stored, so both must stay
  // below 256.
  static std::vector<uint8_t> Insert(uint8_t position, uint16_t page, uint16_t count = 1) {
    return {3, 17, position, 9, 0, 3, 4, 0, 0, static_cast<uint8_t>(count), 0, static_cast<uint8_t>(page),
            0, 0,  0,        0, 0};
  }
  // A 16-byte record for the pages first to last, both included. As with inserts, page numbers
  // must stay below 256.
  static std::vector<uint8_t> Exception(uint16_t first, uint16_t last) {
    return {4, 16, 9, 0, 3, 4, 4, 0, static_cast<uint8_t>(first), 0, static_cast<uint8_t>(last), 0, 0, 0, 0, 0};
  }
  static std::size_t Count(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    // Searching goes on one character past each hit, so overlapping matches would count too.
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
  }
  TicketModel model_;
};

// Pins the whole text, including the line breaks before each element, one tab per level and no
// line break at the end. The words follow from the record: printing 5 is "printed-1", paper type 4
// "stationery", colour 3 "white", and size 9 splits "(21000,29700)" into x and y.
TEST_F(VPIFTicketTest, OneFrontCoverGivesTheSkeleton) {
  const std::string ticket = Ticket({Cover(1, 5, 9, 4)});
  const std::string expected =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
      "\r\n<vpif version=\"1.0\" cpss-version=\"2.06\" xml:lang=\"en-US\">"
      "\r\n\t<job-template-attributes>"
      "\r\n\t\t<cover-front syntax=\"collection\">"
      "\r\n\t\t\t<cover-type syntax=\"keyword\">printed-1</cover-type>"
      "\r\n\t\t\t<media-col syntax=\"collection\">"
      "\r\n\t\t\t\t<media-type syntax=\"keyword\">stationery</media-type>"
      "\r\n\t\t\t\t<media-color syntax=\"keyword\">white</media-color>"
      "\r\n\t\t\t\t<media-size syntax=\"collection\">"
      "\r\n\t\t\t\t\t<x-dimension syntax=\"integer\">21000</x-dimension>"
      "\r\n\t\t\t\t\t<y-dimension syntax=\"integer\">29700</y-dimension>"
      "\r\n\t\t\t\t</media-size>"
      "\r\n\t\t\t</media-col>"
      "\r\n\t\t</cover-front>"
      "\r\n\t</job-template-attributes>"
      "\r\n</vpif>";
  EXPECT_EQ(ticket, expected);
}

TEST_F(VPIFTicketTest, GroupsOfInsertsAndExceptions) {
  // Three inserts in a row share one insert-sheet element, with one value each.
  std::string ticket = Ticket({Insert(2, 5), Insert(1, 5), Insert(9, 7, 3)});
  EXPECT_EQ(Count(ticket, "<insert-sheet "), 1u);
  EXPECT_EQ(Count(ticket, "<value syntax=\"collection\">"), 3u);
  EXPECT_NE(ticket.find("<insert-after-page-number syntax=\"integer\">5</insert-after-page-number>"),
            std::string::npos);
  // The insert with position 1, "Before" in the model, is written as page 0 although its record
  // says page 5. Position 9 is not in the model, and that insert keeps its page 7.
  EXPECT_NE(ticket.find("<insert-after-page-number syntax=\"integer\">0</insert-after-page-number>"),
            std::string::npos);
  EXPECT_NE(ticket.find("<insert-after-page-number syntax=\"integer\">7</insert-after-page-number>"),
            std::string::npos);
  EXPECT_NE(ticket.find("<insert-count syntax=\"integer\">3</insert-count>"), std::string::npos);
  ticket = Ticket({Insert(2, 5), Exception(3, 3), Insert(2, 6)});
  // The exception between the two inserts ends the first group, so the second insert opens a new
  // insert-sheet element.
  EXPECT_EQ(Count(ticket, "<insert-sheet "), 2u);
  EXPECT_EQ(Count(ticket, "<page-overrides "), 1u);
  // A single page is still written as a range, with 3 as both bounds.
  EXPECT_NE(ticket.find("<lower-bound syntax=\"integer\">3</lower-bound>\r\n\t\t\t\t\t\t<upper-bound "
                        "syntax=\"integer\">3</upper-bound>"),
            std::string::npos);
  EXPECT_NE(ticket.find("<sides syntax=\"keyword\">one-sided</sides>"), std::string::npos);
  // The inserter byte is 0 in all these records, so none of them names the interposer.
  EXPECT_EQ(Count(ticket, "interposer"), 0u);
}

// With folding on, a back cover that follows another record is left out, while the inserts after
// it are still written.
TEST_F(VPIFTicketTest, BookletDropsTheBackCover) {
  model_.Set("BookletFinishing", "Fold");
  std::string ticket = Ticket({Cover(1, 5, 9, 4), Cover(2, 5, 9, 4), Insert(2, 5)});
  EXPECT_NE(ticket.find("<cover-front"), std::string::npos);
  EXPECT_EQ(ticket.find("<cover-back"), std::string::npos);
  EXPECT_NE(ticket.find("<insert-sheet"), std::string::npos);
  // A back cover at the head of the list is written.
  ticket = Ticket({Cover(2, 5, 9, 4), Insert(2, 5)});
  EXPECT_NE(ticket.find("<cover-back"), std::string::npos);
  // The setting from the start of the test would otherwise still hold; with "None" both covers are
  // written.
  model_.Set("BookletFinishing", "None");
  ticket = Ticket({Cover(1, 5, 9, 4), Cover(2, 5, 9, 4)});
  EXPECT_EQ(Count(ticket, "<cover-front "), 1u);
  EXPECT_EQ(Count(ticket, "<cover-back "), 1u);
}

TEST_F(VPIFTicketTest, MediaCollections) {
  // A custom cover: tenths of a millimetre times ten.
  std::string ticket = Ticket({Cover(1, 5, 12, 4, 0, 2970, 2100)});
  // x comes from the width, the last argument: 2100 * 10 = 21000. y comes from the height: 2970 *
  // 10 = 29700. Swapped fields would exchange the two.
  EXPECT_NE(ticket.find("<x-dimension syntax=\"integer\">21000</x-dimension>"), std::string::npos);
  EXPECT_NE(ticket.find("<y-dimension syntax=\"integer\">29700</y-dimension>"), std::string::npos);
  // Spaces in the parentheses are kept; values are escaped.
  ticket = Ticket({Cover(1, 5, 11, 2)});
  // The size text "( 1 , 2 )" is cut at the parentheses and the comma only, which leaves " 1 " for
  // x.
  EXPECT_NE(ticket.find("<x-dimension syntax=\"integer\"> 1 </x-dimension>"), std::string::npos);
  EXPECT_NE(ticket.find("cardstock &amp; &lt;heavy&gt;"), std::string::npos);
  // The inserter tray: only the interposer type.
  ticket = Ticket({Cover(1, 5, 9, 4, 6)});
  // The closing tag follows directly, so colour and size are left out along with the usual paper
  // type. The syntax is "name" here and not "keyword".
  EXPECT_NE(ticket.find("<media-type syntax=\"name\">interposer</media-type>\r\n\t\t\t</media-col>"),
            std::string::npos);
  EXPECT_EQ(ticket.find("media-size"), std::string::npos);
  // An unknown paper size, type and colour leave their elements out.
  ticket = Ticket({{1, 14, 0, 77, 0, 99, 99, 5, 0, 0, 0, 0, 0, 0}});
  // The record is spelled out because Cover fixes the colour at 3. The collection itself is still
  // written, only empty.
  EXPECT_NE(ticket.find("<media-col syntax=\"collection\">\r\n\t\t\t</media-col>"), std::string::npos);
}

// Having no ticket is no failure: MakeHeader answers true and leaves the header empty, so callers
// have to look at the text as well.
TEST_F(VPIFTicketTest, NoTicket) {
  // An unmapped cover printing drops the whole ticket.
  EXPECT_EQ(Ticket({Cover(1, 44, 9, 4)}), "");
  // A block whose first record is the end record.
  EXPECT_EQ(Ticket({}), "");
  // Set by hand because the helper would replace the summary with a block of its own.
  model_.summary = {1, 0, 0, 0};
  std::string header;
  CVPIFMaker maker(&model_, nullptr);
  EXPECT_TRUE(maker.MakeHeader(header));
  EXPECT_EQ(header, "");
  // The comparison is exact, so other spellings count as off, just like a missing setting.
  for (const char* value : {"On", "on", "OFF"}) {
    model_.Set("pfsst_VPIF_SpecialPages", value);
    EXPECT_FALSE(CVPIFMaker(&model_, nullptr).IsSpecialPagesOn());
  }
  model_.Remove("pfsst_VPIF_SpecialPages");
  EXPECT_FALSE(CVPIFMaker(&model_, nullptr).IsSpecialPagesOn());
}

TEST_F(VPIFTicketTest, ValueMaps) {
  CVPIFSpecialPages pages(&model_);
  // Added after pages was constructed and still found below, so the model is read in BuildMaps and
  // not in the constructor.
  model_.Option("InsertOptions", "Late", "2");         // the later option wins the number
  model_.Option("InsertOptions", "Wrapped", "65537");  // the low 16 bits: 1
  pages.BuildMaps();
  std::string name;
  EXPECT_TRUE(CVPIFSpecialPages::FindName(pages.insert_position_map(), 2, name));
  EXPECT_EQ(name, "Late");
  EXPECT_TRUE(CVPIFSpecialPages::FindName(pages.insert_position_map(), 1, name));
  // 65537 is 65536 + 1, so its low 16 bits are 1 and it replaces "Before" under that number.
  EXPECT_EQ(name, "Wrapped");
  VPIFValue value;
  // The 0 given with the PaperType options is not used as a key; only SPPaperType numbers are.
  EXPECT_FALSE(CVPIFSpecialPages::FindValue(pages.paper_type_map(), 0, value));  // "OnlyGeneral" has no number
  EXPECT_TRUE(CVPIFSpecialPages::FindValue(pages.paper_type_map(), 4, value));
  EXPECT_EQ(value.value, "stationery");
  model_.Option("PaperType", "NoSyntax", "0", nullptr, "v");
  model_.Option("SPPaperType", "NoSyntax", "8");
  CVPIFSpecialPages again(&model_);
  again.BuildMaps();
  // An option with a number but no syntax is left out of the map, so the lookup fails instead of
  // giving a value without a type.
  EXPECT_FALSE(CVPIFSpecialPages::FindValue(again.paper_type_map(), 8, value));
  // Without a model there is nothing to load, and the count returned is 0.
  EXPECT_EQ(CVPIFSpecialPages(nullptr).LoadNameMap(*const_cast<VPIFNameMap*>(&again.insert_position_map()), "X"), 0u);
}

}  // namespace
}  // namespace Qvpf
