/*
 * Registers two callbacks with the settings escape: one configures from a device address and
 * community, the other makes the font table for a printer. The adapter made by the second owns its
 * CFontSubstitute and passes the table calls on to it. Creating the adapter does not load a stored
 * table, so PrepareTable comes before ReadTable.
 */
#include "ui/devcaps/device_config_services.h"

#include <map>
#include <memory>
#include <string>

#include "ddm/app_settings_services.h"
#include "ui/devcaps/device_config.h"
#include "ui/devcaps/font_substitute.h"

namespace Qvpf {

namespace {

// The escape's view of the table: loaded from where the variant keeps it,
// set and saved as a whole.
class CAppFontTableOf : public CAppFontTable {
 public:
  explicit CAppFontTableOf(std::unique_ptr<CFontSubstitute> fonts) : fonts_(std::move(fonts)) {}
  bool Prepare() override { return true; }
  bool PrepareTable() override {
    fonts_->Load();
    return true;
  }
  bool ReadTable(std::map<std::u16string, std::u16string>& table) override {
    fonts_->GetTable(table);
    return true;
  }
  void SetTable(const std::map<std::u16string, std::u16string>& table) override {
    // CFontSubstitute::SetTable empties the table it is given, so it gets a copy and the caller's
    // const table stays whole.
    FontSubstitutionTable copy = table;
    fonts_->SetTable(copy);
  }
  bool Save() override {
    fonts_->Save();
    return true;
  }

 private:
  std::unique_ptr<CFontSubstitute> fonts_;
};

}  // namespace

void InstallDeviceConfigServices() {
  SetDeviceConfigForAddress([](IDataMgr* data, const std::string& address, const std::string& community) {
    CADCInfomationControl control(nullptr, data);
    return control.RunForAddress(address, community);
  });
  SetAppFontTableMaker([](IDataMgr* data, HANDLE printer) -> std::unique_ptr<CAppFontTable> {
    return std::make_unique<CAppFontTableOf>(CreateFontSubstitute(data, printer));
  });
}

}  // namespace Qvpf
