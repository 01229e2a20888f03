# Checks over what the programs link, run at the end of every configure:
#   - no program a user gets links the test-data builders (pixtestdata);
#   - the classic tools link no PNG, GIF, JSON or command-line library, nor
#     the RNC codec (they only test for its signature, in common).
# Each walks a program's LINK_LIBRARIES and, through them, every library's
# INTERFACE_LINK_LIBRARIES (which holds a static library's private ones as
# $<LINK_ONLY:...>).

# Sets ${out} to the targets `target` links, directly or through others.
function(pixdump_linked_targets target out)
  set(pending ${target})
  set(seen)
  while(pending)
    list(POP_FRONT pending current)
    if(current IN_LIST seen OR NOT TARGET ${current})
      continue()
    endif()
    list(APPEND seen ${current})
    get_target_property(imported ${current} IMPORTED)
    if(imported)
      continue()
    endif()
    get_target_property(type ${current} TYPE)
    set(properties INTERFACE_LINK_LIBRARIES)
    if(NOT type STREQUAL "INTERFACE_LIBRARY")
      list(APPEND properties LINK_LIBRARIES)
    endif()
    foreach(property IN LISTS properties)
      get_target_property(libraries ${current} ${property})
      if(NOT libraries)
        continue()
      endif()
      foreach(library IN LISTS libraries)
        string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" library "${library}")
        if(TARGET ${library})
          list(APPEND pending ${library})
        endif()
      endforeach()
    endforeach()
  endwhile()
  list(REMOVE_ITEM seen ${target})
  set(${out} ${seen} PARENT_SCOPE)
endfunction()

# Stops the configure when `program` links any of the targets after it.
function(pixdump_forbid_links program why)
  if(NOT TARGET ${program})
    return()
  endif()
  pixdump_linked_targets(${program} linked)
  foreach(forbidden IN LISTS ARGN)
    if(forbidden IN_LIST linked)
      message(FATAL_ERROR "${program} links ${forbidden}, ${why}")
    endif()
  endforeach()
endfunction()

# The walk itself must see through a static library's private links, or the
# checks below would pass on nothing: the sample generator links the
# builders directly, and pixdump reaches libspng only through pixpng's
# private link.
function(pixdump_expect_link program library)
  if(TARGET ${program} AND TARGET ${library})
    pixdump_linked_targets(${program} linked)
    if(NOT library IN_LIST linked)
      message(FATAL_ERROR "cmake/link_checks.cmake does not see ${program} link ${library}: the checks would prove nothing")
    endif()
  endif()
endfunction()
pixdump_expect_link(make_samples pixtestdata)
pixdump_expect_link(pixdump pixdump_spng)
pixdump_expect_link(desquish rnc)

set(pixdump_classic_programs pixdump8 pixdumpj actordump pixdump4)
set(pixdump_modern_programs pixdump desquish)
foreach(program IN LISTS pixdump_classic_programs pixdump_modern_programs)
  pixdump_forbid_links(${program} "the builders of test data, which only tests, fuzz targets, benchmarks and the sample generator may link"
    pixtestdata pixpng_variants)
endforeach()
foreach(program IN LISTS pixdump_classic_programs)
  pixdump_forbid_links(${program} "but the classic tools use the standard library alone"
    pixdump_spng pixdump_zlib pixdump_gif pixdump_json pixdump_cli11 modern)
  pixdump_forbid_links(${program} "the RNC codec, which the classic tools have no use for: they only test for its signature (common/rnc.h)"
    rnc)
endforeach()
