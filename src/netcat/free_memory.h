// Internal: hands the memory the allocator holds free back to the system.
// Each platform has one source file implementing it (free_memory_linux.cpp,
// free_memory_win.cpp), chosen by CMake.
#pragma once

namespace netcat::detail {

// Called when a call fails (the rows of an answer refused at the size
// limit may have taken hundreds of MiB, which a long-running window should
// not keep) and after the window has matched an answer against its table.
void release_free_memory();

}  // namespace netcat::detail
