# What a Windows program linked to Qt loads at run time, deployed beside it
# in the build's bin/ (so the window and its tests run from there, under
# Wine too) and installed beside it: Qt's DLLs, the plugins Qt loads from
# the program's folder (the Windows and offscreen platforms, the Vista
# style, the .ico reader), Qt's Chinese texts, and the MinGW runtime DLLs that Qt's DLLs link.
# Qt is loaded as DLLs, so a user can put in a Qt of their own (LGPL).
#
#   tolvexa_deploy_qt_runtime(TARGET...)  the targets that need it built first

set(_tolvexa_qt_dlls Qt5::Core Qt5::Gui Qt5::Widgets)
set(_tolvexa_qt_test_dlls)
if(TARGET Qt5::Test)
  set(_tolvexa_qt_test_dlls Qt5::Test)
endif()
# plugin target => the folder under the program's that Qt looks in
set(_tolvexa_qt_plugins
  Qt5::QWindowsIntegrationPlugin platforms
  Qt5::QOffscreenIntegrationPlugin platforms
  Qt5::QWindowsVistaStylePlugin styles
  Qt5::QICOPlugin imageformats)

# The compiler's own runtime, which Qt's DLLs were linked to: MinGW's
# (MSVC's comes with Windows' redistributable). A kit whose compiler does not
# know where its DLLs are (they are on its PATH instead) deploys without them.
set(_tolvexa_runtime_dlls)
if(MINGW)
  foreach(dll libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll}
      OUTPUT_VARIABLE path OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(IS_ABSOLUTE "${path}" AND EXISTS "${path}")
      list(APPEND _tolvexa_runtime_dlls "${path}")
    else()
      message(WARNING "the compiler's ${dll} was not found: it is not deployed beside the programs")
    endif()
  endforeach()
endif()

set(_tolvexa_bin ${CMAKE_RUNTIME_OUTPUT_DIRECTORY})
set(_tolvexa_copies)
# Copies FILE (a path or a generator expression) to bin/SUBDIR when it
# changes, and installs it to the program folder's SUBDIR.
function(_tolvexa_deploy file name subdir)
  set(destination ${_tolvexa_bin}/${subdir}/${name})
  add_custom_command(OUTPUT ${destination}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${_tolvexa_bin}/${subdir}
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${file} ${destination}
    DEPENDS ${file}
    VERBATIM)
  set(_tolvexa_copies ${_tolvexa_copies} ${destination} PARENT_SCOPE)
  install(FILES ${file} DESTINATION ${CMAKE_INSTALL_BINDIR}/${subdir})
endfunction()

foreach(target ${_tolvexa_qt_dlls} ${_tolvexa_qt_test_dlls})
  get_target_property(location ${target} IMPORTED_LOCATION_RELEASE)
  if(NOT location)
    get_target_property(location ${target} LOCATION)
  endif()
  get_filename_component(name ${location} NAME)
  if(target IN_LIST _tolvexa_qt_test_dlls)
    # The tests' library goes beside the tests only.
    add_custom_command(OUTPUT ${_tolvexa_bin}/${name}
      COMMAND ${CMAKE_COMMAND} -E copy_if_different ${location} ${_tolvexa_bin}/${name}
      DEPENDS ${location} VERBATIM)
    list(APPEND _tolvexa_copies ${_tolvexa_bin}/${name})
  else()
    _tolvexa_deploy(${location} ${name} .)
  endif()
endforeach()

list(LENGTH _tolvexa_qt_plugins count)
math(EXPR last "${count} - 1")
foreach(i RANGE 0 ${last} 2)
  math(EXPR j "${i} + 1")
  list(GET _tolvexa_qt_plugins ${i} target)
  list(GET _tolvexa_qt_plugins ${j} subdir)
  get_target_property(location ${target} IMPORTED_LOCATION_RELEASE)
  if(NOT location)
    get_target_property(location ${target} LOCATION)
  endif()
  get_filename_component(name ${location} NAME)
  _tolvexa_deploy(${location} ${name} ${subdir})
endforeach()

foreach(path ${_tolvexa_runtime_dlls})
  get_filename_component(name ${path} NAME)
  _tolvexa_deploy(${path} ${name} .)
endforeach()

# Qt's own texts in Chinese, loaded from translations\ beside the program.
# The Qt built for Windows has no translations; Debian's
# qttranslations5-l10n has them, and a .qm file is the same on every
# platform.
set(_tolvexa_qt_translations /usr/share/qt5/translations/qtbase_zh_CN.qm)
foreach(path ${_tolvexa_qt_translations})
  if(NOT EXISTS ${path})
    message(FATAL_ERROR "${path} is missing: scripts/setup installs qttranslations5-l10n")
  endif()
  get_filename_component(name ${path} NAME)
  _tolvexa_deploy(${path} ${name} translations)
endforeach()

add_custom_target(qt_runtime ALL DEPENDS ${_tolvexa_copies})

function(tolvexa_deploy_qt_runtime)
  foreach(target ${ARGN})
    add_dependencies(${target} qt_runtime)
  endforeach()
endfunction()
