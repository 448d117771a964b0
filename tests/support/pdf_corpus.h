// The PDF documents that the judge prints page by page and the corpus
// benchmark prints whole: PostScript programs of tests/corpus/pdf turned
// into PDF by Ghostscript's ps2pdf, PDF files written there by hand, and
// PDF manuals that Debian packages install, all placed by the build in the
// corpus folder as <name>.pdf
// (tests/corpus/pdf/pdf_corpus.cmake).  Each is printed on the paper its
// pages are made for; a page of another size is fitted to it.
#pragma once

#include <string>
#include <vector>

namespace qvtest::pdf {

struct CorpusDocument {
  std::string name;        // <corpus folder>/<name>.pdf
  std::string paper;       // the PaperSize option it is printed on: "A4" or "Letter"
  std::vector<int> pages;  // the pages judged and benchmarked, in order
  std::string package;     // the Debian package that installs it; "" for a program of tests/corpus/pdf
  std::string shows;       // what it holds
};

inline const std::vector<CorpusDocument>& Corpus() {
  static const std::vector<CorpusDocument> kCorpus = {
      {"vector_art", "A4", {1, 2}, "", "squares on fractional points, rings, even-odd stars, Bezier petals, shadings"},
      {"clips", "A4", {1, 2}, "", "clips of a circle, of letters, an even-odd ring, a star; nested and rotated clips"},
      {"clip_kinds", "A4", {1}, "", "text shown as a clip, lines stroked with a pattern, colour-keyed pictures"},
      {"transforms", "A4", {1, 2}, "", "a figure rotated, skewed and scaled; text turned, stretched and mirrored"},
      {"strokes", "A4", {1}, "", "line widths from a hairline to 4 points, caps, joins, miter limits, dashes"},
      {"type1_text", "A4", {1, 2}, "", "text in the Type 1 fonts Ghostscript holds, embedded, 5 to 48 points"},
      {"base14_text", "Letter", {1, 2}, "", "a letter in the standard fonts, not embedded"},
      {"truetype_text", "A4", {1, 2}, "", "text in DejaVu TrueType fonts, embedded, large glyphs and accents"},
      {"images", "A4", {1, 2}, "", "pictures of 1, 4, 8 and 24 bits and through a palette; turned and skewed"},
      {"photo", "A4", {1}, "", "a photograph-like picture the program computes, kept as JPEG"},
      {"cmyk", "A4", {1, 2}, "", "CMYK inks and mixes, a CMYK picture, a spot colour in tints"},
      {"report", "Letter", {1, 2, 3}, "", "an office report: text, a ruled table, charts, footers"},
      {"odd_size", "A4", {1}, "", "a 5 x 7 inch card, fitted to the paper"},
      {"transparency", "A4", {1, 2}, "",
       "written by hand: opacity, Multiply, a soft-masked group, a group at half opacity; shadings of every kind"},
      {"lcms2_tutorial", "Letter", {1, 5, 9, 14}, "liblcms2-dev", "a word processor's manual: TrueType, some embedded"},
      {"lcms2_api", "Letter", {1, 3, 20, 60}, "liblcms2-dev", "an API reference: TrueType text, tables"},
      {"lcms2_plugin_api", "Letter", {1, 10, 30}, "liblcms2-dev", "an API reference: TrueType text, code"},
      {"bzip2_manual", "Letter", {1, 3, 10}, "bzip2-doc", "a manual from pdfTeX: embedded Type 1 text"},
      {"libtasn1_manual", "Letter", {1, 4, 12}, "libtasn1-doc", "a manual from pdfTeX: embedded Type 1 text, code"},
      {"shared_mime_info_spec",
       "Letter",
       {1, 4, 9},
       "shared-mime-info",
       "pdfTeX on a page a little under Letter, fitted"},
  };
  return kCorpus;
}

// The pages as a list for `qvhost print --page-range` and Ghostscript's
// -sPageList: "1,5,9".
inline std::string PageList(const std::vector<int>& pages) {
  std::string list;
  for (int page : pages) list += (list.empty() ? "" : ",") + std::to_string(page);
  return list;
}

}  // namespace qvtest::pdf
