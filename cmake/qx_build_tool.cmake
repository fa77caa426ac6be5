# Programs the build runs on the build machine (generators of sources and
# pictures). In a native build such a tool is an ordinary target; in a cross
# build it is compiled by the build machine's compiler QX_HOST_CXX as a
# separate project (cmake/build-tool), since the cross compiler's programs do
# not run here.
#
#   qx_build_tool(<name> SOURCES <file>... [LIBS ZLIB])
#
# afterwards <name>_COMMAND is the program to put in add_custom_command's
# COMMAND and <name>_DEPENDS the target to put in its DEPENDS. LIBS names the
# build machine's libraries the tool links (ZLIB is the only one so far).
set(QX_HOST_CXX c++ CACHE STRING "C++ compiler of the build machine (for build-time tools)")

function(qx_build_tool name)
  cmake_parse_arguments(QBT "" "" "SOURCES;LIBS" ${ARGN})
  if(NOT QBT_SOURCES)
    message(FATAL_ERROR "qx_build_tool(${name}): SOURCES is required")
  endif()
  set(sources)
  foreach(src ${QBT_SOURCES})
    get_filename_component(src ${src} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    if(NOT EXISTS ${src})
      message(FATAL_ERROR "qx_build_tool(${name}): ${src} does not exist")
    endif()
    list(APPEND sources ${src})
  endforeach()
  foreach(lib ${QBT_LIBS})
    if(NOT lib STREQUAL "ZLIB")
      message(FATAL_ERROR "qx_build_tool(${name}): unknown library ${lib}")
    endif()
  endforeach()
  if(TARGET ${name} OR TARGET ${name}_host)
    message(FATAL_ERROR "qx_build_tool(${name}): the tool is defined twice")
  endif()

  if(NOT CMAKE_CROSSCOMPILING)
    add_executable(${name} ${sources})
    if(QBT_LIBS)
      find_package(ZLIB REQUIRED)
      target_link_libraries(${name} PRIVATE ZLIB::ZLIB)
    endif()
    set(${name}_COMMAND $<TARGET_FILE:${name}> PARENT_SCOPE)
    set(${name}_DEPENDS ${name} PARENT_SCOPE)
    return()
  endif()

  include(ExternalProject)
  set(dir ${CMAKE_BINARY_DIR}/host-tools/${name})
  string(REPLACE ";" "|" sources_arg "${sources}")
  string(REPLACE ";" "|" libs_arg "${QBT_LIBS}")
  ExternalProject_Add(${name}_host
    SOURCE_DIR ${CMAKE_SOURCE_DIR}/cmake/build-tool
    BINARY_DIR ${dir}
    LIST_SEPARATOR |
    CMAKE_ARGS -DCMAKE_CXX_COMPILER=${QX_HOST_CXX} -DCMAKE_BUILD_TYPE=Release
               -DQX_TOOL_NAME=${name} -DQX_TOOL_SOURCES=${sources_arg} -DQX_TOOL_LIBS=${libs_arg}
    INSTALL_COMMAND ""
    BUILD_ALWAYS ON
    BUILD_BYPRODUCTS ${dir}/${name})
  set(${name}_COMMAND ${dir}/${name} PARENT_SCOPE)
  set(${name}_DEPENDS ${name}_host PARENT_SCOPE)
endfunction()
