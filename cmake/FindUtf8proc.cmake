# Finds utf8proc, the Unicode library whose character widths lay out the
# text tables, and provides the target utf8proc::utf8proc. It comes from
# Debian's libutf8proc-dev, from vcpkg (utf8proc) on Windows, or, in the
# Windows cross build, from the static build that scripts/test-windows
# installs under a target prefix.
find_path(UTF8PROC_INCLUDE_DIR utf8proc.h)
find_library(UTF8PROC_LIBRARY NAMES utf8proc utf8proc_static)

include(FindPackageHandleStandardArgs)
find_package_handle_standard_args(Utf8proc REQUIRED_VARS UTF8PROC_LIBRARY UTF8PROC_INCLUDE_DIR)
mark_as_advanced(UTF8PROC_INCLUDE_DIR UTF8PROC_LIBRARY)

if(Utf8proc_FOUND AND NOT TARGET utf8proc::utf8proc)
  add_library(utf8proc::utf8proc UNKNOWN IMPORTED)
  set_target_properties(utf8proc::utf8proc PROPERTIES
    IMPORTED_LOCATION "${UTF8PROC_LIBRARY}"
    INTERFACE_INCLUDE_DIRECTORIES "${UTF8PROC_INCLUDE_DIR}")
  # On Windows utf8proc.h declares its functions as DLL imports unless told
  # that the library is static (a MinGW archive that is no import library,
  # or vcpkg's static build).
  if(WIN32 AND (UTF8PROC_LIBRARY MATCHES "utf8proc_static"
                OR (UTF8PROC_LIBRARY MATCHES "\\.a$" AND NOT UTF8PROC_LIBRARY MATCHES "\\.dll\\.a$")))
    set_target_properties(utf8proc::utf8proc PROPERTIES
      INTERFACE_COMPILE_DEFINITIONS UTF8PROC_STATIC)
  endif()
endif()
