# Precompiled headers: the headers nearly every unit of a target takes (the standard library and the
# runtime under everything, then the layer's own main headers) are parsed once per target, not once
# per unit. PCH names them (project headers relative to the source tree, <...> for system ones);
# PCH_FROM takes another target's, which needs the same compile flags. A target lists only headers
# of its own layer and those below. Off, each unit stands on its own includes alone (the debug preset).
function(velmorat_pch name)
  cmake_parse_arguments(ARG "" "PCH_FROM" "PCH" ${ARGN})
  if(NOT VELMORAT_PCH)
    return()
  endif()
  if(ARG_PCH_FROM)
    target_precompile_headers(${name} REUSE_FROM ${ARG_PCH_FROM})
  elseif(ARG_PCH)
    set(headers)
    foreach(h IN LISTS ARG_PCH)
      if(h MATCHES "^<")
        list(APPEND headers "$<$<COMPILE_LANGUAGE:CXX>:${h}>")
      else()
        list(APPEND headers "$<$<COMPILE_LANGUAGE:CXX>:${PROJECT_SOURCE_DIR}/${h}>")
      endif()
    endforeach()
    target_precompile_headers(${name} PRIVATE ${headers})
  endif()
endfunction()

# One static library per source folder; the sources are every .cpp of that folder, or of the folder
# and its subfolders with RECURSE (the application keeps its units in folders by role).
function(velmorat_library name folder)
  cmake_parse_arguments(ARG "RECURSE" "PCH_FROM" "DEPS;PCH" ${ARGN})
  if(ARG_RECURSE)
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${folder}/*.cpp)
  else()
    file(GLOB sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${folder}/*.cpp)
  endif()
  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
    velmorat_pch(${name} PCH ${ARG_PCH} PCH_FROM ${ARG_PCH_FROM})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
  endif()
endfunction()

# One GoogleTest executable per layer; each of its cases is its own ctest test, so a failure names
# the case. Cases are listed when ctest runs, which keeps the build from starting sanitized programs.
# With WATCH_ERRORS a case fails on a failed assertion, unhandled exception or error box it did not
# declare (tests/support/error_watch.h).
include(GoogleTest)
function(velmorat_tests name folder)
  cmake_parse_arguments(ARG "WATCH_ERRORS" "" "DEPS;PCH" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${folder}/*.cpp)
  if(NOT sources)
    return()
  endif()
  if(ARG_WATCH_ERRORS)
    list(APPEND sources ${PROJECT_SOURCE_DIR}/tests/support/error_watch_main.cpp)
  endif()
  add_executable(${name} ${sources})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/${folder})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gtest_main)
  if(ARG_PCH)
    velmorat_pch(${name} PCH <gtest/gtest.h> ${ARG_PCH})
  endif()
  gtest_discover_tests(${name}
    TEST_PREFIX "${name}."
    EXTRA_ARGS --gtest_brief=1
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 120)
endfunction()
