# Cross-compiling the handheld programs for ARM Linux (EABI, soft-float) with
# Debian's cross compiler (g++-arm-linux-gnueabi) against a sysroot of Debian's
# armel packages, made by drv/handheld/make-sysroot.sh and given as
# -DQX_ARM_SYSROOT=<dir>. Libraries, headers and pkg-config files come from the
# sysroot only; programs (tools run at build time) from this machine.
#
# Our own code is compiled for the console's processor, the ARM920T (ARMv4T,
# no floating-point unit). Debian's armel libraries (glibc, libstdc++, SDL)
# are built for ARMv5TE, so the linked program needs an ARMv5TE core: qemu-arm
# runs it as an ARM926 (-cpu arm926). For the console itself use
# cmake/arm-console.cmake with the console's own toolchain.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)
set(QX_ARM_TRIPLE arm-linux-gnueabi)

set(QX_ARM_SYSROOT "${QX_ARM_SYSROOT}" CACHE PATH "sysroot of Debian's armel packages (drv/handheld/make-sysroot.sh)")
if(NOT QX_ARM_SYSROOT OR NOT EXISTS "${QX_ARM_SYSROOT}/usr/lib/${QX_ARM_TRIPLE}")
  message(FATAL_ERROR "QX_ARM_SYSROOT (${QX_ARM_SYSROOT}) is no armel sysroot: make it with drv/handheld/make-sysroot.sh")
endif()
# The check builds of the compilers are separate projects: hand the setting on.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES QX_ARM_SYSROOT)

find_program(CMAKE_C_COMPILER NAMES ${QX_ARM_TRIPLE}-gcc ${QX_ARM_TRIPLE}-gcc-12 REQUIRED)
find_program(CMAKE_CXX_COMPILER NAMES ${QX_ARM_TRIPLE}-g++ ${QX_ARM_TRIPLE}-g++-12 REQUIRED)

include(${CMAKE_CURRENT_LIST_DIR}/arm-sysroot.cmake)
qx_arm_sysroot(${QX_ARM_SYSROOT} usr/lib/${QX_ARM_TRIPLE}/pkgconfig usr/share/pkgconfig)

# Test programs and test discovery run under user-mode emulation.
find_program(QX_QEMU_ARM qemu-arm)
if(QX_QEMU_ARM)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${QX_QEMU_ARM} -cpu arm926 -L ${QX_ARM_SYSROOT})
endif()
