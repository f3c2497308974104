#include "display_check.h"

namespace monitor {

// A Windows session always has its display.
void guardDisplayStart(int, char**) {}
void displayOpened() {}

}  // namespace monitor
