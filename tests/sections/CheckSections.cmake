# Extracts .lmcon and .algo_sig from ELF and checks them byte for byte:
#   .lmcon    the loader's configuration table, rebuilt here from the table
#   .algo_sig 1,052 bytes: title, "OS=", "Compiler=", "Builddate=" and last
#             "Signature=" with 44 upper-case hex digits, then zero bytes
# Arguments: ELF, OBJCOPY, NM, EXPECT_SELF (ON: word 0x14 holds the section's
# address), WORK_DIR.
foreach(arg ELF OBJCOPY NM WORK_DIR)
  if(NOT DEFINED ${arg})
    message(FATAL_ERROR "CheckSections.cmake: ${arg} not given")
  endif()
endforeach()
file(MAKE_DIRECTORY ${WORK_DIR})
set(failures 0)

macro(fail text)
  message(SEND_ERROR "${text}")
  math(EXPR failures "${failures} + 1")
endmacro()

function(extract section out_hex)
  set(bin ${WORK_DIR}/${section}.bin)
  file(REMOVE ${bin})
  execute_process(COMMAND ${OBJCOPY} -O binary --only-section=.${section} ${ELF} ${bin}
                  RESULT_VARIABLE rc ERROR_VARIABLE err)
  if(NOT rc EQUAL 0 OR NOT EXISTS ${bin})
    message(FATAL_ERROR "objcopy could not extract .${section}: ${err}")
  endif()
  file(READ ${bin} hex HEX)
  set(${out_hex} ${hex} PARENT_SCOPE)
endfunction()

function(be32 value out)
  math(EXPR v "${value}" OUTPUT_FORMAT HEXADECIMAL)
  string(SUBSTRING ${v} 2 -1 digits)
  string(LENGTH "${digits}" n)
  while(n LESS 8)
    string(PREPEND digits "0")
    math(EXPR n "${n} + 1")
  endwhile()
  string(TOLOWER ${digits} digits)
  set(${out} ${digits} PARENT_SCOPE)
endfunction()

function(zeros count out)
  string(REPEAT "00" ${count} z)
  set(${out} "${z}" PARENT_SCOPE)
endfunction()

# Text of `hex` (bytes) as a string; only printable bytes and line feeds.
function(hex_to_text hex out)
  string(LENGTH "${hex}" n)
  set(text "")
  set(i 0)
  while(i LESS n)
    string(SUBSTRING "${hex}" ${i} 2 byte)
    math(EXPR code "0x${byte}")
    if(code EQUAL 10)
      string(APPEND text "\n")
    elseif(code GREATER_EQUAL 32 AND code LESS 127)
      string(ASCII ${code} ch)
      string(APPEND text "${ch}")
    else()
      string(APPEND text "<${byte}>")
    endif()
    math(EXPR i "${i} + 2")
  endwhile()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# ---- .lmcon ---------------------------------------------------------------
