# Windows programs of a cross build run under Wine (Debian's wine64), in a Wine prefix of the build folder's own:
# CTest starts each test program through build-folder/wine-run, the cross-compiling emulator. No display is used, and
# no window appears: Wine's desktop integration and its Mono and Gecko installers are left out.
find_program(QUORRIN_WINE NAMES wine64 PATHS /usr/lib/wine /usr/lib64/wine NO_DEFAULT_PATH)
find_program(QUORRIN_WINE NAMES wine64 wine)
if(NOT QUORRIN_WINE)
  message(FATAL_ERROR "Wine is needed to run the Windows tests: install wine64 (QUORRIN_SETUP_WINDOWS=1 "
                      "scripts/setup.sh), or configure with -DBUILD_TESTING=OFF")
endif()
get_filename_component(wine_folder ${QUORRIN_WINE} DIRECTORY)
find_program(QUORRIN_WINESERVER NAMES wineserver64 wineserver HINTS ${wine_folder} REQUIRED)
set(QUORRIN_WINE_PREFIX ${CMAKE_BINARY_DIR}/wine-prefix)
configure_file(${CMAKE_CURRENT_LIST_DIR}/wine-run.in ${CMAKE_BINARY_DIR}/wine-run
  FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE @ONLY)
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_BINARY_DIR}/wine-run)
