# Shared by the ARM toolchain files (arm-linux-gnueabi.cmake, arm-console.cmake):
# libraries, headers, packages and pkg-config files come from the target's
# sysroot only, programs (the build's tools) from this machine; our code is
# compiled for the console's processor, the ARM920T (ARMv4T, no floating-point
# unit).
#   qx_arm_sysroot(<sysroot> <pkg-config folder below the sysroot>...)
macro(qx_arm_sysroot sysroot)
  set(CMAKE_SYSROOT ${sysroot})
  set(CMAKE_FIND_ROOT_PATH ${sysroot})
  set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
  set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
  set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
  set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
  set(qx_pkgconfig_dirs)
  foreach(qx_dir ${ARGN})
    list(APPEND qx_pkgconfig_dirs ${sysroot}/${qx_dir})
  endforeach()
  list(JOIN qx_pkgconfig_dirs ":" qx_pkgconfig_dirs)
  set(ENV{PKG_CONFIG_SYSROOT_DIR} ${sysroot})
  set(ENV{PKG_CONFIG_LIBDIR} "${qx_pkgconfig_dirs}")
  unset(ENV{PKG_CONFIG_PATH})
  set(CMAKE_C_FLAGS_INIT "-mcpu=arm920t")
  set(CMAKE_CXX_FLAGS_INIT "-mcpu=arm920t")
endmacro()
