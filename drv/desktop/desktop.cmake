# The desktop build (QX_PLATFORM=desktop, cross-compiled with
# cmake/mingw-w64.cmake): the target's libpng, libogg and Tremor built from
# Debian's source packages, zlib from Debian's mingw-w64 package, the skin made
# by tools/skin at build time, and the program korvalin-demo-gp2x.exe.
#
# Included by the top-level CMakeLists.txt before the subsystems, so their
# sources see the libraries' headers; the program itself is defined once every
# subsystem's library exists (a deferred call at the end of the top level).

set(QX_DESKTOP_SRC ${CMAKE_BINARY_DIR}/desktop-src CACHE PATH "unpacked Debian sources of the target libraries")
if(NOT EXISTS ${QX_DESKTOP_SRC}/.fetched)
  message(STATUS "Fetching the Debian sources of libpng, libogg and Tremor into ${QX_DESKTOP_SRC}")
  execute_process(COMMAND ${CMAKE_SOURCE_DIR}/drv/desktop/fetch-sources.sh ${QX_DESKTOP_SRC} RESULT_VARIABLE rc)
  if(rc)
    message(FATAL_ERROR "fetching the target library sources failed")
  endif()
endif()
set(S ${QX_DESKTOP_SRC})

set(ZLIB_USE_STATIC_LIBS ON)  # static zlib: the program needs no DLL beside it
find_package(ZLIB REQUIRED)

# Third-party code is compiled as it is, without our warnings.
set(qx_third_party_flags -w -O2)

# libogg: the bitstream and framing of Ogg, needed by Tremor.
add_library(qx_desk_ogg STATIC ${S}/libogg/src/framing.c ${S}/libogg/src/bitwise.c)
target_include_directories(qx_desk_ogg PUBLIC ${S}/libogg/include)
target_compile_options(qx_desk_ogg PRIVATE ${qx_third_party_flags})

# libpng with its prebuilt default configuration and no CPU-specific code.
set(qx_png_conf ${CMAKE_BINARY_DIR}/desktop-include)
configure_file(${S}/libpng/scripts/pnglibconf.h.prebuilt ${qx_png_conf}/pnglibconf.h COPYONLY)
set(qx_png_sources png pngerror pngget pngmem pngpread pngread pngrio pngrtran pngrutil pngset pngtrans
    pngwio pngwrite pngwtran pngwutil)
list(TRANSFORM qx_png_sources PREPEND ${S}/libpng/)
list(TRANSFORM qx_png_sources APPEND .c)
add_library(qx_desk_png STATIC ${qx_png_sources})
target_include_directories(qx_desk_png PUBLIC ${S}/libpng ${qx_png_conf})
target_compile_definitions(qx_desk_png PRIVATE PNG_ARM_NEON_OPT=0 PNG_INTEL_SSE_OPT=0 PNG_MIPS_MSA_OPT=0
                           PNG_POWERPC_VSX_OPT=0)
target_compile_options(qx_desk_png PRIVATE ${qx_third_party_flags})
target_link_libraries(qx_desk_png PUBLIC ZLIB::ZLIB)

# Tremor, the integer Ogg Vorbis decoder; its headers are reached as <tremor/...>.
file(GLOB qx_tremor_sources ${S}/libvorbisidec/*.c)
list(FILTER qx_tremor_sources EXCLUDE REGEX "example\\.c$")
add_library(qx_desk_tremor STATIC ${qx_tremor_sources})
file(GLOB qx_tremor_headers ${S}/libvorbisidec/*.h)
file(COPY ${qx_tremor_headers} DESTINATION ${qx_png_conf}/tremor)
target_include_directories(qx_desk_tremor PUBLIC ${qx_png_conf} PRIVATE ${S}/libvorbisidec)
target_compile_options(qx_desk_tremor PRIVATE ${qx_third_party_flags})
target_link_libraries(qx_desk_tremor PUBLIC qx_desk_ogg)

# Every subsystem sees the target libraries' headers.
include_directories(${qx_png_conf} ${S}/libpng ${S}/libogg/include)

# The skin generator runs on the build machine.
include(ExternalProject)
set(qx_mkskin_dir ${CMAKE_BINARY_DIR}/host-tools/skin)
ExternalProject_Add(qx_mkskin_host
  SOURCE_DIR ${CMAKE_SOURCE_DIR}/tools/skin/host
  BINARY_DIR ${qx_mkskin_dir}
  CMAKE_ARGS -DCMAKE_CXX_COMPILER=${QX_HOST_CXX} -DCMAKE_BUILD_TYPE=Release
  INSTALL_COMMAND ""
  BUILD_ALWAYS ON
  BUILD_BYPRODUCTS ${qx_mkskin_dir}/qx_mkskin)

function(qx_desktop_program)
  set(skin_cpp ${CMAKE_BINARY_DIR}/generated/drv/desktop/drv_skin_data.cpp)
  set(skin_png ${CMAKE_BINARY_DIR}/skin.png)
  add_custom_command(OUTPUT ${skin_cpp} ${skin_png}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/generated/drv/desktop
    COMMAND ${qx_mkskin_dir}/qx_mkskin ${skin_cpp} ${skin_png}
    DEPENDS qx_mkskin_host ${CMAKE_SOURCE_DIR}/tools/skin/mkskin.cpp
    COMMENT "Drawing the desktop skin and its outline"
    VERBATIM)
  set(libs)
  foreach(lib qx_game qx_frm qx_gfx qx_blit qx_sound qx_input qx_file qx_util qx_sys)
    if(TARGET ${lib})
      list(APPEND libs ${lib})
    endif()
  endforeach()
  set(win_libs qx_desk_png qx_desk_tremor qx_desk_ogg ZLIB::ZLIB dsound dxguid winmm gdi32 user32)
  # The game (os_main and the game root) comes from game/; without it there
  # is no program to link.
  if(TARGET qx_game)
    add_executable(korvalin-demo-gp2x WIN32 ${CMAKE_SOURCE_DIR}/drv/desktop/drv_main.cpp ${skin_cpp})
    target_link_libraries(korvalin-demo-gp2x PRIVATE -Wl,--start-group ${libs} ${win_libs} -Wl,--end-group)
    set_target_properties(korvalin-demo-gp2x PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
  endif()
  # The drivers' own check program: the skinned window with a test picture,
  # keys and mouse written to a file (tests/desktop).
  if(EXISTS ${CMAKE_SOURCE_DIR}/tests/desktop/drvcheck.cpp)
    add_executable(qx_desktop_check WIN32 ${CMAKE_SOURCE_DIR}/tests/desktop/drvcheck.cpp ${skin_cpp})
    target_link_libraries(qx_desktop_check PRIVATE -Wl,--start-group ${libs} ${win_libs} -Wl,--end-group)
    set_target_properties(qx_desktop_check PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
  endif()
endfunction()
cmake_language(DEFER CALL qx_desktop_program)
