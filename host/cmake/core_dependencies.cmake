# Libraries of the platform-neutral core. They are found by header and library name,
# not through pkg-config, so that a cross build picks up its target's copies through
# CMAKE_FIND_ROOT_PATH instead of the build machine's.
include_guard(GLOBAL)

# zelvo_core_library(<target> <header> <library>...): an imported target for a library
# whose parts link in the order given.
function(zelvo_core_library target header)
  string(MAKE_C_IDENTIFIER "${target}" id)
  find_path(${id}_INCLUDE_DIR "${header}" REQUIRED)
  set(libraries)
  foreach(name IN LISTS ARGN)
    find_library(${id}_${name}_LIBRARY NAMES "${name}" REQUIRED)
    list(APPEND libraries "${${id}_${name}_LIBRARY}")
  endforeach()
  add_library(${target} INTERFACE IMPORTED GLOBAL)
  set_target_properties(${target} PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES "${${id}_INCLUDE_DIR}"
    INTERFACE_LINK_LIBRARIES "${libraries}")
endfunction()

find_package(nlohmann_json 3.10 REQUIRED)
find_package(ICU REQUIRED COMPONENTS uc)
zelvo_core_library(zelvo::brotli brotli/decode.h brotlidec brotlienc brotlicommon)
zelvo_core_library(zelvo::turbojpeg turbojpeg.h turbojpeg)
zelvo_core_library(zelvo::sodium sodium.h sodium)
