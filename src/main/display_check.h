// Ending the program with a clear message, instead of an abort inside the
// toolkit, when the toolkit cannot open its display (no X server, an unset
// DISPLAY, a platform that is not installed). One file per platform, chosen
// by CMake; on Windows there is always a display and nothing is done.
#pragma once

namespace monitor {

// Call just before the application object is made, with the program's
// arguments: until displayOpened(), a fatal message of the toolkit ends
// the program with status 1 and a message on standard error saying which
// platform and display were tried and how to choose another.
void guardDisplayStart(int argc, char** argv);
// The application object exists: the toolkit's messages go their usual
// way again.
void displayOpened();

}  // namespace monitor
