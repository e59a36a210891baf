include(${CMAKE_CURRENT_LIST_DIR}/ZuVersion.cmake)

# zu_library(<name> [DEPS <targets>...] [SOURCES <files>...])
#   One static library per leaf folder. Without SOURCES every *.cpp of the folder is compiled. Headers are
#   included from the project root ("platform/base/WinTypes.h"). Tests beside the code are picked up:
#     tests/*_test.cpp   -> <name>_tests    label unit
#     tests/*_itest.cpp  -> <name>_itests   label integration
#     tests/*_e2e.cpp    -> <name>_e2e      label e2e
#   Each test case runs in its own process with its own ZU_ROOT (see platform/testing).
function(zu_library name)
  cmake_parse_arguments(ZL "" "" "DEPS;SOURCES;TEST_DEPS" ${ARGN})
  if(NOT ZL_SOURCES)
    file(GLOB ZL_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  endif()
  if(NOT ZL_SOURCES)
    # A folder whose first source is still being written.
    message(STATUS "zu_library(${name}): no sources yet, skipped")
    return()
  endif()
  add_library(${name} STATIC ${ZL_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ZL_DEPS} Threads::Threads)
  zu_add_tests(${name} ${name} ${ZL_TEST_DEPS})
endfunction()

# zu_add_tests(<prefix> <library-under-test> [extra deps...])
function(zu_add_tests prefix lib)
  foreach(kind IN ITEMS test itest e2e)
    file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*_${kind}.cpp)
    if(NOT srcs)
      continue()
    endif()
    if(kind STREQUAL "test")
      set(exe ${prefix}_tests)
      set(label unit)
      set(timeout 120)
    elseif(kind STREQUAL "itest")
      set(exe ${prefix}_itests)
      set(label integration)
      set(timeout 300)
    else()
      set(exe ${prefix}_e2e)
      set(label e2e)
      set(timeout 600)
    endif()
    add_executable(${exe} ${srcs})
    target_link_libraries(${exe} PRIVATE ${lib} ${ARGN} zu_testmain GTest::gmock)
    target_compile_definitions(${exe} PRIVATE ZU_TEST_SOURCE_DIR="${CMAKE_CURRENT_SOURCE_DIR}/tests"
                                              ZU_BINARY_DIR="${PROJECT_BINARY_DIR}")
    gtest_discover_tests(${exe} PROPERTIES LABELS ${label} TIMEOUT ${timeout} DISCOVERY_TIMEOUT 60)
  endforeach()
endfunction()
