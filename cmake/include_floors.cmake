# The floors of ARCHITECTURE.md, checked over the sources: each folder
# includes only from itself and the floors below it, no product folder
# includes the test-data builders, and no source includes a .cpp. Run by
# ctest as include_floors:
#   cmake -DSOURCE_DIR=<source folder> -P cmake/include_floors.cmake
set(floor_common common)
# The RNC codec: beside common, and over it.
set(floor_rnc common rnc)
set(floor_picpair8 common picpair8)
set(floor_formats common formats)
set(floor_testdata common formats testdata)
set(floor_tools_pixdump4 common tools/pixdump4)
set(floor_tools_pixdumpj common picpair8 tools/pixdumpj)
set(floor_tools_actordump common picpair8 tools/actordump)
set(floor_tools_pixdump8 common picpair8 tools/pixdump8)
set(floor_tools_modern common tools/modern)
set(floor_tools_desquish common rnc tools/modern tools/desquish)
# pixdump: the formats, the format modules of the classic tools' folders,
# and its own rooms; never a classic tool's entry point or the test data.
set(floor_tools_pixdump common rnc picpair8 formats tools/modern tools/pixdump tools/pixdump4 tools/pixdumpj
    tools/actordump)

set(faults)
foreach(folder common rnc picpair8 formats testdata tools/pixdump4 tools/pixdumpj tools/actordump tools/pixdump8
               tools/modern tools/desquish tools/pixdump)
  string(REPLACE "/" "_" key "${folder}")
  file(GLOB_RECURSE sources "${SOURCE_DIR}/${folder}/*.h" "${SOURCE_DIR}/${folder}/*.cpp")
  foreach(source IN LISTS sources)
    file(STRINGS "${source}" includes REGEX "^#include \"")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^#include \"([^\"]*)\".*" "\\1" included "${line}")
      set(allowed FALSE)
      foreach(floor IN LISTS floor_${key})
        string(FIND "${included}" "${floor}/" at)
        if(at EQUAL 0)
          set(allowed TRUE)
        endif()
      endforeach()
      # Code is shared through libraries, never by including another's sources.
      if(included MATCHES "\\.cpp$")
        set(allowed FALSE)
      endif()
      if(NOT allowed)
        file(RELATIVE_PATH where "${SOURCE_DIR}" "${source}")
        list(APPEND faults "${where} includes ${included}")
      endif()
    endforeach()
  endforeach()
endforeach()
if(faults)
  list(JOIN faults "\n  " text)
  message(FATAL_ERROR "Includes across the floors (ARCHITECTURE.md):\n  ${text}")
endif()
