include(${CMAKE_CURRENT_LIST_DIR}/ZuVersion.cmake)

# zu_library(<name> [DEPS <targets>...] [SOURCES <files>...] [TEST_DEPS <targets>...] [SHARED_TESTS])
#   One static library per leaf folder. Without SOURCES every *.cpp of the folder is compiled. Headers are
#   included from the project root ("platform/base/WinTypes.h"). Tests beside the code are picked up:
#     tests/*_test.cpp   -> <name>_tests    label unit
#     tests/*_itest.cpp  -> <name>_itests   label integration
#     tests/*_e2e.cpp    -> <name>_e2e      label e2e
#   Each test case runs in its own process with its own ZU_ROOT (see platform/testing).
#
#   A folder of platform/ (but testing/) is a piece of the platform library instead (see zu_platform_library):
#   <name> links libzuwin, so that platform_<folder> stays usable as a dependency anywhere; <name>_pieces is the
#   folder as a static library, with its platform DEPS as pieces too, which the folder's own tests link so that
#   they reach its internals. SHARED_TESTS makes them link libzuwin instead (tests that load modules, which meet
#   the one copy of the layer that those modules see, or pseudo-modules, whose export tables only libzuwin holds).
function(zu_library name)
  cmake_parse_arguments(ZL "SHARED_TESTS" "" "DEPS;SOURCES;TEST_DEPS" ${ARGN})
  if(NOT ZL_SOURCES)
    file(GLOB ZL_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  endif()
  if(NOT ZL_SOURCES)
    # A folder whose first source is still being written.
    message(STATUS "zu_library(${name}): no sources yet, skipped")
    return()
  endif()
  _zu_is_platform_folder(in_platform)
  if(in_platform)
    _zu_platform_piece(${name} "${ZL_SOURCES}" "${ZL_DEPS}" "${ZL_TEST_DEPS}" ${ZL_SHARED_TESTS})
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

# --- One platform library per process -------------------------------------------------------------------------
# platform/ (every folder but testing/) builds one shared library, libzuwin.so, as Windows has one kernel32 per
# process: handles, the last error, modules, windows and COM state are one table in a process. It exports the
# Windows functions of the pseudo-modules' export tables (platform/exports/*Exports.cpp) and the layer's own
# interface marked ZU_API (platform/base/Export.h); everything else is hidden. A Windows function's declaration
# carries ZU_WINAPI: a table entry without it is not exported, which BoundaryExports (foundation/winapi) reports.
# A new platform/<folder> with its zu_library call joins the library, its external DEPS with it.

option(ZU_LTO "Link the platform library with link-time optimisation and -Wodr (an ODR warning fails the link)" OFF)

function(_zu_is_platform_folder out)
  set(${out} FALSE PARENT_SCOPE)
  file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  if(rel MATCHES "^platform/" AND NOT rel MATCHES "^platform/testing(/|$)")
    set(${out} TRUE PARENT_SCOPE)
  endif()
endfunction()

# The platform dependencies of a list as their pieces; other targets (external libraries) as they are.
function(_zu_as_pieces out)
  set(mapped "")
  foreach(dep IN LISTS ARGN)
    if(dep MATCHES "^platform_")
      list(APPEND mapped ${dep}_pieces)
    else()
      list(APPEND mapped ${dep})
    endif()
  endforeach()
  set(${out} ${mapped} PARENT_SCOPE)
endfunction()

function(_zu_platform_piece name sources deps test_deps shared_tests)
  set(external ${deps})
  list(FILTER external EXCLUDE REGEX "^platform_")
  _zu_as_pieces(internal ${deps})
  # The objects are compiled once, for the library and for the folder's static pieces.
  add_library(${name}_objects OBJECT ${sources})
  target_include_directories(${name}_objects PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name}_objects PUBLIC ${external} Threads::Threads)
  target_compile_options(${name}_objects PRIVATE -fvisibility=hidden -fvisibility-inlines-hidden)
  if(ZU_LTO)
    target_compile_options(${name}_objects PRIVATE -flto=auto)
  endif()

  add_library(${name}_pieces STATIC $<TARGET_OBJECTS:${name}_objects>)
  target_include_directories(${name}_pieces PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name}_pieces PUBLIC ${internal} Threads::Threads)

  # What outside code links: the library, and the folder's external libraries whose headers it may include.
  add_library(${name} INTERFACE)
  target_link_libraries(${name} INTERFACE zuwin ${external})
  set_property(GLOBAL APPEND PROPERTY ZU_PLATFORM_PIECES ${name})

  if(shared_tests)
    zu_add_tests(${name} ${name} ${test_deps})
  else()
    _zu_as_pieces(pieces ${test_deps})
    zu_add_tests(${name} ${name}_pieces ${pieces})
  endif()
