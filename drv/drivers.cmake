# The drivers in drv/ itself, which more than one platform links. Every
# library adds its driver list QX_<LIB>_DRV (sys, file, gfx, sound, input,
# game) and links QX_<LIB>_LIBS; here the lists start with the drivers every
# platform links, and cmake/platform/<name>.cmake appends its own (from
# drv/<name>/) and the shared ones it uses (from QX_DRV_DIR, or by
# qx_use_sdl_drivers). A listed file that is missing stops the build.
set(QX_DRV_DIR ${CMAKE_SOURCE_DIR}/drv)

# The portable blitters per pixel depth and their reference implementation.
# With the blit front ends of gfx/ they are the blitter sources, which tests
# and benchmarks also compile on their own (QX_BLIT_SOURCES).
set(QX_BLIT_DRV ${QX_DRV_DIR}/drv_blit.cpp ${QX_DRV_DIR}/drv_blit_fx.cpp ${QX_DRV_DIR}/drv_blit_rotate.cpp
                ${QX_DRV_DIR}/drv_blit_ref.cpp)
set(QX_BLIT_SOURCES ${CMAKE_SOURCE_DIR}/gfx/qxgfx_blit.cpp ${QX_BLIT_DRV})

# Memory; plain files and paths; PNG reading and the buffers' pixel memory;
# the software mixer and WAV reader; the console's button mapping and the
# rest of the input layer that no platform does its own way.
set(QX_SYS_DRV ${QX_DRV_DIR}/drv_mem.cpp)
set(QX_FILE_DRV ${QX_DRV_DIR}/drv_file.cpp ${QX_DRV_DIR}/drv_path.cpp)
set(QX_GFX_DRV ${QX_DRV_DIR}/drv_png.cpp ${QX_DRV_DIR}/drv_gfxbuf.cpp ${QX_BLIT_DRV})
set(QX_SOUND_DRV ${QX_DRV_DIR}/drv_mixer.cpp ${QX_DRV_DIR}/drv_mixer_wav.cpp)
set(QX_INPUT_DRV ${QX_DRV_DIR}/drv_input_map.cpp ${QX_DRV_DIR}/drv_input_common.cpp)
set(QX_GAME_DRV)
set(QX_FILE_LIBS)
set(QX_GFX_LIBS)
set(QX_SOUND_LIBS)
set(QX_INPUT_LIBS)

# The drivers over SDL 1.2 and POSIX that the console and its stand-in on a PC
# share (display, sound, time and log, the settings file's atomic save, the
# button device's reader) with the Debian libraries they need.
macro(qx_use_sdl_drivers)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(SDL REQUIRED IMPORTED_TARGET sdl)
  pkg_check_modules(PNG REQUIRED IMPORTED_TARGET libpng)
  pkg_check_modules(ZLIB REQUIRED IMPORTED_TARGET zlib)
  pkg_check_modules(TREMOR REQUIRED IMPORTED_TARGET vorbisidec)
  list(APPEND QX_SYS_DRV ${QX_DRV_DIR}/drv_sys_posix.cpp)
  list(APPEND QX_FILE_DRV ${QX_DRV_DIR}/drv_filesave_posix.cpp)
  list(APPEND QX_GFX_DRV ${QX_DRV_DIR}/drv_gfx_sdl.cpp)
  list(APPEND QX_SOUND_DRV ${QX_DRV_DIR}/drv_sound_sdl.cpp)
  list(APPEND QX_INPUT_DRV ${QX_DRV_DIR}/drv_input_gpio.cpp)
  set(QX_FILE_LIBS PkgConfig::ZLIB)
  set(QX_GFX_LIBS PkgConfig::SDL PkgConfig::PNG PkgConfig::ZLIB)
  set(QX_SOUND_LIBS PkgConfig::SDL PkgConfig::TREMOR)
endmacro()

# The program korvalin of the SDL platforms (drv/drv_main_sdl.cpp); it finds
# korvalin.daz and zq58.cfg in its working directory.
function(qx_sdl_program)
  add_executable(korvalin ${QX_DRV_DIR}/drv_main_sdl.cpp)
  target_link_libraries(korvalin PRIVATE qx_game)
  set_target_properties(korvalin PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
endfunction()
