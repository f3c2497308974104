// The Windows console for tolvexa-query, set up before main runs.
//
// Ctrl-Break is taken as the interrupt Ctrl-C is: the C runtime turns only
// Ctrl-C into SIGINT, and Ctrl-Break is the one interrupt that can be sent
// to a single process group. (Text reaches a console as UTF-16, whatever
// its code page: write_standard in standard_streams_win.cpp.)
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

const bool handler_set = SetConsoleCtrlHandler(on_console_event, TRUE) != 0;

}  // namespace
