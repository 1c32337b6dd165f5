# Compiler cache: rebuilds, and other checkouts of the same sources, reuse earlier
# compilations. Paths are hashed relative to the checkout so that two checkouts share
# entries (their debug info then names the first one's folders).
find_program(ZELVO_CCACHE ccache)
if(ZELVO_CCACHE AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
  get_filename_component(_zelvo_checkout "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)
  set(CMAKE_CXX_COMPILER_LAUNCHER
    ${CMAKE_COMMAND} -E env CCACHE_BASEDIR=${_zelvo_checkout} CCACHE_NOHASHDIR=1 ${ZELVO_CCACHE})
endif()
