include(GoogleTest)

# quorrin_add_gtest(NAME [CASES_AT_RUN_TIME] SOURCES sources... LIBS libs...)
# One GoogleTest executable; its tests are registered with CTest one by one. (The sample-picture folder reaches
# the tests through tests/support, not the environment: gtest_discover_tests cannot pass a list of variables.)
# With CASES_AT_RUN_TIME the program is one CTest test instead, for cases that are listed from files when the
# test runs (registering them one by one would fix the list when the program is built).
function(quorrin_add_gtest name)
  cmake_parse_arguments(ARG "CASES_AT_RUN_TIME" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} quorrin_test_support GTest::gtest GTest::gmock GTest::gtest_main)
  if(ARG_CASES_AT_RUN_TIME)
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 300)
    return()
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 300)
endfunction()

# quorrin_add_qtest(NAME sources... LIBS libs...)
# One Qt Test executable run headless as a single CTest test. It gets a home and configuration folder of its
# own in the build folder: whatever the toolkit keeps for a user lands there, never in the developer's own
# configuration.
function(quorrin_add_qtest name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  set_target_properties(${name} PROPERTIES AUTOMOC ON)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} quorrin_test_support Qt6::Test)
  set(home ${CMAKE_CURRENT_BINARY_DIR}/${name}.home)
  file(MAKE_DIRECTORY ${home})
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;HOME=${home};XDG_CONFIG_HOME=${home}/.config;XDG_DATA_HOME=${home}/.local/share;XDG_CACHE_HOME=${home}/.cache"
    TIMEOUT 300)
endfunction()

# quorrin_add_layer_tests(PREFIX LIBS ... [CASES_AT_RUN_TIME file names...]): in a layer's tests/ folder, every
# *_test.cpp becomes a GoogleTest program and every *_qtest.cpp a Qt Test program, named PREFIX_<file name>.
# The programs named after CASES_AT_RUN_TIME (file names without extension) list their cases when they run.
# Each program includes the headers of the folder it tests ("tools/tests/batch_tool_runs.h") and of what it links.
function(quorrin_add_layer_tests prefix)
  cmake_parse_arguments(ARG "" "" "LIBS;CASES_AT_RUN_TIME" ${ARGN})
  quorrin_top_folder(folder)
  file(GLOB gtests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  foreach(src ${gtests})
    get_filename_component(n ${src} NAME_WE)
    set(when)
    if(n IN_LIST ARG_CASES_AT_RUN_TIME)
      set(when CASES_AT_RUN_TIME)
    endif()
    quorrin_add_gtest(${prefix}_${n} ${when} SOURCES ${src} LIBS ${ARG_LIBS})
    quorrin_expose_headers(${prefix}_${n} PRIVATE ${folder})
  endforeach()
  file(GLOB qtests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_qtest.cpp)
  foreach(src ${qtests})
    get_filename_component(n ${src} NAME_WE)
    quorrin_add_qtest(${prefix}_${n} SOURCES ${src} LIBS ${ARG_LIBS})
    quorrin_expose_headers(${prefix}_${n} PRIVATE ${folder})
  endforeach()
endfunction()