set(config_text
"OSE_LM_IDENTITY=5804129R
OSE_LM_STACK_SIZES=64,128,256,512,0x400,0x800,0x1000,0x2000
OSE_LM_SIGNAL_SIZES=8,16,32,64,128,0x100,0x400,0x1000
OSE_LM_POOL_SIZE=0x8000
OSE_LM_SUPERVISOR_MODE=YES
OSE_LM_MAIN_NAME=5804129R
OSE_LM_MAIN_STACK_SIZE=0x1000
OSE_LM_MAIN_PRIORITY=20
")
string(LENGTH "${config_text}" config_length)
if(NOT config_length EQUAL 270)
  fail("the expected configuration text is ${config_length} bytes, the table says 270")
endif()

set(self_word 0)
if(EXPECT_SELF)
  execute_process(COMMAND ${NM} ${ELF} OUTPUT_VARIABLE symbols RESULT_VARIABLE rc)
  string(REGEX MATCH "([0-9a-fA-F]+) [a-zA-Z] lm_configuration\n" found "${symbols}")
  if(NOT found)
    message(FATAL_ERROR "lm_configuration not in the symbol table")
  endif()
  set(self_word "0x${CMAKE_MATCH_1}")
endif()

be32(0x2BAD4ADA magic)
be32(0x1000 area)
be32(270 length)
be32(${self_word} self)
string(HEX "OSE load module" name)
zeros(17 name_pad)     # 32-byte name field, 15 characters used
string(HEX "${config_text}" text)
zeros(3826 text_pad)   # 0x1000-byte text area, 270 bytes used
zeros(4 reserved_word)
zeros(12 reserved_12)
set(expected "${magic}${area}${length}${reserved_word}${reserved_word}${self}${reserved_12}${name}${name_pad}${text}${text_pad}")

extract(lmcon lmcon)
string(LENGTH "${lmcon}" lmcon_digits)
math(EXPR lmcon_bytes "${lmcon_digits} / 2")
if(NOT lmcon_bytes EQUAL 4164)
  fail(".lmcon is ${lmcon_bytes} bytes, not 4164")
elseif(NOT lmcon STREQUAL expected)
  foreach(at RANGE 0 4163)
    math(EXPR digit "${at} * 2")
    string(SUBSTRING "${lmcon}" ${digit} 2 got)
    string(SUBSTRING "${expected}" ${digit} 2 want)
    if(NOT got STREQUAL want)
      math(EXPR offset "${at}" OUTPUT_FORMAT HEXADECIMAL)
      fail(".lmcon differs first at offset ${offset}: 0x${got}, expected 0x${want}")
      break()
    endif()
  endforeach()
endif()

# ---- .algo_sig ------------------------------------------------------------
extract(algo_sig sig)
string(LENGTH "${sig}" sig_digits)
math(EXPR sig_bytes "${sig_digits} / 2")
if(NOT sig_bytes EQUAL 1052)
  fail(".algo_sig is ${sig_bytes} bytes, not 1052")
else()
  string(HEX "Tarnwell Corporation Algorithm" title)
  zeros(10 title_pad)
  string(SUBSTRING "${sig}" 0 80 got_title)
  if(NOT got_title STREQUAL "${title}${title_pad}")
    fail(".algo_sig title field is ${got_title}")
  endif()

  # The text runs from byte 40 to the first zero byte; zeros to the end.
  string(SUBSTRING "${sig}" 80 -1 body)
  string(LENGTH "${body}" body_digits)
  set(end ${body_digits})
  set(i 0)
  while(i LESS body_digits)
    string(SUBSTRING "${body}" ${i} 2 byte)
    if(byte STREQUAL "00")
      set(end ${i})
      break()
    endif()
    math(EXPR i "${i} + 2")
  endwhile()
  string(SUBSTRING "${body}" 0 ${end} text_hex)
  string(SUBSTRING "${body}" ${end} -1 tail)
  string(REGEX MATCH "^(00)*$" all_zero "${tail}")
  if(NOT all_zero AND NOT tail STREQUAL "")
    fail(".algo_sig has bytes after the zero that ends its text")
  endif()

  hex_to_text("${text_hex}" sig_text)
  set(month "(January|February|March|April|May|June|July|August|September|October|November|December)")
  set(date_re "Builddate=${month} ([1-9]|[12][0-9]|3[01]) [0-9][0-9][0-9][0-9] ([01][0-9]|2[0-3]):[0-5][0-9]:[0-5][0-9]")
  set(sig_re "^OS=OSE 4\\.3\\.1\n(.*\n)?Compiler=[^\n]+\n(.*\n)?${date_re}\n(.*\n)?Signature=[0-9A-F]+$")
  if(NOT sig_text MATCHES "${sig_re}")
    fail(".algo_sig text does not have its lines in order:\n${sig_text}")
  endif()
  string(REGEX MATCH "Signature=([0-9A-F]*)$" found "${sig_text}")
  string(LENGTH "${CMAKE_MATCH_1}" digits)
  if(NOT digits EQUAL 44)
    fail(".algo_sig signature has ${digits} digits, not 44")
  endif()
endif()

if(failures GREATER 0)
  message(FATAL_ERROR "${failures} section check(s) failed")
endif()
message(STATUS ".lmcon and .algo_sig match the loader's table")
