# Third-party dependencies, all from Debian packages (scripts/setup.sh installs them); for the Windows cross build,
# exiv2, giflib and zlib built from Debian's source packages (scripts/windows-dependencies.sh) and GoogleTest from Debian's
# copy of its source.
find_package(exiv2 REQUIRED CONFIG)
find_package(ZLIB REQUIRED)
find_package(GIF REQUIRED)
find_package(Threads REQUIRED)
if(BUILD_TESTING)
  if(CMAKE_CROSSCOMPILING)
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    # Its own build names the GTest:: targets.
    add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
  else()
    find_package(GTest REQUIRED)
  endif()
endif()
include(GoogleTest)
if(NOT QUORRIN_WITH_QT)
  return()
endif()
find_package(Qt6 6.2 REQUIRED COMPONENTS Core Gui Widgets Test)
find_package(TIFF REQUIRED)
find_package(PNG REQUIRED)
find_package(JPEG REQUIRED)
if(QUORRIN_BUILD_BENCHMARKS)
  find_package(benchmark REQUIRED)
endif()

# QScintilla for Qt 6 ships no CMake package: make an imported target from its header and library.
find_path(QSCINTILLA_INCLUDE_DIR Qsci/qsciscintilla.h PATH_SUFFIXES qt6 REQUIRED)
find_library(QSCINTILLA_LIBRARY NAMES qscintilla2_qt6 REQUIRED)
if(NOT TARGET QScintilla::QScintilla)
  add_library(QScintilla::QScintilla UNKNOWN IMPORTED)
  set_target_properties(QScintilla::QScintilla PROPERTIES
    IMPORTED_LOCATION "${QSCINTILLA_LIBRARY}"
    INTERFACE_INCLUDE_DIRECTORIES "${QSCINTILLA_INCLUDE_DIR}"
    INTERFACE_COMPILE_DEFINITIONS QSCINTILLA_DLL
    INTERFACE_LINK_LIBRARIES Qt6::Widgets)
endif()
