// Holds a file open, sharing it for reading only, until it is ended: a
// process that keeps the monitor's .exe in use and is not the monitor, so
// no installer can close it. The packages' tests check that an upgrade
// then fails instead of reporting success with old files left.
//   hold_file.exe FILE    prints "held" once the file is open
#include <stdio.h>
#include <windows.h>

int wmain(int argc, wchar_t** argv) {
  if (argc != 2) {
    fputs("usage: hold_file FILE\n", stderr);
    return 2;
  }
  HANDLE file = CreateFileW(argv[1], GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL);
  if (file == INVALID_HANDLE_VALUE) {
    fprintf(stderr, "hold_file: cannot open the file (error %lu)\n", GetLastError());
    return 1;
  }
  puts("held");
  fflush(stdout);
  Sleep(INFINITE);
  return 0;
}
