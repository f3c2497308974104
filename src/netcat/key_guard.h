// Keeping the management password out of core dumps and out of memory
// that is given back. Each platform has one source file for the process
// mark (key_guard_linux.cpp, key_guard_win.cpp), chosen by CMake.
#pragma once

#include <string>

namespace netcat {

// Marks the process so that a crash writes no core file of it, which would
// hold the key in plain text: on Linux the process is made not dumpable
// (which also keeps other processes of the user, debuggers included, from
// reading its memory). Called by a program as soon as it may hold a key;
// the mark lasts until the process ends, as memory given back may still
// hold copies. Where the platform has no such mark (Windows writes crash
// dumps only where an administrator has asked for them), it does nothing.
void keep_out_of_core_dumps();

// Overwrites every byte text holds, up to its capacity, and empties it: a
// copy of a key is wiped before its memory is given back. Through a
// volatile pointer, so that the compiler keeps the writes to memory that
// is about to be freed.
inline void wipe(std::string& text) {
  text.resize(text.capacity());  // never reallocates
  volatile char* p = text.data();
  for (std::size_t i = 0; i < text.size(); ++i) p[i] = '\0';
  text.clear();
}

}  // namespace netcat
