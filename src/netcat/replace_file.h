// Internal: replacing a file's content so that a reader, such as
// node_exporter's textfile collector, sees either the old content or the
// new one whole, never a part and never no file. Each platform has one
// source file implementing it (replace_file_linux.cpp, replace_file_win.cpp),
// chosen by CMake.
#pragma once

#include <string>
#include <string_view>

namespace netcat::detail {

// Writes content to a new file in path's folder, flushes it to the disk and
// renames it over path. The file's mode is 0644 where files have modes.
// The temporary file's name never ends in ".prom" (on POSIX systems it
// begins with "." as well), so a collector that reads *.prom never picks it
// up. Throws Failure with the path and the system's reason; the temporary
// file is then removed.
//
// path must be new or a regular file. Anything else there (a folder, a
// device, a FIFO, a socket, a symbolic link or other reparse point) is
// refused with a Failure naming what it is, and left as it is. A file with
// several hard links loses this one: its other names keep the old content.
void replace_file(const std::string& path, std::string_view content);

}  // namespace netcat::detail
