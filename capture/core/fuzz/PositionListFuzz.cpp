// Position lists as script rows carry them: any text against a table of 1 to 8 rows. The check
// either fails with its marker and the count unchanged, or gives `count` positions within the
// table and the repeats given; the repeats question is answered "3" once, then "NONE".
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "ui/DialogService.h"
#include "vorncore/PositionList.h"

namespace {

class Answers final : public ui::DialogService {
 public:
  int asked = 0;

  ui::MsgBoxResult msgBox(const std::string&, int, const std::string&) override { return ui::vbOK; }
  std::optional<std::string> inputBox(const std::string&, const std::string&, const std::string&) override {
    return ++asked == 1 ? "3" : "NONE";
  }
  void beep() override {}
  void showModal(ui::ModalDialog& dialog) override { dialog.hide(); }
  std::optional<std::string> openFile(const ui::FileRequest&) override { return std::nullopt; }
  std::optional<std::string> saveFile(const ui::FileRequest&) override { return std::nullopt; }
  std::optional<long> chooseColour(long) override { return std::nullopt; }
  std::optional<ui::FontChoice> chooseFont(const ui::FontChoice&) override { return std::nullopt; }
  std::optional<ui::PrintTarget> setUpPrinter() override { return std::nullopt; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const long rows = 1 + data[0] % 8;
  std::string_view list(reinterpret_cast<const char*>(data + 1), size - 1);
  Answers answers;
  ui::DialogService* previous = ui::setDialogs(&answers);
  long count = rows;
  auto positions = vorncore::ParsePositionList(list, count);
  ui::setDialogs(previous);
  if (positions.size() >= 2 && positions[1] == -1) {
    if (count != rows) std::abort();
    return 0;
  }
  const long limit = rows + (answers.asked ? 3 : 0);
  if (count != static_cast<long>(positions.size()) - 1 || count > limit) std::abort();
  for (std::size_t i = 1; i < positions.size(); ++i)
    if (positions[i] < 0 || positions[i] > limit) std::abort();
  return 0;
}
