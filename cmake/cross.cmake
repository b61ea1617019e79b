# SPDX-License-Identifier: MIT
# Cross builds of the core for another processor, run under qemu-user:
# Debian's cross compiler for MIRVANE_CROSS_TRIPLET, its own C library, and
# the other libraries unpacked from Debian's packages for that processor
# into MIRVANE_CROSS_DEPS (scripts/test-cross makes both).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR ${MIRVANE_CROSS_PROCESSOR})
set(CMAKE_C_COMPILER ${MIRVANE_CROSS_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${MIRVANE_CROSS_TRIPLET}-g++)

set(deps ${MIRVANE_CROSS_DEPS})
set(CMAKE_FIND_ROOT_PATH /usr/${MIRVANE_CROSS_TRIPLET} ${deps})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config answers for the unpacked libraries alone.
set(ENV{PKG_CONFIG_LIBDIR} "${deps}/usr/lib/${MIRVANE_CROSS_TRIPLET}/pkgconfig:${deps}/usr/share/pkgconfig")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "${deps}")
set(ENV{PKG_CONFIG_PATH} "")

# Libraries the unpacked ones need in turn are found at link time there.
# Some packages put their libraries in /lib, others in /usr/lib.
set(libdirs ${deps}/usr/lib/${MIRVANE_CROSS_TRIPLET} ${deps}/lib/${MIRVANE_CROSS_TRIPLET})
foreach(dir IN LISTS libdirs)
  foreach(kind EXE SHARED MODULE)
    string(APPEND CMAKE_${kind}_LINKER_FLAGS_INIT " -Wl,-rpath-link,${dir}")
  endforeach()
endforeach()
list(JOIN libdirs ":" libdir)

# Tests run under the emulator, with the C library of the cross compiler
# and the unpacked libraries.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-${MIRVANE_CROSS_QEMU} -L /usr/${MIRVANE_CROSS_TRIPLET}
    -E LD_LIBRARY_PATH=${libdir})
