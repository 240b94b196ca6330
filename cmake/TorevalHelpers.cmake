# Source files of a library are every .cpp/.h/.ui below its folder, so adding a
# file never needs an edit of a CMakeLists.txt.
function(toreval_library name dir)
  file(GLOB_RECURSE _src CONFIGURE_DEPENDS
       ${dir}/*.cpp ${dir}/*.h ${dir}/*.ui ${dir}/*.qrc)
  add_library(${name} STATIC ${_src})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
endfunction()

# One test target per tests/<dir>/tst_<unit>.cpp, linked with the given libraries.
# Database tests (DB_TWICE) are registered once on SQLite and once on PostgreSQL;
# the PostgreSQL run is skipped by the test itself when TOREVAL_TEST_PG is unset.
function(toreval_tests dir)
  cmake_parse_arguments(T "DB_TWICE;GUI" "" "LIBS" ${ARGN})
  file(GLOB _tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/tst_*.cpp)
  foreach(_t ${_tests})
    get_filename_component(_n ${_t} NAME_WE)
    add_executable(${_n} ${_t})
    target_link_libraries(${_n} PRIVATE ${T_LIBS} toreval_testsupport Qt6::Test)
    set(_env "QT_QPA_PLATFORM=offscreen;TOREVAL_SOURCE_DIR=${CMAKE_SOURCE_DIR};TOREVAL_BINARY_DIR=${CMAKE_BINARY_DIR};QT_LOGGING_RULES=qt.qpa.*=false")
    if(T_DB_TWICE)
      add_test(NAME ${dir}.${_n}.sqlite COMMAND ${_n})
      set_tests_properties(${dir}.${_n}.sqlite PROPERTIES ENVIRONMENT "${_env};TOREVAL_TEST_ENGINE=sqlite" LABELS "${dir};sqlite" TIMEOUT 900)
      add_test(NAME ${dir}.${_n}.pg COMMAND ${_n})
      set_tests_properties(${dir}.${_n}.pg PROPERTIES ENVIRONMENT "${_env};TOREVAL_TEST_ENGINE=pg" LABELS "${dir};pg" TIMEOUT 900)
    else()
      add_test(NAME ${dir}.${_n} COMMAND ${_n})
      set_tests_properties(${dir}.${_n} PROPERTIES ENVIRONMENT "${_env}" LABELS "${dir}" TIMEOUT 900)
    endif()
  endforeach()
endfunction()
