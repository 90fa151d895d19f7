# Small helpers so that every folder declares its library and its tests the same way.
#
# brv_library(NAME DIR <dir> [QT] [FLAT] [EXCLUDE <regex>...] LIBS <libs...> USES <libs...>)
#   A static library of every .cpp below <dir> (FLAT: in <dir> itself, not in its folders),
#   tests/ folders excluded. LIBS are linked PUBLIC: what uses this library may include their
#   headers too. USES are linked PRIVATE: this library's own files include them, its users
#   may not (a static library still hands them on to the link).
# brv_interface_library(NAME LIBS <libs...>)
#   A name for a group of libraries, linking nothing of its own.
#
# Every library is recorded with its folder and links; brv_write_library_table() writes them,
# and every other target of the tree (programs, tests, the libraries of scripts/ and tools/)
# with its source files and links, to <build>/layers.json, the table tools/check_layers.py
# holds every include line and every target's Qt modules to.
# brv_tests(NAME DIR <dir> [QT] LIBS <libs...>)
#   One GoogleTest executable of every .cpp in <dir>; a main.cpp there replaces gtest_main.

set(BRV_EMPTY_SOURCE "${CMAKE_CURRENT_LIST_DIR}/empty.cpp")

# A JSON array of the strings in `list`.
function(brv_json_strings out)
  set(items "")
  foreach(item IN LISTS ARGN)
    string(REPLACE "\\" "\\\\" item "${item}")
    string(REPLACE "\"" "\\\"" item "${item}")
    list(APPEND items "\"${item}\"")
  endforeach()
  list(JOIN items ", " joined)
  set(${out} "[${joined}]" PARENT_SCOPE)
endfunction()

function(brv_record_library name dir flat excludes public private)
  brv_json_strings(ex ${excludes})
  brv_json_strings(pub ${public})
  brv_json_strings(priv ${private})
  set_property(GLOBAL APPEND PROPERTY BRV_LIBRARY_TABLE
    "  {\"name\": \"${name}\", \"dir\": \"${dir}\", \"flat\": ${flat}, \"excludes\": ${ex}, \"public\": ${pub}, \"private\": ${priv}}")
endfunction()

function(brv_library name)
  cmake_parse_arguments(A "QT;FLAT" "DIR" "LIBS;USES;EXCLUDE" ${ARGN})
  if(A_FLAT)
    file(GLOB srcs CONFIGURE_DEPENDS "${A_DIR}/*.cpp" "${A_DIR}/*.h")
  else()
    file(GLOB_RECURSE srcs CONFIGURE_DEPENDS "${A_DIR}/*.cpp" "${A_DIR}/*.h")
  endif()
  list(FILTER srcs EXCLUDE REGEX "/tests/")
  foreach(ex IN LISTS A_EXCLUDE)
    list(FILTER srcs EXCLUDE REGEX "${ex}")
  endforeach()
  add_library(${name} STATIC ${srcs} ${BRV_EMPTY_SOURCE})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  if(A_QT)
    set_target_properties(${name} PROPERTIES AUTOMOC ON)
  endif()
  target_link_libraries(${name} PUBLIC ${A_LIBS} PRIVATE ${A_USES})
  if(A_FLAT)
    set(flat true)
  else()
    set(flat false)
  endif()
  brv_record_library(${name} "${A_DIR}" ${flat} "${A_EXCLUDE}" "${A_LIBS}" "${A_USES}")
  set_property(GLOBAL APPEND PROPERTY BRV_RECORDED_TARGETS ${name})
endfunction()

function(brv_interface_library name)
  cmake_parse_arguments(A "" "" "LIBS" ${ARGN})
  add_library(${name} INTERFACE)
  target_link_libraries(${name} INTERFACE ${A_LIBS})
  brv_record_library(${name} "" false "" "${A_LIBS}" "")
  set_property(GLOBAL APPEND PROPERTY BRV_RECORDED_TARGETS ${name})
endfunction()

# The targets of `dir` and of every folder below it.
function(brv_targets_below dir out)
  get_property(targets DIRECTORY "${dir}" PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    brv_targets_below("${sub}" more)
    list(APPEND targets ${more})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# Links as declared, without generator expressions: a static library's PRIVATE links stand in
# its INTERFACE_LINK_LIBRARIES as $<LINK_ONLY:...>, and they are not its public ones.
function(brv_plain_links out)
  set(plain "")
  foreach(item IN LISTS ARGN)
    if(NOT item MATCHES "\\$<")
      list(APPEND plain "${item}")
    endif()
  endforeach()
  set(${out} ${plain} PARENT_SCOPE)
endfunction()

# A target that brv_library() did not declare (a program, a test, a library of scripts/ or
# tools/ made by add_library), recorded with its kind, its source files and its links.
function(brv_record_target name)
  get_target_property(type ${name} TYPE)
  if(type STREQUAL "EXECUTABLE")
    get_target_property(test ${name} BRV_TEST)
    if(test)
      set(kind test)
    else()
      set(kind program)
    endif()
  elseif(type MATCHES "^(STATIC|SHARED|MODULE|INTERFACE)_LIBRARY$")
    set(kind library)
  else()
    return()  # custom targets build files, they compile nothing
  endif()
  get_target_property(dir ${name} SOURCE_DIR)
  set(files "")
  if(NOT type STREQUAL "INTERFACE_LIBRARY")
    get_target_property(sources ${name} SOURCES)
    foreach(src IN LISTS sources)
      cmake_path(ABSOLUTE_PATH src BASE_DIRECTORY "${dir}" OUTPUT_VARIABLE path)
      cmake_path(IS_PREFIX CMAKE_BINARY_DIR "${path}" generated)
      cmake_path(IS_PREFIX CMAKE_SOURCE_DIR "${path}" ours)
      if(ours AND NOT generated AND NOT path STREQUAL BRV_EMPTY_SOURCE)
        list(APPEND files "${path}")
      endif()
    endforeach()
    get_target_property(all ${name} LINK_LIBRARIES)
  else()
    set(all "")
  endif()
  get_target_property(public ${name} INTERFACE_LINK_LIBRARIES)
  foreach(v all public)
    if(NOT ${v})
      set(${v} "")
    endif()
  endforeach()
  brv_plain_links(public ${public})
  brv_plain_links(all ${all})
  set(private ${all})
  if(public)
    list(REMOVE_ITEM private ${public})
  endif()
  brv_json_strings(f ${files})
  brv_json_strings(pub ${public})
  brv_json_strings(priv ${private})
  set_property(GLOBAL APPEND PROPERTY BRV_LIBRARY_TABLE
    "  {\"name\": \"${name}\", \"kind\": \"${kind}\", \"dir\": \"${dir}\", \"files\": ${f}, \"public\": ${pub}, \"private\": ${priv}}")
endfunction()

function(brv_write_library_table)
  get_property(recorded GLOBAL PROPERTY BRV_RECORDED_TARGETS)
  brv_targets_below("${CMAKE_SOURCE_DIR}" targets)
  foreach(t IN LISTS targets)
    if(NOT t IN_LIST recorded)
      brv_record_target(${t})
    endif()
  endforeach()
  get_property(entries GLOBAL PROPERTY BRV_LIBRARY_TABLE)
  list(JOIN entries ",\n" body)
  file(WRITE "${CMAKE_BINARY_DIR}/layers.json" "[\n${body}\n]\n")
endfunction()

function(brv_tests name)
  cmake_parse_arguments(A "QT" "DIR" "LIBS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS "${A_DIR}/*.cpp" "${A_DIR}/*.h")
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs})
  set_property(TARGET ${name} PROPERTY BRV_TEST TRUE)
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
