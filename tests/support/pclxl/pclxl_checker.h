// A PCL XL job judged as a printer reads it.  The kit's reader (Decode)
// takes the stream apart and checks its structure; the checker then holds
// every operator to the protocol's tables (pclxl_protocol.h):
// - the attributes an operator requires and allows, their data types, their
//   enumerations and ranges, and the rules across attributes (media size or
//   custom size, colour sources against the colour space, palettes against
//   the image's depth, row padding, point lists, line dashes);
// - the page state: at every BeginPage the colour space, brush, pen, pen
//   width, ROP, transform, clip and cursor are unknown, so an operator that
//   uses one of them needs it set on its own page (a colour space before an
//   RGB or grey colour or an image, a brush and a pen before painting);
//   pen width, ROP, transform, clip and cursor have defaults, so for them a
//   page is wrong only when it leaves them unset and an earlier page set
//   them (the writer took the earlier value to carry over);
// - fonts: a font selected before the job defines it, or after it is removed.
// Each error names the operator, its byte position and the rule.  The report
// also says, for each page, its media size, orientation (as BeginPage gives it
// and as the page prints, turned by the page rotation its drawing starts
// under), operator count and whether it used colour, so tests compare them
// with what the job asked for.
//
// A job may start with PJL up to its "@PJL ENTER LANGUAGE" line and end with
// the universal exit and PJL after EndSession; both are skipped, as a
// printer's language switch does.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "support/pclxl/pclxl_decoder.h"

namespace qvtest::pclxl {

struct CheckedPage {
  int media_size = -1;      // the MediaSize enumeration's value; -1 for none or a custom size
  std::string media_name;   // "a4" (the protocol's name), "custom", or "" when BeginPage gives none
  double custom_width = 0;  // CustomMediaSize, in CustomMediaSizeUnits
  double custom_height = 0;
  int custom_units = -1;           // the Measure enumeration's value of CustomMediaSizeUnits
  int orientation = -1;            // the Orientation attribute; -1 when BeginPage gives none
  std::string orientation_name{};  // "ePortraitOrientation", "" when none or unknown
  // The page rotation in effect where the page's drawing starts (after its
  // set-up: comments, PushGS and PopGS, SetPageDefaultCTM, SetPageOrigin,
  // SetPageScale and SetPageRotation), in degrees counter-clockwise, 0 to
  // 359; a rotation later on the page (an image turned for the device) does
  // not count.
  int turn = 0;
  // The orientation the page prints in: its Orientation turned by that
  // rotation in steps of 90 degrees, as the protocol's orientations turn the
  // page (a portrait page drawn under a rotation of 90 prints as
  // "eLandscapeOrientation"); "" when the orientation is unknown or the
  // rotation is no multiple of 90.
  std::string printed_orientation_name{};
  std::size_t operators = 0;       // operators from BeginPage to EndPage, both counted
  bool colour = false;             // the page set an RGB colour space (eRGB or eSRGB)
  std::size_t offset = 0;          // where its BeginPage is
};

struct CheckReport {
  std::vector<std::string> errors;  // "SetBrushSource at byte 120: ..."
  std::vector<CheckedPage> pages;   // the pages read, in order
  Decoded decoded;                  // the stream as the reader took it apart

  bool ok() const { return errors.empty(); }
  // The errors, one a line, for a test's failure message.
  std::string Text() const;
};

// Checks a whole job.  The options go to the reader (a stream inside a
// session opened elsewhere, raw blocks in a page).
CheckReport CheckJob(std::span<const std::uint8_t> stream, const DecodeOptions& options = {});
inline CheckReport CheckJob(std::string_view stream, const DecodeOptions& options = {}) {
  return CheckJob(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(stream.data()), stream.size()),
                  options);
}

// Checks each operator's attributes and the rules across them, but not the
// page state: for a page body that a test wraps in a page of its own, where
// the state it relies on was set by calls the test did not record.
CheckReport CheckOperators(std::span<const std::uint8_t> stream, const DecodeOptions& options = {});

// What a job asked for, to compare with what the checker read: each field
// that is set is compared with every page.
struct JobExpectation {
  int pages = -1;                  // the page count; -1: any
  std::string media_name{};        // the protocol's name ("a4", "letter", "custom"); "": any
  std::string orientation_name{};  // the printed orientation ("ePortraitOrientation", ...); "": any
  int colour = -1;                 // 1: every page used colour, 0: none did; -1: either
};
// The differences, one a line ("page 2: media dl, asked a4"); empty when
// the job is what was asked.
std::vector<std::string> CompareWith(const CheckReport& report, const JobExpectation& expected);

// The command-line check of a job file: "pclxl_check FILE [--form
// job|pages|body] [--pages N] [--media NAME] [--orientation NAME] [--colour
// 0|1]" prints the pages and the errors and returns 0 when the job is clean
// and what was asked, 1 when not, 2 on a usage fault.  The form says what
// the file holds: a whole job (the default), pages without their session
// (checked as a job inside a session of the command's own), or the body of
// a page (its operators checked, inside a page of the command's own).
int CheckCommand(const std::vector<std::string>& args, std::string* out);

}  // namespace qvtest::pclxl
