# Platform web: the game in a web browser, built with Debian's Emscripten
# (emcmake cmake; drv/web/build.sh does it all) and its built-in SDL 1.2
# emulation, of which only the audio output is used. The browser's refresh
# runs the frame loop, the page shows the picture, keys come by their physical
# codes, and zq58.cfg lives in the browser's IndexedDB. The target's zlib,
# libpng, libogg and Tremor are built from Debian's source packages
# (cmake/debian_libs.cmake, as for desktop). Its own drivers and the page live
# in drv/web/; qx_platform_programs() makes korvalin.js / korvalin.wasm with
# the page in <build>/www.
set(qx_here ${CMAKE_SOURCE_DIR}/drv/web)

set(QX_WEB_SRC ${CMAKE_BINARY_DIR}/web-src CACHE PATH "unpacked Debian sources of the web build's C libraries")
include(${CMAKE_SOURCE_DIR}/cmake/debian_libs.cmake)
qx_debian_sources(${QX_WEB_SRC} zlib:zlib libpng1.6:libpng libogg:libogg libvorbisidec:libvorbisidec)
set(QX_HOST_BUILD "" CACHE PATH "host build whose korvalin.daz the page serves")

# The engine reports script errors by exceptions: WebAssembly's own.
add_compile_options(-fwasm-exceptions)
add_link_options(-fwasm-exceptions)

# zlib (Emscripten's own would be downloaded), then libpng, libogg and Tremor.
set(qx_web_zlib_sources adler32 compress crc32 deflate gzclose gzlib gzread gzwrite infback inffast inflate
    inftrees trees uncompr zutil)
list(TRANSFORM qx_web_zlib_sources PREPEND ${QX_WEB_SRC}/zlib/)
list(TRANSFORM qx_web_zlib_sources APPEND .c)
add_library(qx_web_zlib STATIC ${qx_web_zlib_sources})
target_include_directories(qx_web_zlib PUBLIC ${QX_WEB_SRC}/zlib)
target_compile_options(qx_web_zlib PRIVATE -w -O2)
include_directories(${QX_WEB_SRC}/zlib)
qx_debian_libs(${QX_WEB_SRC} ZLIB qx_web_zlib)

# The web drivers; the rest is shared: the clock and log, display, input and
# file save of drv/web/, the SDL audio output of drv/drv_sound_sdl.cpp (in
# smaller blocks, below), the recorded-input session and screenshots as on
# the host (drv/host/drv_game_host.cpp is the game's side of them), and the
# settings file's atomic save (drv/drv_filesave_posix.cpp, which has the page
# write the saved file through to IndexedDB).
list(APPEND QX_SYS_DRV ${qx_here}/drv_sys_web.cpp)
list(APPEND QX_FILE_DRV ${QX_DRV_DIR}/drv_filesave_posix.cpp)
list(APPEND QX_GFX_DRV ${qx_here}/drv_gfx_web.cpp ${QX_DRV_DIR}/drv_tex_save.cpp)
list(APPEND QX_SOUND_DRV ${QX_DRV_DIR}/drv_sound_sdl.cpp)
list(APPEND QX_INPUT_DRV ${qx_here}/drv_input_web.cpp ${QX_DRV_DIR}/drv_host_replay.cpp
     ${QX_DRV_DIR}/drv_host_session.cpp)
list(APPEND QX_GAME_DRV ${CMAKE_SOURCE_DIR}/drv/host/drv_game_host.cpp ${QX_DRV_DIR}/drv_host_shots.cpp)
set(QX_FILE_LIBS qx_web_zlib)
set(QX_GFX_LIBS qx_deb_png qx_web_zlib)
set(QX_SOUND_LIBS qx_deb_tremor)

# Output blocks of 512 frames (23 ms at 22050 Hz), four of them queued: with
# the emulated output's fixed 50 ms delay the sound runs about 0.14 s ahead.
add_compile_definitions(DRV_SOUND_OUTPUT_BLOCK=512)

# The program korvalin.js / korvalin.wasm and its page (index.html, page.js,
# page.css and a copy of the host build's korvalin.daz) in <build>/www.
function(qx_platform_programs)
  set(www ${CMAKE_BINARY_DIR}/www)
  add_executable(korvalin_web ${qx_here}/drv_main_web.cpp)
  target_link_libraries(korvalin_web PRIVATE qx_game)
  set_target_properties(korvalin_web PROPERTIES OUTPUT_NAME korvalin SUFFIX .js RUNTIME_OUTPUT_DIRECTORY ${www})
  target_link_options(korvalin_web PRIVATE -O2 -lidbfs.js -sENVIRONMENT=web -sALLOW_MEMORY_GROWTH=1
    -sINITIAL_MEMORY=33554432
    "-sEXPORTED_FUNCTIONS=[_main,_drv_web_Key,_drv_web_Pointer,_drv_web_ReleaseAll]"
    "-sEXPORTED_RUNTIME_METHODS=[ccall,FS,ENV,addRunDependency,removeRunDependency]")
  set(page_files)
  foreach(f index.html page.js page.css)
    add_custom_command(OUTPUT ${www}/${f}
      COMMAND ${CMAKE_COMMAND} -E copy ${qx_here}/${f} ${www}/${f}
      DEPENDS ${qx_here}/${f} VERBATIM)
    list(APPEND page_files ${www}/${f})
  endforeach()
  if(NOT QX_HOST_BUILD)
    message(FATAL_ERROR "QX_HOST_BUILD is not set: the page needs the host build's korvalin.daz")
  endif()
  add_custom_command(OUTPUT ${www}/korvalin.daz
    COMMAND ${CMAKE_COMMAND} -E copy ${QX_HOST_BUILD}/korvalin.daz ${www}/korvalin.daz
    DEPENDS ${QX_HOST_BUILD}/korvalin.daz VERBATIM)
  add_custom_target(korvalin_web_page ALL DEPENDS ${page_files} ${www}/korvalin.daz)
  add_dependencies(korvalin_web korvalin_web_page)
endfunction()
