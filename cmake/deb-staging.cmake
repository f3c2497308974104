# Run by CPack on the staged files before it builds the Debian package:
# man pages and the changelog are compressed, as Debian's policy asks.
# gzip -n leaves out the name and time stamp, so the package is the same
# from one build to the next.
file(GLOB_RECURSE compress
  "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/share/man/*.[1-9]"
  "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/share/doc/*/changelog")
foreach(f IN LISTS compress)
  execute_process(COMMAND gzip -9nf "${f}" RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "gzip ${f} failed")
  endif()
endforeach()
