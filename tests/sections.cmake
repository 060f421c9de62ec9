# The module's .lmcon and .algo_sig sections, read back from a linked
# executable with the toolchain's objcopy and checked against the loader's
# table (tests/sections/CheckSections.cmake). The word at 0x14 must be the
# section's own address where the module is built for the 32-bit big-endian
# board processor; elsewhere it is 0.
if(TARGET tests_startup)
  if(NOT CMAKE_OBJCOPY OR NOT CMAKE_NM)
    message(FATAL_ERROR "the section check needs the toolchain's objcopy and nm")
  endif()
  if(CMAKE_SIZEOF_VOID_P EQUAL 4 AND CMAKE_CXX_BYTE_ORDER STREQUAL "BIG_ENDIAN")
    set(sections_expect_self ON)
  else()
    set(sections_expect_self OFF)
  endif()
  add_test(NAME sections
    COMMAND ${CMAKE_COMMAND}
      -DELF=$<TARGET_FILE:tests_startup>
      -DOBJCOPY=${CMAKE_OBJCOPY}
      -DNM=${CMAKE_NM}
      -DEXPECT_SELF=${sections_expect_self}
      -DWORK_DIR=${CMAKE_BINARY_DIR}/sections
      -P ${CMAKE_CURRENT_LIST_DIR}/sections/CheckSections.cmake)
  set_test_memory(sections ${memory_default})
endif()
