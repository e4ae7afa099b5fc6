# plimsy_target_warnings(target): the warning set every Plimsy target builds with.
function(plimsy_target_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic
                         -Wnon-virtual-dtor -Wcast-align -Woverloaded-virtual
                         -Wimplicit-fallthrough)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    target_compile_options(${target} PRIVATE -Wshadow-uncaptured-local
                           -Wno-gnu-zero-variadic-macro-arguments)
  else()
    # -Wrestrict: g++ 12 reports false overlaps inside std::string at -O2/-O3 (GCC bug 105329).
    target_compile_options(${target} PRIVATE -Wshadow=local -Wno-restrict)
  endif()
  if(PLIMSY_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# plimsy_library(name LEVEL n [USES lib...]): the static library of the source folder this is
# called from, built from every .cpp in that folder tree. It sees its own headers and those of
# the libraries it uses (and of theirs), nothing else: its include root is a folder of its own
# in the build tree holding one link, to its source folder, so `#include "app/x.h"` from a
# library that does not use app/ fails to compile. Every library it uses must have a lower
# level; configuring stops otherwise, so the level table in src/README.md cannot be broken.
set(PLIMSY_INCLUDE_ROOTS ${CMAKE_BINARY_DIR}/include_roots)
function(plimsy_library name)
  cmake_parse_arguments(ARG "" "LEVEL" "USES" ${ARGN})
  if(NOT DEFINED ARG_LEVEL)
    message(FATAL_ERROR "plimsy_library(${name}): LEVEL is missing")
  endif()
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_library(${name} STATIC ${sources})
  get_filename_component(folder ${CMAKE_CURRENT_SOURCE_DIR} NAME)
  set(root ${PLIMSY_INCLUDE_ROOTS}/${folder})
  file(MAKE_DIRECTORY ${root})
  file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR} ${root}/${folder} SYMBOLIC)
  target_include_directories(${name} PUBLIC ${root})
  foreach(used ${ARG_USES})
    if(NOT TARGET ${used})
      message(FATAL_ERROR "plimsy_library(${name}) uses ${used}, which is not defined (yet): "
                          "lower levels come first in src/CMakeLists.txt")
    endif()
    get_target_property(used_level ${used} PLIMSY_LEVEL)
    if(NOT used_level LESS ARG_LEVEL)
      message(FATAL_ERROR "plimsy_library(${name}): level ${ARG_LEVEL} cannot use ${used} "
                          "(level ${used_level}); a library uses only lower levels")
    endif()
  endforeach()
  target_link_libraries(${name} PUBLIC ${ARG_USES})
  set_target_properties(${name} PROPERTIES PLIMSY_LEVEL ${ARG_LEVEL})
  plimsy_target_warnings(${name})
endfunction()
