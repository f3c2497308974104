// Standard input, output and error held open for the life of a program, so
// that no socket or file of its own can take their descriptors. Each
// platform has one source file implementing it (standard_streams_posix.cpp,
// standard_streams_win.cpp), chosen by CMake.
#pragma once

namespace netcat {

// Called first thing in main. A program started with descriptor 0, 1 or 2
// closed would hand it to the next socket or file it opens: with standard
// output closed the tool's table went into the edge's management port. Each
// closed one is opened again on the null device, for reading only, so that
// it stays taken and every write to it still fails ("Bad file descriptor"):
// output that cannot go anywhere is still seen to fail.
void hold_standard_streams();

}  // namespace netcat
