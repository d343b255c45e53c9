/*
 * Checks that a guarded callback turns its exceptions into message boxes and that a wrapped one
 * copes with a signal's arguments. The scripts answer the boxes, and a pending count of zero
 * proves that the expected ones were shown.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "com/ComError.h"
#include "dialogstesting/ScriptedDialogs.h"
#include "ui/SlotGuard.h"

namespace {

using namespace ui;

TEST(SlotGuard, WhatASlotThrowsIsShownAsACriticalBoxAndGoesNoFurther) {
  ScriptedDialogs script;
  script.expectMsgBox("Invalid peak width", vbOK).expectMsgBox("Subscript out of range", vbOK);
  EXPECT_NO_THROW(runGuarded([] { throw std::runtime_error("Invalid peak width"); }));
  // A COM error must arrive with its description alone, just as a standard exception does with its
  // what() text.
  EXPECT_NO_THROW(runGuarded([] { throw com::vbError(9, "Collection", "Subscript out of range"); }));
  EXPECT_EQ(script.pending(), 0u);
}

// The box shows the component's text; the failing call's file and line are for the trace only.
TEST(SlotGuard, AFailedCheckedCallShowsItsTextWithoutTheSourcePlace) {
  ScriptedDialogs script;
  const auto failing = [] { return com::reportError(E_INVALIDARG, "Error setting Xray spot size", GUID_NULL, "X"); };
  script.expectMsgBox("Error setting Xray spot size", vbOK);
  runGuarded([&] { COM_CHECK(failing()); });
  EXPECT_EQ(script.pending(), 0u);
  for (const std::string& line : script.transcript()) EXPECT_EQ(line.find(".cpp"), std::string::npos) << line;
}

TEST(SlotGuard, ASlotWithoutParametersIgnoresTheSignalsArguments) {
  ScriptedDialogs script;
  int calls = 0;
  int last = 0;
  auto plain = guarded([&] { ++calls; });
  auto withValue = guarded([&](int value) { last = value; });
  // Called as a signal with two arguments would call it: the callback takes none, so both are
  // dropped, while the 42 below is passed on.
  plain(true, 3);
  withValue(42);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(last, 42);
  EXPECT_TRUE(script.transcript().empty());
}

}  // namespace
