# What a build may leave out for want of a library or a program, and whether
# it may. By default configure leaves out what it cannot build or check and
# says so in warnings. ./quickstart asks for everything instead:
#   PIXDUMP_REQUIRE_PROGRAMS=ON  configure stops when pixdump and desquish
#                                would be left out;
#   PIXDUMP_ALL_TESTS=ON         configure stops when any test would be left
#                                out (and requires the programs, whose tests
#                                they are), unless its group is named in
#   PIXDUMP_SKIP                 the groups of tests left out on purpose,
#                                comma-separated, even where their tools are
#                                installed.
# The groups, each with the Debian packages packaging/debian-packages.txt
# lists for it:
set(PIXDUMP_TEST_GROUPS googletest pillow imagemagick ancient browser shells)

option(PIXDUMP_REQUIRE_PROGRAMS "Stop configure when pixdump and desquish would be left out" OFF)
option(PIXDUMP_ALL_TESTS "Stop configure when a test would be left out, unless its group is in PIXDUMP_SKIP" OFF)
set(PIXDUMP_SKIP "" CACHE STRING
    "Groups of tests left out on purpose, comma-separated: googletest, pillow, imagemagick, ancient, browser, shells")

string(REPLACE "," ";" PIXDUMP_SKIP_LIST "${PIXDUMP_SKIP}")
list(TRANSFORM PIXDUMP_SKIP_LIST STRIP)
list(REMOVE_ITEM PIXDUMP_SKIP_LIST "")
list(REMOVE_DUPLICATES PIXDUMP_SKIP_LIST)
foreach(group IN LISTS PIXDUMP_SKIP_LIST)
  if(NOT group IN_LIST PIXDUMP_TEST_GROUPS)
    list(JOIN PIXDUMP_TEST_GROUPS ", " groups_text)
    message(FATAL_ERROR "PIXDUMP_SKIP names '${group}', which is no group of tests; the groups are ${groups_text}")
  endif()
endforeach()
if(PIXDUMP_ALL_TESTS AND PIXDUMP_BUILD_TESTS)
  set(PIXDUMP_REQUIRE_PROGRAMS ON)
endif()

# pixdump_test_group(GROUP FOUND WHY OUT): OUT becomes ON when the tests of
# GROUP are to be built: not named in PIXDUMP_SKIP, and FOUND true. When
# FOUND is false, WHY (what is missing and its Debian package) joins the
# list the caller reports in the variable tests_left_out.
macro(pixdump_test_group group found why out)
  if("${group}" IN_LIST PIXDUMP_SKIP_LIST)
    set(${out} OFF)
  elseif(${found})
    set(${out} ON)
  else()
    set(${out} OFF)
    list(APPEND tests_left_out "${why}")
    list(APPEND tests_left_out_groups ${group})
  endif()
endmacro()
