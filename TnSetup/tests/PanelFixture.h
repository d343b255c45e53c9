#pragma once
// A setup form bound to the real controller over the simulated boards, with helpers to
// type into the control panel and to read the instrument back.
#include <gtest/gtest.h>

#include <cstdio>

#include "ControlForm.h"
#include "ControlPanel.h"
#include "SetupFixture.h"

namespace setup_test {

inline std::string formatHex(LONG value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%x", static_cast<unsigned>(value));
  return text;
}

class PanelTest : public SetupTest {
 protected:
  void SetUp() override {
    startDriver();
    controller_ = makeController().query<ISpectrometerController>();
    form_ = std::make_unique<setup::TSpControllerForm>();
    form_->SetController(controller_.get());
    ASSERT_EQ(form_->Spectrometer(), controller_.get());
  }
  void TearDown() override {
    withClockRunning([&] { form_.reset(); });
    controller_ = nullptr;
  }

  sheet::Book& panel() { return form_->ControlPanel(); }
  sheet::Book& data() { return form_->DataSheet(); }
  // Types `text` into a cell of the panel as the operator does; true when the cell took it.
  bool type(int row, int col, const std::string& text) {
    panel().setActiveCell(row, col);
    return panel().endEdit(text);
  }
  com::ComPtr<IAnalyzer> analyzer() {
    com::ComPtr<IAnalyzer> analyzer;
    EXPECT_EQ(controller_->GetAnalyzer(analyzer.out()), S_OK);
    return analyzer;
  }
  EnumAcquisitionMode mode() {
    EnumAcquisitionMode mode = AcqModeNone;
    EXPECT_EQ(controller_->get_AcquisitionMode(&mode), S_OK);
    return mode;
  }
  // The port writes the boards saw while `body` ran.
  std::size_t portWritesDuring(const std::function<void()>& body) {
    journal(body);
    std::size_t writes = 0;
    for (const auto& access : boards_->portAccesses()) writes += access.write;
    return writes;
  }
  // What the boards did while `body` ran, without the times: the board and the word of each event.
  std::vector<std::pair<sim::Board, WORD>> boardWords(const std::function<void()>& body) {
    journal(body);
    std::vector<std::pair<sim::Board, WORD>> words;
    for (const auto& event : boards_->events()) words.emplace_back(event.board, event.word);
    return words;
  }
  void journal(const std::function<void()>& body) {
    boards_->clearJournal();
    boards_->setJournalling(true);
    body();
    boards_->setJournalling(false);
  }

  com::ComPtr<ISpectrometerController> controller_;
  std::unique_ptr<setup::TSpControllerForm> form_;
};

}  // namespace setup_test
