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

# plimsy_library(name folder): one static library per source folder; sources are every .cpp in
# the folder tree (excluding nested library folders listed in EXCLUDE).
function(plimsy_library name)
  cmake_parse_arguments(ARG "" "" "EXCLUDE" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  foreach(ex ${ARG_EXCLUDE})
    list(FILTER sources EXCLUDE REGEX "^${CMAKE_CURRENT_SOURCE_DIR}/${ex}/")
  endforeach()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  plimsy_target_warnings(${name})
endfunction()
