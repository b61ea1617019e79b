# SPDX-License-Identifier: MIT
# arm64 (aarch64): 64-bit and little-endian, as on a Raspberry Pi.
set(MIRVANE_CROSS_TRIPLET aarch64-linux-gnu)
set(MIRVANE_CROSS_PROCESSOR aarch64)
set(MIRVANE_CROSS_QEMU aarch64)
set(MIRVANE_CROSS_DEPS ${CMAKE_CURRENT_LIST_DIR}/../build/cross-deps/arm64)
include(${CMAKE_CURRENT_LIST_DIR}/cross.cmake)
