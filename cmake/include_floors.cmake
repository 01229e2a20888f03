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
set(floor_testdata common formats picpair8 tools/pixdump4 tools/pixdumpj tools/actordump testdata)
set(floor_tools_pixdump4 common tools/pixdump4)
set(floor_tools_pixdumpj common picpair8 tools/pixdumpj)
set(floor_tools_actordump common picpair8 tools/actordump)
set(floor_tools_pixdump8 common picpair8 tools/pixdump8)
set(floor_tools_modern common tools/modern)
set(floor_tools_desquish common rnc tools/modern tools/desquish)
# pixdump: the formats, the format modules of the classic tools' folders,
# and its own rooms, each a floor above those it names; never a classic
# tool's entry point or the test data. program.h and subcommand.h, beside
# main.cpp, are every room's ground; main.cpp stands on all of them.
set(pixdump_ground common rnc picpair8 formats tools/modern tools/pixdump4 tools/pixdumpj tools/actordump
    tools/pixdump/program.h tools/pixdump/subcommand.h)
set(floor_tools_pixdump_pair ${pixdump_ground} tools/pixdump/pair)
set(floor_tools_pixdump_shared ${floor_tools_pixdump_pair} tools/pixdump/shared)
set(floor_tools_pixdump_preview ${floor_tools_pixdump_shared} tools/pixdump/preview)
set(floor_tools_pixdump_list ${floor_tools_pixdump_shared} tools/pixdump/list)
set(floor_tools_pixdump_extract ${floor_tools_pixdump_preview} tools/pixdump/extract)
set(floor_tools_pixdump_pack ${floor_tools_pixdump_shared} tools/pixdump/pack)
set(floor_tools_pixdump_palette ${floor_tools_pixdump_pair} tools/pixdump/palette)
set(floor_tools_pixdump_batch ${floor_tools_pixdump_extract} tools/pixdump/list tools/pixdump/pack tools/pixdump/batch)
set(floor_tools_pixdump_dispatch ${floor_tools_pixdump_batch} tools/pixdump/dispatch)
set(floor_tools_pixdump ${floor_tools_pixdump_dispatch} tools/pixdump/palette)
# The folders whose own files alone are theirs: their subfolders are rooms
# of their own.
set(flat_folders tools/pixdump)

set(faults)
foreach(folder common rnc picpair8 formats testdata tools/pixdump4 tools/pixdumpj tools/actordump tools/pixdump8
               tools/modern tools/desquish tools/pixdump tools/pixdump/pair tools/pixdump/shared
               tools/pixdump/preview tools/pixdump/list tools/pixdump/extract tools/pixdump/pack tools/pixdump/palette tools/pixdump/batch
               tools/pixdump/dispatch)
  string(REPLACE "/" "_" key "${folder}")
  list(FIND flat_folders "${folder}" flat)
  if(NOT flat EQUAL -1)
    file(GLOB sources "${SOURCE_DIR}/${folder}/*.h" "${SOURCE_DIR}/${folder}/*.cpp")
  else()
    file(GLOB_RECURSE sources "${SOURCE_DIR}/${folder}/*.h" "${SOURCE_DIR}/${folder}/*.cpp")
  endif()
  foreach(source IN LISTS sources)
    file(STRINGS "${source}" includes REGEX "^#include \"")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^#include \"([^\"]*)\".*" "\\1" included "${line}")
      set(allowed FALSE)
      foreach(floor IN LISTS floor_${key})
        string(FIND "${included}" "${floor}/" at)
        if(at EQUAL 0 OR included STREQUAL floor)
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
