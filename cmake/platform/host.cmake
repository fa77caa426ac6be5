# Platform host: the handheld program built for this machine, with our
# stand-ins for the console's button device (the PC keyboard, or a recorded
# input file) and for its menu program (the program simply ends). SDL display
# and sound as on the console, a window at an integer scale instead of the
# full screen, picture writing and screenshots of chosen frames. Its own
# drivers live in drv/host/.
set(qx_here ${CMAKE_SOURCE_DIR}/drv/host)
qx_use_sdl_drivers()
list(APPEND QX_GFX_DRV ${qx_here}/drv_gfx_host.cpp ${QX_DRV_DIR}/drv_tex_save.cpp)
# The button device's reader (qx_use_sdl_drivers) is built here too: the tests
# run it against a file or a pipe.
list(APPEND QX_INPUT_DRV ${qx_here}/drv_input_host.cpp ${QX_DRV_DIR}/drv_host_replay.cpp
     ${QX_DRV_DIR}/drv_host_session.cpp)
list(APPEND QX_GAME_DRV ${qx_here}/drv_game_host.cpp ${QX_DRV_DIR}/drv_host_shots.cpp)
set(QX_INPUT_LIBS PkgConfig::SDL)

function(qx_platform_programs)
  qx_sdl_program()
endfunction()
