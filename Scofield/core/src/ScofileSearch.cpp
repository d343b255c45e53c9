#include "xsectacore/ScofileSearch.h"

#include "com/SideModule.h"

namespace {

constexpr const char* kSearchWindowModule = "libXsectaSearchWindow.so";

// Never seen: closes as cancelled, as a dialog of a process without windows does.
class UnseenSearchDialog final : public ScofileSearchDialog, public ui::ModalDialog {
 public:
  ui::ModalDialog& modal() override { return *this; }
  void setFileName(const std::string& path) override { fileName_ = path; }
  std::string fileName() const override { return fileName_; }
  bool hideNextTime() const override { return false; }
  bool loadChosen() const override { return false; }

  std::string name() const override { return "TScofileSearchForm"; }
  void runModal(const std::function<void()>& onShown) override {
    if (onShown) onShown();
  }
  bool isShown() const override { return false; }
  void hide() override {}

 private:
  std::string fileName_;
};

using MakeForm = ScofileSearchDialog* (*)();

}  // namespace

std::unique_ptr<ScofileSearchDialog> makeScofileSearchDialog() {
  // A process without widgets shows no window: the window's module stays unloaded.
  if (com::widgetsLoaded()) {
    static const auto makeForm = com::sideModuleEntry<MakeForm>(reinterpret_cast<const void*>(&makeScofileSearchDialog),
                                                                kSearchWindowModule, "XsectaMakeSearchForm");
    if (auto* form = makeForm()) return std::unique_ptr<ScofileSearchDialog>(form);
  }
  return std::make_unique<UnseenSearchDialog>();
}