endfunction()

# Called once, after every folder: the library of all pieces, and its version script from the export tables.
function(zu_platform_library)
  get_property(pieces GLOBAL PROPERTY ZU_PLATFORM_PIECES)
  file(GLOB tables CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/platform/*/*Exports.cpp)
  file(GLOB headers CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/platform/*/*.h)
  foreach(file IN LISTS tables headers)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${file})
  endforeach()
  set(names "")
  foreach(table IN LISTS tables)
    file(STRINGS ${table} lines REGEX "ZU_EXPORT(_ORDINAL)?\\(")
    foreach(line IN LISTS lines)
      string(REGEX MATCHALL "ZU_EXPORT(_ORDINAL)?\\([A-Za-z_][A-Za-z0-9_]*" found "${line}")
      foreach(entry IN LISTS found)
        string(REGEX REPLACE "^ZU_EXPORT(_ORDINAL)?\\(" "" fn "${entry}")
        list(APPEND names ${fn})
      endforeach()
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES names)
  list(SORT names)
  # The layer's own interface: the zu and Gdiplus namespaces (hidden but for what carries ZU_API) and the names
  # of the global namespace that a header marks ZU_API (the wide C runtime, _com_error ...).
  set(marked "")
  set(classes "")
  foreach(header IN LISTS headers)
    file(STRINGS ${header} lines REGEX "^(\\[\\[noreturn\\]\\] )?(ZU_API |(class|struct) ZU_API )")
    foreach(line IN LISTS lines)
      if(line MATCHES "^(class|struct) ZU_API ([A-Za-z_][A-Za-z0-9_]*)")
        list(APPEND classes ${CMAKE_MATCH_2})
      elseif(line MATCHES "^(\\[\\[noreturn\\]\\] )?ZU_API [^(;=]*[^A-Za-z0-9_]([A-Za-z_][A-Za-z0-9_]*) *[(;]")
        list(APPEND marked ${CMAKE_MATCH_2})
      endif()
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES marked)
  list(REMOVE_DUPLICATES classes)
  list(SORT marked)
  list(SORT classes)
  # Windows functions and marked names of the global namespace are C++ names, matched by their demangled form
  # ("?" stands for the parenthesis or the space that a pattern may not hold).
  set(script "/* Generated by cmake/Zu.cmake from the export tables and the ZU_API marks: libzuwin.so's exports. */\n")
  string(APPEND script "{\n  global:\n")
  foreach(name IN LISTS marked)
    string(APPEND script "    ${name};\n")
  endforeach()
  string(APPEND script "    extern \"C++\" {\n")
  foreach(fn IN LISTS names)
    string(APPEND script "      ${fn}?*;\n")
  endforeach()
  # A marked name may stand in any namespace (the zu namespace is matched whole below).
  foreach(fn IN LISTS marked)
    string(APPEND script "      ${fn}?*;\n      *::${fn};\n      *::${fn}?*;\n")
  endforeach()
  foreach(class IN LISTS classes)
    foreach(qualified IN ITEMS "${class}" "*::${class}")
      string(APPEND script "      ${qualified}::*;\n      typeinfo?for?${qualified};\n"
                           "      typeinfo?name?for?${qualified};\n      vtable?for?${qualified};\n")
    endforeach()
  endforeach()
  foreach(ns IN ITEMS zu Gdiplus)
    foreach(pattern IN ITEMS "${ns}::*" "typeinfo?for?${ns}::*" "typeinfo?name?for?${ns}::*" "vtable?for?${ns}::*"
                             "non-virtual?thunk?to?${ns}::*")
      string(APPEND script "      ${pattern};\n")
    endforeach()
  endforeach()
  string(APPEND script "    };\n  local: *;\n};\n")
  set(map ${CMAKE_BINARY_DIR}/platform/zuwin.map)
  file(CONFIGURE OUTPUT ${map} CONTENT "${script}" @ONLY)
  # The table names, one a line, for the test that checks the library's dynamic symbols against them.
  list(JOIN names "\n" listing)
  file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/platform/zuwin.exports CONTENT "${listing}\n" @ONLY)

  set(objects "")
  foreach(piece IN LISTS pieces)
    list(APPEND objects ${piece}_objects)
  endforeach()
  add_library(zuwin SHARED)
  target_link_libraries(zuwin PRIVATE ${objects} ${CMAKE_DL_LIBS})
  target_include_directories(zuwin INTERFACE ${PROJECT_SOURCE_DIR})
  target_link_libraries(zuwin INTERFACE Threads::Threads)
  set_target_properties(zuwin PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/platform
                                         LINK_DEPENDS ${map})
  target_link_options(zuwin PRIVATE -Wl,--no-undefined -Wl,--version-script=${map})
  if(ZU_LTO)
    target_link_options(zuwin PRIVATE -flto=auto -Wodr -Werror=odr -Werror=lto-type-mismatch)
  endif()
