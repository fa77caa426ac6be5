# The built-in system font (gfx/qxgfx_sysfont.cpp): the generator
# tools/sysfont/mksysfont.cpp turns the readable glyph source
# tools/sysfont/sysfont.txt into the font's PNG picture and font map and writes
# both as byte arrays into a generated source of qx_gfx (QX_SYSFONT_CPP).
# Included by gfx/CMakeLists.txt. The generator runs on the build machine
# (qx_build_tool).
set(QX_SYSFONT_GLYPHS ${CMAKE_SOURCE_DIR}/tools/sysfont/sysfont.txt)
set(QX_SYSFONT_CPP ${CMAKE_CURRENT_BINARY_DIR}/qxgfx_sysfont_data.cpp)
# The picture and map also land beside it as files, for a look at the glyphs.
set(QX_SYSFONT_PNG ${CMAKE_CURRENT_BINARY_DIR}/sysfont.png)

qx_build_tool(qx_mksysfont SOURCES ${CMAKE_SOURCE_DIR}/tools/sysfont/mksysfont.cpp LIBS ZLIB)

add_custom_command(
  OUTPUT ${QX_SYSFONT_CPP} ${QX_SYSFONT_PNG} ${QX_SYSFONT_PNG}.map
  COMMAND ${qx_mksysfont_COMMAND} ${QX_SYSFONT_GLYPHS} ${QX_SYSFONT_CPP} ${QX_SYSFONT_PNG}
  DEPENDS ${qx_mksysfont_DEPENDS} ${QX_SYSFONT_GLYPHS}
  COMMENT "Building the system font from tools/sysfont/sysfont.txt"
  VERBATIM)
