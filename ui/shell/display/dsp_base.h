// The base of every display of a property sheet (tabs, pages, dialogs): what
// the sheet objects ask of the pages they own.  The displays themselves are
// made by the display factory (CDspCreator).
#pragma once

namespace Qvpf {

class CDspBase {
 public:
  CDspBase() = default;
  CDspBase(const CDspBase&) = delete;
  CDspBase& operator=(const CDspBase&) = delete;
  virtual ~CDspBase() = default;

  // Adds the page to the common property-sheet service; true when added.
  virtual bool Create() = 0;
};

}  // namespace Qvpf
