// The special pages of a job as element objects: a front or back cover, an
// insert of blank or preprinted sheets after a document page, and an
// exception page range printed on another paper or with another duplex mode.
// An element only holds option keywords and numbers; it composes the three
// column texts of its row in the special-pages list from the current device
// description through the data manager, and never writes settings.
//
// Every getter and setter exists on every element: one that does not apply to
// the class answers the empty string or -1, or does nothing.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace Qvpf {

class IDataMgr;

// Element kinds.
inline constexpr int kSPFrontCover = 1;
inline constexpr int kSPBackCover = 2;
inline constexpr int kSPInsert = 3;
inline constexpr int kSPException = 4;
// The selected bit of a list-view row's state.
inline constexpr int kSPSelected = 2;

// String resources of the list texts.
inline constexpr unsigned kSPStrFrontCover = 54435;
inline constexpr unsigned kSPStrBackCover = 54436;
inline constexpr unsigned kSPStrCoverKind = 54437;
inline constexpr unsigned kSPStrSheets = 54438;
inline constexpr unsigned kSPStrInsertKind = 54439;
inline constexpr unsigned kSPStrExceptionKind = 54440;
inline constexpr unsigned kSPStrCustomColor = 54444;
inline constexpr unsigned kSPStrCustomType = 54445;

// The tab paper types: "Tab1" to "Tab4", "Tab1Exception", "Tab2Exception".
bool IsTabPaper(const std::string& type);
// The tab number of a tab paper type: "NumberInSequence" between the display names of
// "Parentheses_Left" and "Parentheses_Right"; empty for any other type.
std::u16string FormatTabNumberSuffix(IDataMgr& data, const std::string& type);

class CSPElement {
 public:
  CSPElement(const std::string& paper_size, const std::string& paper_color, const std::string& paper_type,
             const std::string& units, int32_t custom_length, int32_t custom_width, int32_t kind,
             int32_t selection_state);
  virtual ~CSPElement() = default;

  virtual int GetKind() const;
  virtual std::string GetCoverOption() const;
  virtual std::string GetPaperSize() const;
  virtual std::string GetPaperColor() const;
  virtual std::string GetPaperType() const;
  virtual std::string GetCoverPrintingOption() const;
  virtual std::string GetInsertOption() const;
  virtual std::string GetExceptionDuplex() const;
  virtual std::string GetTray8Inserter() const;
  virtual int GetCustomLength() const;
  virtual int GetCustomWidth() const;
  virtual std::string GetUnits() const;
  virtual int GetSheetCount() const;
  virtual int GetInsertPage() const;
  virtual int GetStartPage() const;
  virtual int GetEndPage() const;
  // The three column texts of the element's row.
  virtual std::u16string GetPositionText(IDataMgr& data) const;
  virtual std::u16string GetKindText(IDataMgr& data) const;
  virtual std::u16string GetPaperText(IDataMgr& data) const;
  virtual int GetSelectionState() const;
  virtual void SetSelectionState(int state);
  virtual void SetStartPage(int page);
  virtual void SetEndPage(int page);
  virtual void SetInsertPage(int page);
  virtual void SetSheetCount(int count);
  virtual void SetPaperSize(const std::string& value);
  virtual void SetPaperColor(const std::string& value);
  virtual void SetPaperType(const std::string& value);
  virtual void SetExceptionDuplex(const std::string& value);
  virtual void SetCoverPrintingOption(const std::string& value);
  virtual void SetInsertOption(const std::string& value);
  virtual void SetTray8Inserter(const std::string& value);
  virtual void SetCustomLength(int value);
  virtual void SetCustomWidth(int value);
  // The units never change after construction.
  virtual void SetUnits(const std::string& value);
  // True without another element, for another kind or when a compared field
  // differs; the selection state is never compared.
  virtual bool IsDifferent(const CSPElement* other) const;
  virtual std::unique_ptr<CSPElement> Clone() const = 0;
  virtual void SetCoverOption(const std::string& value);

  bool IsSelected() const { return GetSelectionState() == kSPSelected; }

  // Orders exception ranges by their first page.
  static bool LessByStartPage(const CSPElement* a, const CSPElement* b);
  // "210.0 x 297.0 mm" and the like; empty for units other than "Millimeter",
  // "Inches" and "Point".
  static std::u16string FormatCustomSize(int width, int length, const std::string& units, IDataMgr& data);

