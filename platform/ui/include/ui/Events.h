#pragma once
namespace ui {

// Runs every event waiting in the calling thread, as Visual Basic's DoEvents.
void doEvents();

}  // namespace ui
