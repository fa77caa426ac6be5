# Platform handheld: the console build. Buttons read from "/dev/GPIO", the SDL
# screen full-screen and double-buffered, SDL sound; at exit the program
# replaces itself by the console's menu program. No picture writing. Its own
# drivers live in drv/handheld/.
set(qx_here ${CMAKE_SOURCE_DIR}/drv/handheld)
qx_use_sdl_drivers()
list(APPEND QX_GFX_DRV ${qx_here}/drv_gfx_console.cpp ${QX_DRV_DIR}/drv_tex_nosave.cpp)
list(APPEND QX_INPUT_DRV ${qx_here}/drv_input.cpp)
list(APPEND QX_GAME_DRV ${qx_here}/drv_game.cpp)

# korvalin, shipped as korvalin.gpe by make dist.
function(qx_platform_programs)
  qx_sdl_program()
endfunction()
