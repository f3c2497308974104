// The Windows console for tolvexa-query, set up before main runs.
//
// The tool writes UTF-8 (tables and the help listing carry whatever text
// the edge sends, Chinese device names included), so a console shows its
// output in the UTF-8 code page for the length of the run; the user's code
// page is put back at exit. Output to a pipe or file is bytes either way.
//
// Ctrl-Break is taken as the interrupt Ctrl-C is: the C runtime turns only
// Ctrl-C into SIGINT, and Ctrl-Break is the one interrupt that can be sent
// to a single process group.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <csignal>

namespace {

BOOL WINAPI on_console_event(DWORD event) {
  if (event != CTRL_BREAK_EVENT) return FALSE;
  std::raise(SIGINT);
  return TRUE;
}

class Console {
 public:
  Console() : previous_(GetConsoleOutputCP()) {
    if (previous_ != 0) SetConsoleOutputCP(CP_UTF8);
    SetConsoleCtrlHandler(on_console_event, TRUE);
  }
  ~Console() {
    if (previous_ != 0) SetConsoleOutputCP(previous_);
  }

 private:
  UINT previous_;  // 0 when the process has no console
};

const Console console;

}  // namespace
