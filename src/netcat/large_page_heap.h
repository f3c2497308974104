// Internal: puts the allocator's heap on large pages. Each platform has one
// source file implementing it (large_page_heap_linux.cpp,
// large_page_heap_win.cpp), chosen by CMake.
#pragma once

#include <cstddef>

namespace netcat::detail {

// For a short-lived process that builds one large answer (the command-line
// tool, never the window): the allocator's heap is extended at once by
// `bytes` of address space marked for large pages and is never shrunk,
// and blocks up to 32 MiB come from it rather than from fresh mappings of
// their own. A large answer's datagrams, cells and text then fill 2 MiB
// pages, one page fault each, instead of a fault for every 4 KiB: on a
// virtual machine each fault can take microseconds. Pages are still given
// out only as they are written. Where the system has no large pages to
// give, the heap keeps ordinary ones.
void keep_heap_on_large_pages(std::size_t bytes);

}  // namespace netcat::detail
