# Small helpers so that every folder declares its library and its tests the same way.
#
# brv_library(NAME DIR <dir> [QT] LIBS <libs...>)
#   A static library of every .cpp below <dir>, tests/ folders excluded.
# brv_tests(NAME DIR <dir> [QT] LIBS <libs...>)
#   One GoogleTest executable of every .cpp in <dir>; a main.cpp there replaces gtest_main.

set(BRV_EMPTY_SOURCE "${CMAKE_CURRENT_LIST_DIR}/empty.cpp")

function(brv_library name)
  cmake_parse_arguments(A "QT" "DIR" "LIBS;EXCLUDE" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS "${A_DIR}/*.cpp" "${A_DIR}/*.h")
  list(FILTER srcs EXCLUDE REGEX "/tests/")
  foreach(ex IN LISTS A_EXCLUDE)
    list(FILTER srcs EXCLUDE REGEX "${ex}")
  endforeach()
  add_library(${name} STATIC ${srcs} ${BRV_EMPTY_SOURCE})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  if(A_QT)
    set_target_properties(${name} PROPERTIES AUTOMOC ON)
  endif()
  target_link_libraries(${name} PUBLIC ${A_LIBS})
endfunction()

function(brv_tests name)
  cmake_parse_arguments(A "QT" "DIR" "LIBS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS "${A_DIR}/*.cpp" "${A_DIR}/*.h")
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs})
  if(A_QT)
    set_target_properties(${name} PROPERTIES AUTOMOC ON)
  endif()
  set(main GTest::gtest_main)
  if(EXISTS "${A_DIR}/main.cpp")
    set(main GTest::gtest)
  endif()
  target_link_libraries(${name} PRIVATE ${A_LIBS} GTest::gmock ${main} Threads::Threads)
  target_compile_definitions(${name} PRIVATE
    BRV_FIXTURES_DIR="${BRV_FIXTURES_DIR}"
    BRV_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    BRV_BINARY_DIR="${CMAKE_BINARY_DIR}")
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 600)
endfunction()
