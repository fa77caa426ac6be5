# The built-in system font (gfx/qxgfx_sysfont.cpp): the generator
# tools/sysfont/mksysfont.cpp turns the readable glyph source
# tools/sysfont/sysfont.txt into the font's PNG picture and font map and writes
# both as byte arrays into a generated source of qx_gfx. Included by
# gfx/CMakeLists.txt with QX_GFX_SOURCES in scope.
#
# The generator runs on the build machine: when the program is cross-compiled
# it is built for the host as a separate project (tools/sysfont/host) with the
# host compiler QX_HOST_CXX.
set(QX_SYSFONT_GLYPHS ${CMAKE_SOURCE_DIR}/tools/sysfont/sysfont.txt)
set(QX_SYSFONT_CPP ${CMAKE_CURRENT_BINARY_DIR}/qxgfx_sysfont_data.cpp)
# The picture and map also land beside it as files, for a look at the glyphs.
set(QX_SYSFONT_PNG ${CMAKE_CURRENT_BINARY_DIR}/sysfont.png)

if(CMAKE_CROSSCOMPILING)
  set(QX_HOST_CXX "c++" CACHE STRING "C++ compiler of the build machine (for build-time tools)")
  include(ExternalProject)
  set(qx_mksysfont_dir ${CMAKE_BINARY_DIR}/host-tools/sysfont)
  ExternalProject_Add(qx_mksysfont_host
    SOURCE_DIR ${CMAKE_SOURCE_DIR}/tools/sysfont/host
    BINARY_DIR ${qx_mksysfont_dir}
    CMAKE_ARGS -DCMAKE_CXX_COMPILER=${QX_HOST_CXX} -DCMAKE_BUILD_TYPE=Release
    INSTALL_COMMAND ""
    BUILD_BYPRODUCTS ${qx_mksysfont_dir}/qx_mksysfont)
  set(qx_mksysfont_cmd ${qx_mksysfont_dir}/qx_mksysfont)
  set(qx_mksysfont_dep qx_mksysfont_host)
else()
  find_package(ZLIB REQUIRED)
  add_executable(qx_mksysfont ${CMAKE_SOURCE_DIR}/tools/sysfont/mksysfont.cpp)
  target_link_libraries(qx_mksysfont PRIVATE ZLIB::ZLIB)
  set(qx_mksysfont_cmd qx_mksysfont)
  set(qx_mksysfont_dep qx_mksysfont)
endif()

add_custom_command(
  OUTPUT ${QX_SYSFONT_CPP} ${QX_SYSFONT_PNG} ${QX_SYSFONT_PNG}.map
  COMMAND ${qx_mksysfont_cmd} ${QX_SYSFONT_GLYPHS} ${QX_SYSFONT_CPP} ${QX_SYSFONT_PNG}
  DEPENDS ${qx_mksysfont_dep} ${QX_SYSFONT_GLYPHS}
  COMMENT "Building the system font from tools/sysfont/sysfont.txt"
  VERBATIM)
list(APPEND QX_GFX_SOURCES ${QX_SYSFONT_CPP})
