# Source files of a library are every .cpp/.h/.ui below its folders, so adding a
# file never needs an edit of a CMakeLists.txt. EXCLUDE names folders (below the
# given ones) that belong to another library.
# FORBID: a regular expression on the #include lines of the library's sources; a source
# including such a header (a header of a layer above it) stops the configuration.
function(toreval_library name)
  cmake_parse_arguments(L "" "FORBID" "DIRS;EXCLUDE" ${ARGN})
  set(_src)
  foreach(_d ${L_DIRS})
    file(GLOB_RECURSE _found CONFIGURE_DEPENDS
         ${_d}/*.cpp ${_d}/*.h ${_d}/*.ui ${_d}/*.qrc)
    list(APPEND _src ${_found})
  endforeach()
  foreach(_x ${L_EXCLUDE})
    list(FILTER _src EXCLUDE REGEX "^${_x}/")
  endforeach()
  if(L_FORBID)
    foreach(_f ${_src})
      if(_f MATCHES "\\.(cpp|h)$")
        file(STRINGS ${_f} _bad REGEX "^#include \"(${L_FORBID})")
        if(_bad)
          message(FATAL_ERROR "${_f} of ${name} includes a header of a layer above it: ${_bad}")
        endif()
      endif()
    endforeach()
  endif()
  add_library(${name} STATIC ${_src})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
endfunction()

# One test target per tests/<dir>/tst_<unit>.cpp, linked with the given libraries.
# Database tests (DB_TWICE) are registered once on SQLite and once on PostgreSQL;
# the PostgreSQL run is skipped by the test itself when TOREVAL_TEST_PG is unset.
# A test of such a folder that never opens a database of the engine under test (it
# does not use TestDatabase or TOREVAL_REQUIRE_ENGINE) is registered once.
# COMMON_LIBS: what a test links instead of LIBS when it includes no header of a
# feature folder (FEATURES, a regular expression on its #include lines).
function(toreval_tests dir)
  cmake_parse_arguments(T "DB_TWICE;GUI" "FEATURES" "LIBS;COMMON_LIBS" ${ARGN})
  file(GLOB _tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/tst_*.cpp)
  foreach(_t ${_tests})
    get_filename_component(_n ${_t} NAME_WE)
    add_executable(${_n} ${_t})
    file(READ ${_t} _text)
    set(_libs ${T_LIBS})
    if(T_COMMON_LIBS AND T_FEATURES)
      string(REGEX MATCH "${T_FEATURES}" _feature "${_text}")
      string(FIND "${_text}" "Fixture.h" _fixture)
      if(NOT _feature AND _fixture EQUAL -1)
        set(_libs ${T_COMMON_LIBS})
      endif()
    endif()
    target_link_libraries(${_n} PRIVATE ${_libs} toreval_testsupport Qt6::Test)
    set(_env "QT_QPA_PLATFORM=offscreen;TOREVAL_SOURCE_DIR=${CMAKE_SOURCE_DIR};TOREVAL_BINARY_DIR=${CMAKE_BINARY_DIR};QT_LOGGING_RULES=qt.qpa.*=false")
    set(_twice ${T_DB_TWICE})
    if(_twice)
      string(FIND "${_text}" "TestDatabase" _usesDb)
      string(FIND "${_text}" "TOREVAL_REQUIRE_ENGINE" _usesEngine)
      string(FIND "${_text}" "Fixture.h" _usesFixture)
      if(_usesDb EQUAL -1 AND _usesEngine EQUAL -1 AND _usesFixture EQUAL -1)
        set(_twice FALSE)
      endif()
    endif()
    if(_twice)
      add_test(NAME ${dir}.${_n}.sqlite COMMAND ${_n})
      set_tests_properties(${dir}.${_n}.sqlite PROPERTIES ENVIRONMENT "${_env};TOREVAL_TEST_ENGINE=sqlite" LABELS "${dir};sqlite" TIMEOUT 900)
      add_test(NAME ${dir}.${_n}.pg COMMAND ${_n})
      set_tests_properties(${dir}.${_n}.pg PROPERTIES ENVIRONMENT "${_env};TOREVAL_TEST_ENGINE=pg" LABELS "${dir};pg" TIMEOUT 900)
    else()
      add_test(NAME ${dir}.${_n} COMMAND ${_n})
      set_tests_properties(${dir}.${_n} PROPERTIES ENVIRONMENT "${_env};TOREVAL_TEST_ENGINE=sqlite" LABELS "${dir}" TIMEOUT 900)
    endif()
  endforeach()
endfunction()
