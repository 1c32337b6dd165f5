# Line tables are enough for a backtrace with files and lines, and a build with them
# takes about a quarter less time than with full debug information. Configure with
# -DZELVO_FULL_DEBUG_INFO=ON for a session in a debugger.
option(ZELVO_FULL_DEBUG_INFO "Full debug information in RelWithDebInfo builds" OFF)
if(NOT ZELVO_FULL_DEBUG_INFO)
  string(REGEX REPLACE "(^| )-g( |$)" "\\1-g1\\2" CMAKE_CXX_FLAGS_RELWITHDEBINFO "${CMAKE_CXX_FLAGS_RELWITHDEBINFO}")
endif()
