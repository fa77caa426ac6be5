# The target's C libraries built from Debian's source packages, for the
# platforms whose compiler has no Debian libraries of its own (desktop: mingw,
# web: Emscripten).
#
#   qx_debian_sources(<dir> [<source package>:<folder>...])
# unpacks the source packages into <dir> once (drv/desktop/fetch-sources.sh;
# without a list: libpng1.6, libogg and libvorbisidec).
#
#   qx_debian_libs(<dir> ZLIB <target>)
# builds from <dir> the static libraries qx_deb_ogg (libogg), qx_deb_png
# (libpng over the zlib target given) and qx_deb_tremor (Tremor, the integer
# Ogg Vorbis decoder, over libogg), and lets every library of the build see
# their headers: libpng's, libogg's and Tremor's as <tremor/...>.
function(qx_debian_sources dir)
  if(EXISTS ${dir}/.fetched)
    return()
  endif()
  message(STATUS "Fetching Debian sources into ${dir}")
  execute_process(COMMAND ${CMAKE_SOURCE_DIR}/drv/desktop/fetch-sources.sh ${dir} ${ARGN} RESULT_VARIABLE rc)
  if(rc)
    message(FATAL_ERROR "fetching the target library sources failed")
  endif()
endfunction()

# A macro: the include directories it adds hold for every library after it.
macro(qx_debian_libs qx_deb_src)
  cmake_parse_arguments(QDL "" "ZLIB" "" ${ARGN})
  if(NOT QDL_ZLIB)
    message(FATAL_ERROR "qx_debian_libs: ZLIB <target> is required")
  endif()
  set(qx_deb_include ${CMAKE_BINARY_DIR}/debian-include)
  # Third-party code is compiled as it is, without our warnings.
  set(qx_deb_flags -w -O2)

  # libogg, with the type header its configure step would write for a target
  # with <stdint.h> (Windows takes its own types and does not read it).
  set(INCLUDE_INTTYPES_H 1)
  set(INCLUDE_STDINT_H 1)
  set(INCLUDE_SYS_TYPES_H 1)
  set(SIZE16 int16_t)
  set(USIZE16 uint16_t)
  set(SIZE32 int32_t)
  set(USIZE32 uint32_t)
  set(SIZE64 int64_t)
  set(USIZE64 uint64_t)
  configure_file(${qx_deb_src}/libogg/include/ogg/config_types.h.in ${qx_deb_include}/ogg/config_types.h @ONLY)
  add_library(qx_deb_ogg STATIC ${qx_deb_src}/libogg/src/framing.c ${qx_deb_src}/libogg/src/bitwise.c)
  target_include_directories(qx_deb_ogg PUBLIC ${qx_deb_src}/libogg/include ${qx_deb_include})
  target_compile_options(qx_deb_ogg PRIVATE ${qx_deb_flags})

  # libpng with its prebuilt default configuration and no CPU-specific code.
  configure_file(${qx_deb_src}/libpng/scripts/pnglibconf.h.prebuilt ${qx_deb_include}/pnglibconf.h COPYONLY)
  set(qx_deb_png_sources png pngerror pngget pngmem pngpread pngread pngrio pngrtran pngrutil pngset pngtrans
      pngwio pngwrite pngwtran pngwutil)
  list(TRANSFORM qx_deb_png_sources PREPEND ${qx_deb_src}/libpng/)
  list(TRANSFORM qx_deb_png_sources APPEND .c)
  add_library(qx_deb_png STATIC ${qx_deb_png_sources})
  target_include_directories(qx_deb_png PUBLIC ${qx_deb_src}/libpng ${qx_deb_include})
  target_compile_definitions(qx_deb_png PRIVATE PNG_ARM_NEON_OPT=0 PNG_INTEL_SSE_OPT=0 PNG_MIPS_MSA_OPT=0
                             PNG_POWERPC_VSX_OPT=0)
  target_compile_options(qx_deb_png PRIVATE ${qx_deb_flags})
  target_link_libraries(qx_deb_png PUBLIC ${QDL_ZLIB})

  # Tremor; its headers are reached as <tremor/...>.
  file(GLOB qx_deb_tremor_sources ${qx_deb_src}/libvorbisidec/*.c)
  list(FILTER qx_deb_tremor_sources EXCLUDE REGEX "example\\.c$")
  add_library(qx_deb_tremor STATIC ${qx_deb_tremor_sources})
  file(GLOB qx_deb_tremor_headers ${qx_deb_src}/libvorbisidec/*.h)
  file(COPY ${qx_deb_tremor_headers} DESTINATION ${qx_deb_include}/tremor)
  target_include_directories(qx_deb_tremor PUBLIC ${qx_deb_include} PRIVATE ${qx_deb_src}/libvorbisidec)
  target_compile_options(qx_deb_tremor PRIVATE ${qx_deb_flags})
  target_link_libraries(qx_deb_tremor PUBLIC qx_deb_ogg)

  include_directories(${qx_deb_include} ${qx_deb_src}/libpng ${qx_deb_src}/libogg/include)
endmacro()
