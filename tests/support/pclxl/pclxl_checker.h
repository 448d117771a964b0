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
// with what the job asked for; and, for each transform drawn under, where it
// places the drawing on the side (origin, turn and scale) and the texts drawn
// there, so that a test sees which logical page lands in which cell.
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

// Where a logical page lands on its sheet side: the transform its drawing
// runs under, as SetPageDefaultCTM and the SetPageOrigin, SetPageScale and
// SetPageRotation after it make it, in the dots of the side's own
// coordinates (as BeginPage's orientation sets them up, y downwards).  The
// page's point (x, y) lands at (a x + c y + tx, b x + d y + ty).
struct PagePlacement {
  double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
  // The page's turn on the side, in degrees counter-clockwise as the side
  // prints (0 to 359, to the nearest degree), and its scale along its own x
  // and y.
  int turn = 0;
  double scale_x = 1, scale_y = 1;
  bool mirrored = false;           // the transform turns the page over
  std::vector<std::string> texts;  // the Text operators' characters drawn under it, in order
  std::size_t offset = 0;          // where its first drawing is

  // Where the page's point (x, y) lands on the side.
  void Map(double x, double y, double* side_x, double* side_y) const {
    *side_x = a * x + c * y + tx;
    *side_y = b * x + d * y + ty;
  }
};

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
  std::size_t operators = 0;  // operators from BeginPage to EndPage, both counted
  bool colour = false;        // the page set an RGB colour space (eRGB or eSRGB)
  std::size_t offset = 0;     // where its BeginPage is
  // Each transform something is drawn under, in order: a new one starts at
  // the first drawing (a painted path or shape, a text, an image) after the
  // transform changed.  A page drawn without a transform of its own has one
  // placement, the identity.
  std::vector<PagePlacement> placements;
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
