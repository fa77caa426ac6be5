# The web platform (QX_PLATFORM=web): the game in a web browser, built with
# Debian's Emscripten (emcmake cmake; drv/web/build.sh does it all) and its
# built-in SDL 1.2 emulation, of which only the audio output is used.
#
# Included by the top-level CMakeLists.txt before the subsystems. It builds
# the target's zlib, libpng, libogg and Tremor from Debian's source packages
# (fetched once by drv/desktop/fetch-sources.sh into QX_WEB_SRC), stands them
# in for the pkg-config targets the subsystems link, and names the platform's
# driver sources per library: at the end of the top level (a deferred call)
# each library gets the web drivers in place of the host ones, and the program
# korvalin.js / korvalin.wasm is defined with its page in <build>/www.
set(QX_WEB_SRC ${CMAKE_BINARY_DIR}/web-src CACHE PATH "unpacked Debian sources of the web build's C libraries")
if(NOT EXISTS ${QX_WEB_SRC}/.fetched)
  message(STATUS "Fetching the Debian sources of zlib, libpng, libogg and Tremor into ${QX_WEB_SRC}")
  execute_process(COMMAND ${CMAKE_SOURCE_DIR}/drv/desktop/fetch-sources.sh ${QX_WEB_SRC}
                  zlib:zlib libpng1.6:libpng libogg:libogg libvorbisidec:libvorbisidec RESULT_VARIABLE rc)
  if(rc)
    message(FATAL_ERROR "fetching the web build's library sources failed")
  endif()
endif()
set(qx_web_src ${QX_WEB_SRC})
set(QX_HOST_BUILD "" CACHE PATH "host build whose korvalin.daz the page serves")

# The engine reports script errors by exceptions: WebAssembly's own.
add_compile_options(-fwasm-exceptions)
add_link_options(-fwasm-exceptions)

# Third-party code is compiled as it is, without our warnings.
set(qx_web_third_party -w -O2)

set(qx_web_zlib_sources adler32 compress crc32 deflate gzclose gzlib gzread gzwrite infback inffast inflate
    inftrees trees uncompr zutil)
list(TRANSFORM qx_web_zlib_sources PREPEND ${qx_web_src}/zlib/)
list(TRANSFORM qx_web_zlib_sources APPEND .c)
add_library(qx_web_zlib STATIC ${qx_web_zlib_sources})
target_include_directories(qx_web_zlib PUBLIC ${qx_web_src}/zlib)
target_compile_options(qx_web_zlib PRIVATE ${qx_web_third_party})

# libogg's type header, filled in as its configure step would for this target.
set(INCLUDE_INTTYPES_H 1)
set(INCLUDE_STDINT_H 1)
set(INCLUDE_SYS_TYPES_H 1)
set(SIZE16 int16_t)
set(USIZE16 uint16_t)
set(SIZE32 int32_t)
set(USIZE32 uint32_t)
set(SIZE64 int64_t)
set(USIZE64 uint64_t)
configure_file(${qx_web_src}/libogg/include/ogg/config_types.h.in ${CMAKE_BINARY_DIR}/web-include/ogg/config_types.h @ONLY)
add_library(qx_web_ogg STATIC ${qx_web_src}/libogg/src/framing.c ${qx_web_src}/libogg/src/bitwise.c)
target_include_directories(qx_web_ogg PUBLIC ${qx_web_src}/libogg/include ${CMAKE_BINARY_DIR}/web-include)
target_compile_options(qx_web_ogg PRIVATE ${qx_web_third_party})

# libpng with its prebuilt default configuration and no CPU-specific code.
set(qx_web_include ${CMAKE_BINARY_DIR}/web-include)
configure_file(${qx_web_src}/libpng/scripts/pnglibconf.h.prebuilt ${qx_web_include}/pnglibconf.h COPYONLY)
set(qx_web_png_sources png pngerror pngget pngmem pngpread pngread pngrio pngrtran pngrutil pngset pngtrans
    pngwio pngwrite pngwtran pngwutil)
list(TRANSFORM qx_web_png_sources PREPEND ${qx_web_src}/libpng/)
list(TRANSFORM qx_web_png_sources APPEND .c)
add_library(qx_web_png STATIC ${qx_web_png_sources})
target_include_directories(qx_web_png PUBLIC ${qx_web_src}/libpng ${qx_web_include})
target_compile_definitions(qx_web_png PRIVATE PNG_ARM_NEON_OPT=0 PNG_INTEL_SSE_OPT=0 PNG_MIPS_MSA_OPT=0
                           PNG_POWERPC_VSX_OPT=0)
target_compile_options(qx_web_png PRIVATE ${qx_web_third_party})
target_link_libraries(qx_web_png PUBLIC qx_web_zlib)

