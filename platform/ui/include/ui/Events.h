#pragma once
namespace ui {

// Runs every event waiting in the calling thread, as Visual Basic's DoEvents.
void doEvents();

// Runs every event waiting, then sleeps until the next event or kernel message for the
// calling thread arrives and runs it.
void doEventsThenWait();

// Makes the kernel messages and timers of the calling thread run in its Qt loop.
void ensureMessagePump();

}  // namespace ui
