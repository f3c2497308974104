// Standard input, output and error held open for the life of a program, so
// that no socket or file of its own can take their descriptors. Each
// platform has one source file implementing it (standard_streams_posix.cpp,
// standard_streams_win.cpp), chosen by CMake.
#pragma once

#include <string_view>

namespace netcat {

enum class StandardStream { output, error };

// Writes UTF-8 text to standard output or standard error. A pipe or a file
// takes the bytes as they are (through the C runtime's stream, so that
// they follow what it holds). A Windows console takes UTF-16 through
// WriteConsoleW, which shows every character whatever the console's code
// page; a character cut between two calls is written whole with the
// second. False when the text could not be written, with errno set.
bool write_standard(StandardStream stream, std::string_view text);

// Called first thing in main. A program started with descriptor 0, 1 or 2
// closed would hand it to the next socket or file it opens: with standard
// output closed the tool's table went into the edge's management port. Each
// closed one is opened again on the null device, for reading only, so that
// it stays taken and every write to it still fails ("Bad file descriptor"):
// output that cannot go anywhere is still seen to fail.
void hold_standard_streams();

}  // namespace netcat
