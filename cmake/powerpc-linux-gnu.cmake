# Cross build for the controller board's processor: 32-bit big-endian PowerPC
# (MPC8xx core), run on the PC under qemu-ppc.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR powerpc)
set(CMAKE_C_COMPILER powerpc-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER powerpc-linux-gnu-g++)
# The MPC8xx core has no floating-point unit, but Debian's PowerPC C library
# uses the hard-float calling convention, so test programs are built with it
# (qemu emulates the instructions). The module itself uses no floating point;
# the board configuration builds it soft-float (see CMakeLists.txt).
set(CMAKE_C_FLAGS_INIT "-mcpu=860 -mhard-float")
set(CMAKE_CXX_FLAGS_INIT "-mcpu=860 -mhard-float")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_FIND_ROOT_PATH /usr/powerpc-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-ppc)
