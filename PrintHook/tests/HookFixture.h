#pragma once
// The print hook's host as the tests give it: a viewer and a composition control that answer by
// name, the viewer's chart, a composition workbook, a machine root of its own, scripted dialogs.
#include <functional>
#include <string>

#include "layoutor/DForm.h"
#include "layoutor/PrintHook.h"
#include "layoutortesting/CompositionBook.h"
#include "layoutortesting/HostDouble.h"
#include "sheet/Book.h"
#include "testing/TempMachineRoot.h"
#include "uitesting/UiTest.h"

namespace layoutor::test {

class HookFixture : public ui::testing::UiTest {
 protected:
  HookFixture(com::ComPtr<ITChart> shownChart, int compositionRows)
      : chart(std::move(shownChart)),
        viewerRef(testing::HostDouble::make(viewer)),
        comptblRef(testing::HostDouble::make(comptbl)) {
    testing::fillCompositionBook(compositionBook, compositionRows);
    compositionDispatch = testing::dispatchOf(compositionBook);
    viewer->answer("ActiveChart", com::Variant(static_cast<IDispatch*>(chart.get())));
    comptbl->answer("Comptbl", com::Variant(compositionDispatch.get()));
  }

  // `drive` works the designer while it is open; it is closed after.
  void expectDesigner(std::function<void(TForm1&)> drive = {}) {
    script.expectForm("Form1", [drive](ui::ModalDialog& shown) {
      auto& form = dynamic_cast<TForm1&>(shown);
      if (drive) drive(form);
      form.reject();
    });
  }

  ::testing::TempMachineRoot root;
  com::ComPtr<ITChart> chart;
  testing::HostDouble* viewer;
  com::ComPtr<IDispatch> viewerRef;
  testing::HostDouble* comptbl;
  com::ComPtr<IDispatch> comptblRef;
  sheet::Book compositionBook;
  com::ComPtr<IDispatch> compositionDispatch;
};

}  // namespace layoutor::test
