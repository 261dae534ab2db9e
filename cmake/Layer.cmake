# quorrin_expose_headers(TARGET SCOPE FOLDER): code built with TARGET (SCOPE as in target_include_directories)
# includes the headers of the project's top folder FOLDER as written from the project root, "text/code_page.h",
# and no other folder of the project. The include path is a folder of the build tree holding nothing but a link
# to FOLDER, so a library reaches only the headers of the libraries it links: a lower layer that includes from a
# higher one does not compile.
function(quorrin_expose_headers target scope folder)
  set(root ${PROJECT_BINARY_DIR}/headers/${folder})
  set(link ${root}/${folder})
  set(current "")
  if(IS_SYMLINK ${link})
    file(READ_SYMLINK ${link} current)
  endif()
  if(NOT current STREQUAL "${PROJECT_SOURCE_DIR}/${folder}")
    file(REMOVE ${link})
    file(MAKE_DIRECTORY ${root})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${folder} ${link} SYMBOLIC)
  endif()
  target_include_directories(${target} ${scope} ${root})
endfunction()

# The project's top folder that holds the calling folder ("platform" for platform/qt).
function(quorrin_top_folder out)
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  string(REGEX REPLACE "/.*" "" folder "${folder}")
  set(${out} ${folder} PARENT_SCOPE)
endfunction()

# quorrin_add_layer(NAME [EXCLUDE files...] [PUBLIC_LIBS ...] [PRIVATE_LIBS ...]): a static library of every .cpp
# file directly in the calling folder but the EXCLUDEd ones (file names). It exposes its top folder's headers
# (quorrin_expose_headers): #include "text/code_page.h".
function(quorrin_add_layer name)
  cmake_parse_arguments(ARG "" "" "EXCLUDE;PUBLIC_LIBS;PRIVATE_LIBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  file(GLOB headers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  foreach(excluded ${ARG_EXCLUDE})
    list(REMOVE_ITEM sources ${CMAKE_CURRENT_SOURCE_DIR}/${excluded})
    list(REMOVE_ITEM headers ${CMAKE_CURRENT_SOURCE_DIR}/${excluded})
  endforeach()
  quorrin_top_folder(folder)
  if(NOT sources)
    add_library(${name} INTERFACE ${headers})
    quorrin_expose_headers(${name} INTERFACE ${folder})
    target_link_libraries(${name} INTERFACE ${ARG_PUBLIC_LIBS})
    return()
  endif()
  add_library(${name} STATIC ${sources} ${headers})
  quorrin_expose_headers(${name} PUBLIC ${folder})
  target_link_libraries(${name} PUBLIC ${ARG_PUBLIC_LIBS} PRIVATE ${ARG_PRIVATE_LIBS})
endfunction()
