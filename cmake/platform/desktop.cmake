# Platform desktop: the Windows program korvalin-demo-gp2x.exe, cross-compiled
# with cmake/mingw-w64.cmake. A skinned window over GDI, DirectSound, the PC
# keyboard on the console's button mapping, recorded input and screenshots as
# on the host. The target's libpng, libogg and Tremor are built from Debian's
# source packages, zlib comes from Debian's mingw-w64 package, and the skin is
# drawn by tools/skin at build time. Its own drivers live in drv/desktop/.
set(qx_here ${CMAKE_SOURCE_DIR}/drv/desktop)

set(QX_DESKTOP_SRC ${CMAKE_BINARY_DIR}/desktop-src CACHE PATH "unpacked Debian sources of the target libraries")
include(${CMAKE_SOURCE_DIR}/cmake/debian_libs.cmake)
qx_debian_sources(${QX_DESKTOP_SRC})

set(ZLIB_USE_STATIC_LIBS ON)  # static zlib: the program needs no DLL beside it
find_package(ZLIB REQUIRED)
qx_debian_libs(${QX_DESKTOP_SRC} ZLIB ZLIB::ZLIB)

list(APPEND QX_SYS_DRV ${qx_here}/drv_sys.cpp)
list(APPEND QX_FILE_DRV ${qx_here}/drv_filesave.cpp)
list(APPEND QX_GFX_DRV ${qx_here}/drv_gfx.cpp ${QX_DRV_DIR}/drv_tex_save.cpp)
list(APPEND QX_SOUND_DRV ${qx_here}/drv_sound.cpp)
# The desktop keyboard, and replays of recorded input files through the
# console's button mapping.
list(APPEND QX_INPUT_DRV ${qx_here}/drv_input.cpp ${QX_DRV_DIR}/drv_host_replay.cpp
     ${QX_DRV_DIR}/drv_host_session.cpp)
list(APPEND QX_GAME_DRV ${qx_here}/drv_game_desktop.cpp ${QX_DRV_DIR}/drv_host_shots.cpp)
set(QX_FILE_LIBS ZLIB::ZLIB)
set(QX_GFX_LIBS qx_deb_png ZLIB::ZLIB)
set(QX_SOUND_LIBS qx_deb_tremor)

# The skin generator runs on the build machine.
qx_build_tool(qx_mkskin SOURCES ${CMAKE_SOURCE_DIR}/tools/skin/mkskin.cpp LIBS ZLIB)

# The program, and the drivers' own check program: the skinned window with a
# test picture, keys and mouse written to a file (tests/desktop).
function(qx_platform_programs)
  set(skin_cpp ${CMAKE_BINARY_DIR}/generated/drv/desktop/drv_skin_data.cpp)
  set(skin_png ${CMAKE_BINARY_DIR}/skin.png)
  add_custom_command(OUTPUT ${skin_cpp} ${skin_png}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/generated/drv/desktop
    COMMAND ${qx_mkskin_COMMAND} ${skin_cpp} ${skin_png}
    DEPENDS ${qx_mkskin_DEPENDS} ${CMAKE_SOURCE_DIR}/tools/skin/mkskin.cpp
    COMMENT "Drawing the desktop skin and its outline"
    VERBATIM)
  set(libs qx_game qx_frm qx_gfx qx_sound qx_input qx_file qx_util qx_sys)
  set(win_libs qx_deb_png qx_deb_tremor qx_deb_ogg ZLIB::ZLIB dsound dxguid winmm gdi32 user32)
  add_executable(korvalin-demo-gp2x WIN32 ${qx_here}/drv_main.cpp ${skin_cpp})
  add_executable(qx_desktop_check WIN32 ${CMAKE_SOURCE_DIR}/tests/desktop/drvcheck.cpp ${skin_cpp})
  foreach(program korvalin-demo-gp2x qx_desktop_check)
    target_link_libraries(${program} PRIVATE -Wl,--start-group ${libs} ${win_libs} -Wl,--end-group)
    set_target_properties(${program} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
  endforeach()
endfunction()