endfunction()

# zu_module(<name> [SOURCES <files>...] [DEPS <targets>...] [EXPORTS <symbols>...])
#   A module as a Windows DLL is one: <name>.so (no "lib" prefix) with the system's libraries (DEPS) linked in
#   statically, the platform library found through RUNPATH, and only its entries (extern "C" names marked
#   ZU_ENTRY) exported, so that its copies of the system's code never bind to a host's (-Bsymbolic).
function(zu_module name)
  cmake_parse_arguments(ZM "" "" "SOURCES;DEPS;EXPORTS" ${ARGN})
  add_library(${name} MODULE ${ZM_SOURCES})
  set_target_properties(${name} PROPERTIES PREFIX "" SUFFIX ".so")
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_compile_options(${name} PRIVATE -fvisibility=hidden -fvisibility-inlines-hidden)
  target_link_libraries(${name} PRIVATE ${ZM_DEPS} zuwin)
  set(map ${CMAKE_CURRENT_BINARY_DIR}/${name}.map)
  set(script "/* Generated by cmake/Zu.cmake: the entries of ${name}.so. */\n{\n")
  if(ZM_EXPORTS)
    string(APPEND script "  global:\n")
    foreach(sym IN LISTS ZM_EXPORTS)
      string(APPEND script "    ${sym};\n")
    endforeach()
  endif()
  string(APPEND script "  local: *;\n};\n")
  file(CONFIGURE OUTPUT ${map} CONTENT "${script}" @ONLY)
  set_target_properties(${name} PROPERTIES LINK_DEPENDS ${map})
  target_link_options(${name} PRIVATE -Wl,--no-undefined -Wl,-Bsymbolic -Wl,--version-script=${map})
endfunction()

# zu_beside_scoutlib(<target> [<file name>]): sim/discovery's fallback discovery library linked beside an
# executable, where the layer looks for a bare module name ("ScoutlibDyn.so" unless named).
function(zu_beside_scoutlib target)
  set(name ScoutlibDyn.so)
  if(ARGC GREATER 1)
    set(name ${ARGV1})
  endif()
  add_dependencies(${target} ScoutlibDyn)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E create_symlink $<TARGET_FILE:ScoutlibDyn> $<TARGET_FILE_DIR:${target}>/${name})
endfunction()