 protected:
  CSPElement(const CSPElement&) = default;
  CSPElement& operator=(const CSPElement&) = default;
  // Size, colour and type joined by ", " (the paper part of a row).
  std::u16string PaperPart(IDataMgr& data) const;
  bool SamePaper(const CSPElement& other) const;

 private:
  std::string paper_size_;
  std::string paper_color_;
  std::string paper_type_;
  std::string units_;
  int32_t custom_length_;
  int32_t custom_width_;
  int32_t kind_;
  int32_t selection_state_;
};

class CSP_CoverElement : public CSPElement {
 public:
  CSP_CoverElement(const std::string& cover_option, const std::string& paper_size, const std::string& paper_color,
                   const std::string& paper_type, const std::string& printing_option, const std::string& tray8_inserter,
                   const std::string& units, int32_t custom_length, int32_t custom_width, int32_t kind,
                   int32_t selection_state);

  std::string GetCoverOption() const override { return cover_option_; }
  std::string GetCoverPrintingOption() const override { return printing_option_; }
  std::string GetTray8Inserter() const override { return tray8_inserter_; }
  std::u16string GetPositionText(IDataMgr& data) const override;
  std::u16string GetKindText(IDataMgr& data) const override;
  std::u16string GetPaperText(IDataMgr& data) const override;
  void SetCoverPrintingOption(const std::string& value) override { printing_option_ = value; }
  void SetTray8Inserter(const std::string& value) override { tray8_inserter_ = value; }
  bool IsDifferent(const CSPElement* other) const override;
  std::unique_ptr<CSPElement> Clone() const override;
  void SetCoverOption(const std::string& value) override { cover_option_ = value; }

 private:
  std::string cover_option_;
  std::string printing_option_;
  std::string tray8_inserter_;
};

class CSP_InsertElement : public CSPElement {
 public:
  CSP_InsertElement(const std::string& insert_option, const std::string& paper_size, const std::string& paper_color,
                    const std::string& paper_type, const std::string& tray8_inserter, const std::string& units,
                    int32_t sheet_count, int32_t page, int32_t custom_length, int32_t custom_width,
                    int32_t selection_state);

  std::string GetInsertOption() const override { return insert_option_; }
  std::string GetTray8Inserter() const override { return tray8_inserter_; }
  int GetSheetCount() const override { return sheet_count_; }
  int GetInsertPage() const override { return page_; }
  int GetStartPage() const override { return page_; }
  std::u16string GetPositionText(IDataMgr& data) const override;
  std::u16string GetKindText(IDataMgr& data) const override;
  std::u16string GetPaperText(IDataMgr& data) const override;
  void SetInsertPage(int page) override { page_ = page; }
  void SetSheetCount(int count) override { sheet_count_ = count; }
  void SetInsertOption(const std::string& value) override { insert_option_ = value; }
  void SetTray8Inserter(const std::string& value) override { tray8_inserter_ = value; }
  bool IsDifferent(const CSPElement* other) const override;
  std::unique_ptr<CSPElement> Clone() const override;

 private:
  std::string insert_option_;
  std::string tray8_inserter_;
  int32_t sheet_count_;
  int32_t page_;
};

class CSP_ExceptionElement : public CSPElement {
 public:
  // First and last page start at 0.
  CSP_ExceptionElement(const std::string& paper_size, const std::string& paper_color, const std::string& paper_type,
                       const std::string& units, int32_t custom_length, int32_t custom_width,
                       const std::string& exception_duplex);

  std::string GetExceptionDuplex() const override { return exception_duplex_; }
  int GetStartPage() const override { return first_page_; }
  int GetEndPage() const override { return last_page_; }
  std::u16string GetPositionText(IDataMgr& data) const override;
  std::u16string GetKindText(IDataMgr& data) const override;
  std::u16string GetPaperText(IDataMgr& data) const override;
  void SetStartPage(int page) override { first_page_ = page; }
  void SetEndPage(int page) override { last_page_ = page; }
  void SetExceptionDuplex(const std::string& value) override { exception_duplex_ = value; }
  bool IsDifferent(const CSPElement* other) const override;
  std::unique_ptr<CSPElement> Clone() const override;

 private:
  std::string exception_duplex_;
  int32_t first_page_ = 0;
  int32_t last_page_ = 0;
};

}  // namespace Qvpf
