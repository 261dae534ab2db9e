# The tests of the Windows cross build, each program run under Wine (cmake/Wine.cmake) as one CTest test: the tests
# of the layers that need neither Qt nor a POSIX system, the Windows platform layer's own tests, and the batch tool
# run as a program, also beside the Linux tool's run over the same camera samples.

# The Wine prefix every other test runs in, made anew by the first test; a Wine that cannot start fails it (and so
# every test), with Wine's own words.
add_test(NAME windows_wine_prefix COMMAND ${CMAKE_BINARY_DIR}/wine-run --make-prefix)
set_tests_properties(windows_wine_prefix PROPERTIES FIXTURES_SETUP wine TIMEOUT 300)
add_test(NAME windows_wine_stop COMMAND ${CMAKE_BINARY_DIR}/wine-run --stop)
set_tests_properties(windows_wine_stop PROPERTIES FIXTURES_CLEANUP wine)

# quorrin_add_windows_test(NAME SOURCE LIBS libs... [FOLDER folder]): one GoogleTest program of SOURCE, which sees the
# headers of FOLDER (the project folder it tests, by default that of SOURCE) and of what it links.
function(quorrin_add_windows_test name source)
  cmake_parse_arguments(ARG "" "FOLDER" "LIBS" ${ARGN})
  add_executable(${name} ${PROJECT_SOURCE_DIR}/${source})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  if(NOT ARG_FOLDER)
    string(REGEX REPLACE "/.*" "" ARG_FOLDER ${source})
  endif()
  quorrin_expose_headers(${name} PRIVATE ${ARG_FOLDER})
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED wine TIMEOUT 300)
endfunction()

# The layers' own tests that stand on no POSIX call and no Qt.
quorrin_add_windows_test(platform_path_list_test platform/tests/path_list_test.cpp LIBS quorrin_platform)
foreach(test dry_run_targets file_name_checksum filed_name filing_decision parallel_filing progress_pacer
             run_thread text_edits thread_count)
  quorrin_add_windows_test(organiser_${test}_test organiser/tests/${test}_test.cpp LIBS quorrin_organiser)
endforeach()
quorrin_add_windows_test(intake_windows_version_name_test intake/tests/windows_version_name_test.cpp
  LIBS quorrin_intake)

# The Windows platform layer on Windows' own terms: long paths, wide names, file times, placement, the version facts.
file(GLOB windows_tests CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/platform/tests/windows/*_test.cpp)
foreach(source ${windows_tests})
  get_filename_component(name ${source} NAME_WE)
  file(RELATIVE_PATH source ${PROJECT_SOURCE_DIR} ${source})
  quorrin_add_windows_test(platform_${name} ${source} LIBS quorrin_platform quorrin_intake)
endforeach()

# The batch tool's run over the camera samples beside the Linux tool's (QUORRIN_LINUX_BATCH_PROGRAM, built by
# scripts/test.sh or scripts/test-windows.sh); skipped without the samples.
set(QUORRIN_LINUX_BATCH_PROGRAM "${PROJECT_SOURCE_DIR}/build/tools/quorrin-photo-batch" CACHE FILEPATH
    "The Linux batch tool, whose run the Windows tool's run must equal")
add_test(NAME tools_windows_batch_run_matches_linux
  COMMAND bash ${PROJECT_SOURCE_DIR}/tools/tests/windows/batch_runs_compared.sh ${CMAKE_BINARY_DIR}/wine-run
          $<TARGET_FILE:quorrin-photo-batch> ${QUORRIN_LINUX_BATCH_PROGRAM} ${QUORRIN_TESTDATA_DIR}
          ${CMAKE_CURRENT_BINARY_DIR}/batch-runs-compared)
set_tests_properties(tools_windows_batch_run_matches_linux PROPERTIES FIXTURES_REQUIRED wine TIMEOUT 600
  SKIP_RETURN_CODE 77)

# Ctrl-C (SIGINT, which Wine hands to the console's handlers) stops a run after the files in flight.
add_test(NAME tools_windows_batch_stops_on_ctrl_c
  COMMAND bash ${PROJECT_SOURCE_DIR}/tools/tests/windows/batch_interrupted.sh ${CMAKE_BINARY_DIR}/wine-run
          $<TARGET_FILE:quorrin-photo-batch> ${CMAKE_CURRENT_BINARY_DIR}/batch-interrupted)
set_tests_properties(tools_windows_batch_stops_on_ctrl_c PROPERTIES FIXTURES_REQUIRED wine TIMEOUT 300)
