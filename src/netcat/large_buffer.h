// Internal: asks the system to back a large buffer with large pages. Each
// platform has one source file implementing it (large_buffer_linux.cpp,
// large_buffer_win.cpp), chosen by CMake.
#pragma once

#include <cstddef>

namespace netcat::detail {

// The size of the system's large pages, or 0 where a program cannot ask
// for them.
std::size_t large_page_size();

// A hint for the bytes [data, data + size) of a buffer not yet written:
// where the system can, it gives them large pages, so filling them takes
// one page fault per 2 MiB instead of one per 4 KiB. Nothing else changes;
// a system without large pages ignores it.
void advise_large_buffer(void* data, std::size_t size);

}  // namespace netcat::detail