# Tremor, the integer Ogg Vorbis decoder; its headers are reached as <tremor/...>.
file(GLOB qx_web_tremor_sources ${qx_web_src}/libvorbisidec/*.c)
list(FILTER qx_web_tremor_sources EXCLUDE REGEX "example\\.c$")
add_library(qx_web_tremor STATIC ${qx_web_tremor_sources})
file(GLOB qx_web_tremor_headers ${qx_web_src}/libvorbisidec/*.h)
file(COPY ${qx_web_tremor_headers} DESTINATION ${qx_web_include}/tremor)
target_include_directories(qx_web_tremor PUBLIC ${qx_web_include} PRIVATE ${qx_web_src}/libvorbisidec)
target_compile_options(qx_web_tremor PRIVATE ${qx_web_third_party})
target_link_libraries(qx_web_tremor PUBLIC qx_web_ogg)

# The libraries under the names the subsystems link; SDL is Emscripten's own.
add_library(PkgConfig::SDL INTERFACE IMPORTED)
foreach(name ZLIB PNG TREMOR)
  add_library(PkgConfig::${name} INTERFACE IMPORTED)
endforeach()
set_target_properties(PkgConfig::ZLIB PROPERTIES INTERFACE_LINK_LIBRARIES qx_web_zlib)
set_target_properties(PkgConfig::PNG PROPERTIES INTERFACE_LINK_LIBRARIES qx_web_png)
set_target_properties(PkgConfig::TREMOR PROPERTIES INTERFACE_LINK_LIBRARIES qx_web_tremor)
include_directories(${qx_web_include} ${qx_web_src}/zlib ${qx_web_src}/libpng ${qx_web_src}/libogg/include)

# The web drivers per library: what each library's platform list gets instead
# of the host build's drivers. The rest is shared: drv/handheld/drv_gfxbuf.cpp,
# drv/handheld/drv_sound.cpp (SDL audio, in larger blocks), the button mapping
# drv/handheld/drv_input_map.cpp, the recorded-input session and screenshots
# of drv/host/, and drv/drv_tex_save.cpp.
set(qx_web_drv ${CMAKE_SOURCE_DIR}/drv/web)
set(QX_WEB_DRIVERS
  "qx_sys|drv/handheld/drv_sys.cpp|${qx_web_drv}/drv_sys_web.cpp"
  "qx_gfx|drv/handheld/drv_gfx.cpp,drv/handheld/drv_gfx_host.cpp|${qx_web_drv}/drv_gfx_web.cpp"
  "qx_input|drv/handheld/drv_input_gpio.cpp,drv/host/drv_input_host.cpp|${qx_web_drv}/drv_input_web.cpp")

# Output blocks of 512 frames (23 ms at 22050 Hz), four of them queued: with
# the emulated output's fixed 50 ms delay the sound runs about 0.14 s ahead.
set(QX_WEB_AUDIO_BLOCK 512)
set(QX_WEB_AUDIO_QUEUED 4)

# Files of the page, copied beside the program.
set(QX_WEB_PAGE index.html page.js page.css)

function(qx_web_program)
  foreach(entry ${QX_WEB_DRIVERS})
    string(REPLACE "|" ";" entry "${entry}")
    list(GET entry 0 lib)
    list(GET entry 1 host_drivers)
    list(GET entry 2 web_drivers)
    string(REPLACE "," ";" host_drivers "${host_drivers}")
    get_target_property(srcs ${lib} SOURCES)
    foreach(drv ${host_drivers})
      list(REMOVE_ITEM srcs ${CMAKE_SOURCE_DIR}/${drv})
    endforeach()
    set_property(TARGET ${lib} PROPERTY SOURCES ${srcs} ${web_drivers})
  endforeach()
  target_compile_definitions(qx_sound PRIVATE DRV_SOUND_OUTPUT_BLOCK=${QX_WEB_AUDIO_BLOCK})

  set(www ${CMAKE_BINARY_DIR}/www)
  add_executable(korvalin_web ${qx_web_drv}/drv_main_web.cpp)
  target_link_libraries(korvalin_web PRIVATE qx_game)
  set_target_properties(korvalin_web PROPERTIES OUTPUT_NAME korvalin SUFFIX .js RUNTIME_OUTPUT_DIRECTORY ${www})
  target_link_options(korvalin_web PRIVATE -O2 -lidbfs.js -sENVIRONMENT=web -sALLOW_MEMORY_GROWTH=1
    -sINITIAL_MEMORY=33554432
    "-sEXPORTED_FUNCTIONS=[_main,_drv_web_Key,_drv_web_Pointer,_drv_web_ReleaseAll]"
    "-sEXPORTED_RUNTIME_METHODS=[ccall,FS,ENV,addRunDependency,removeRunDependency]")
  set(page_files)
  foreach(f ${QX_WEB_PAGE})
    add_custom_command(OUTPUT ${www}/${f}
      COMMAND ${CMAKE_COMMAND} -E copy ${qx_web_drv}/${f} ${www}/${f}
      DEPENDS ${qx_web_drv}/${f} VERBATIM)
    list(APPEND page_files ${www}/${f})
  endforeach()
  if(NOT QX_HOST_BUILD)
    message(FATAL_ERROR "QX_HOST_BUILD is not set: the page needs the host build's korvalin.daz")
  endif()
  add_custom_command(OUTPUT ${www}/korvalin.daz
    COMMAND ${CMAKE_COMMAND} -E copy ${QX_HOST_BUILD}/korvalin.daz ${www}/korvalin.daz
    DEPENDS ${QX_HOST_BUILD}/korvalin.daz VERBATIM)
  set(archive ${www}/korvalin.daz)
  add_custom_target(korvalin_web_page ALL DEPENDS ${page_files} ${archive})
  add_dependencies(korvalin_web korvalin_web_page)
endfunction()
cmake_language(DEFER CALL qx_web_program)
