# SPDX-License-Identifier: MIT
# s390x: 64-bit and big-endian.
set(MIRVANE_CROSS_TRIPLET s390x-linux-gnu)
set(MIRVANE_CROSS_PROCESSOR s390x)
set(MIRVANE_CROSS_QEMU s390x)
set(MIRVANE_CROSS_DEPS ${CMAKE_CURRENT_LIST_DIR}/../build/cross-deps/s390x)
include(${CMAKE_CURRENT_LIST_DIR}/cross.cmake)
