# Cross-compiling the console program for the console's own firmware with an
# external toolchain (not part of this project, and not tested here: the
# project's ARM tests use cmake/arm-linux-gnueabi.cmake). The stock firmware's
# kernel is older than Debian's EABI programs need, so the program is built
# with a toolchain whose C library suits that kernel and linked statically:
# nothing but the program and its archive is copied to the console.
#
# The toolchain folder holds bin/<triple>-gcc and bin/<triple>-g++ (a GCC
# of version 8 or newer: the code is C++17) and a sysroot with the C and C++
# libraries and static SDL 1.2, libpng, zlib and Tremor (vorbisidec) with
# their pkg-config files. Settings:
#   QX_CONSOLE_TOOLCHAIN  the toolchain folder (required)
#   QX_CONSOLE_TRIPLE     the compilers' prefix (default arm-linux)
#   QX_CONSOLE_SYSROOT    the sysroot (default: what the compiler reports with
#                         -print-sysroot, else <toolchain>/<triple>)
#   cmake -S . -B build-console -DCMAKE_TOOLCHAIN_FILE=cmake/arm-console.cmake \
#     -DQX_CONSOLE_TOOLCHAIN=/opt/gp2x -DQX_HOST_BUILD=$PWD/build -DQX_TESTS=OFF
#   cmake --build build-console --target korvalin
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)

set(QX_CONSOLE_TOOLCHAIN "${QX_CONSOLE_TOOLCHAIN}" CACHE PATH "folder of the console's cross toolchain")
set(QX_CONSOLE_TRIPLE "${QX_CONSOLE_TRIPLE}" CACHE STRING "prefix of the toolchain's compilers")
if(NOT QX_CONSOLE_TRIPLE)
  set(QX_CONSOLE_TRIPLE arm-linux CACHE STRING "prefix of the toolchain's compilers" FORCE)
endif()
set(qx_console_bin ${QX_CONSOLE_TOOLCHAIN}/bin/${QX_CONSOLE_TRIPLE})
if(NOT QX_CONSOLE_TOOLCHAIN OR NOT EXISTS ${qx_console_bin}-g++)
  message(FATAL_ERROR "QX_CONSOLE_TOOLCHAIN (${QX_CONSOLE_TOOLCHAIN}) has no bin/${QX_CONSOLE_TRIPLE}-g++")
endif()
set(CMAKE_C_COMPILER ${qx_console_bin}-gcc)
set(CMAKE_CXX_COMPILER ${qx_console_bin}-g++)

set(QX_CONSOLE_SYSROOT "${QX_CONSOLE_SYSROOT}" CACHE PATH "sysroot of the console's toolchain")
if(NOT QX_CONSOLE_SYSROOT)
  execute_process(COMMAND ${CMAKE_C_COMPILER} -print-sysroot OUTPUT_VARIABLE qx_sysroot
                  OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(NOT qx_sysroot OR qx_sysroot STREQUAL "/")
    set(qx_sysroot ${QX_CONSOLE_TOOLCHAIN}/${QX_CONSOLE_TRIPLE})
  endif()
  set(QX_CONSOLE_SYSROOT ${qx_sysroot} CACHE PATH "sysroot of the console's toolchain" FORCE)
endif()
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES QX_CONSOLE_TOOLCHAIN QX_CONSOLE_TRIPLE QX_CONSOLE_SYSROOT)

include(${CMAKE_CURRENT_LIST_DIR}/arm-sysroot.cmake)
qx_arm_sysroot(${QX_CONSOLE_SYSROOT} usr/lib/pkgconfig usr/lib/${QX_CONSOLE_TRIPLE}/pkgconfig
               usr/local/lib/pkgconfig lib/pkgconfig usr/share/pkgconfig)
# Floating point in software, whatever the toolchain's default; static linking
# takes the libraries' own dependencies too.
string(APPEND CMAKE_C_FLAGS_INIT " -mfloat-abi=soft")
string(APPEND CMAKE_CXX_FLAGS_INIT " -mfloat-abi=soft")
set(PKG_CONFIG_ARGN --static)
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

set(QX_PLATFORM handheld CACHE STRING "host, handheld or desktop")
