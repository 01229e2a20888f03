# The completion scripts of a modern program, made at build time by running
# it (`PROGRAM completion bash|zsh|fish`) and installed where the shells
# look: bash-completion's completions/, zsh's site-functions, fish's
# vendor_completions.d. A cross build cannot run what it builds: there the
# scripts are left out, and configure says so.
#   pixdump_completion_scripts(TARGET)
set(PIXDUMP_BASH_COMPLETION_DIR ${CMAKE_INSTALL_DATADIR}/bash-completion/completions CACHE STRING
    "Where cmake --install puts the bash completion scripts")
set(PIXDUMP_ZSH_COMPLETION_DIR ${CMAKE_INSTALL_DATADIR}/zsh/site-functions CACHE STRING
    "Where cmake --install puts the zsh completion scripts")
set(PIXDUMP_FISH_COMPLETION_DIR ${CMAKE_INSTALL_DATADIR}/fish/vendor_completions.d CACHE STRING
    "Where cmake --install puts the fish completion scripts")

function(pixdump_completion_scripts target)
  if(CMAKE_CROSSCOMPILING)
    message(STATUS "${target}: completion scripts left out: a cross build cannot run ${target} to make them")
    return()
  endif()
  set(dir ${CMAKE_CURRENT_BINARY_DIR}/completion)
  set(bash ${dir}/${target})
  set(zsh ${dir}/_${target})
  set(fish ${dir}/${target}.fish)
  add_custom_command(
    OUTPUT ${bash} ${zsh} ${fish}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
    COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:${target}> -DSHELL_NAME=bash -DOUT=${bash}
            -P ${PROJECT_SOURCE_DIR}/cmake/completion_script.cmake
    COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:${target}> -DSHELL_NAME=zsh -DOUT=${zsh}
            -P ${PROJECT_SOURCE_DIR}/cmake/completion_script.cmake
    COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:${target}> -DSHELL_NAME=fish -DOUT=${fish}
            -P ${PROJECT_SOURCE_DIR}/cmake/completion_script.cmake
    DEPENDS ${target} ${PROJECT_SOURCE_DIR}/cmake/completion_script.cmake
    COMMENT "The completion scripts of ${target}"
    VERBATIM)
  add_custom_target(${target}_completion ALL DEPENDS ${bash} ${zsh} ${fish})
  install(FILES ${bash} DESTINATION ${PIXDUMP_BASH_COMPLETION_DIR})
  install(FILES ${zsh} DESTINATION ${PIXDUMP_ZSH_COMPLETION_DIR})
  install(FILES ${fish} DESTINATION ${PIXDUMP_FISH_COMPLETION_DIR})
endfunction()
