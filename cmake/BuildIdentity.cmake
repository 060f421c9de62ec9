# Writes the build identity that the algorithm signature carries:
#   ALGO_BUILD_DATE  "December 31 2026 09:15:02" (UTC; SOURCE_DATE_EPOCH, when
#                    set, fixes it for a reproducible build)
#   ALGO_SIGNATURE   44 upper-case hex digits of a SHA-256 over the module's
#                    sources (path and content of each, in sorted order)
# Run as: cmake -DSOURCE_DIR=<tree> -DOUTPUT=<header> -P BuildIdentity.cmake
if(NOT SOURCE_DIR OR NOT OUTPUT)
  message(FATAL_ERROR "BuildIdentity.cmake needs SOURCE_DIR and OUTPUT")
endif()

file(GLOB_RECURSE sources RELATIVE ${SOURCE_DIR}
  ${SOURCE_DIR}/include/*.h ${SOURCE_DIR}/include/*.cpp
  ${SOURCE_DIR}/platform/*.h ${SOURCE_DIR}/platform/*.cpp
  ${SOURCE_DIR}/bbm/*.h ${SOURCE_DIR}/bbm/*.cpp
  ${SOURCE_DIR}/engine/*.h ${SOURCE_DIR}/engine/*.cpp)
list(SORT sources)
set(digest_input "")
foreach(source ${sources})
  file(SHA256 ${SOURCE_DIR}/${source} content_hash)
  string(APPEND digest_input "${source} ${content_hash}\n")
endforeach()
string(SHA256 digest "${digest_input}")
string(SUBSTRING ${digest} 0 44 signature)
string(TOUPPER ${signature} signature)

string(TIMESTAMP month "%B" UTC)
string(TIMESTAMP day "%d" UTC)
string(TIMESTAMP rest "%Y %H:%M:%S" UTC)
string(REGEX REPLACE "^0" "" day ${day})

set(text "// Written by the build (cmake/BuildIdentity.cmake); do not edit.
#define ALGO_BUILD_DATE \"${month} ${day} ${rest}\"
#define ALGO_SIGNATURE \"${signature}\"
")
file(WRITE ${OUTPUT} "${text}")
