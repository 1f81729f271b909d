# The program's built-in public key comes from a key text named at configure
# time. The key reader itself judges it: its sources, with a check around
# them, make a host program (crypto/keycheck/) that configuring builds and
# runs. Only a text of public fields that reads as a usable key, and as the
# key its lines state, is taken; the program embeds the modulus and the public
# exponent as the reader read them, never the text itself, so no comment (nor
# a private key put in one) goes into the program.
#
# Also a script: cmake -DZR_KEY_TEXT=<file> -DZR_KEY_CHECK_TOOL=<program>
# [-DZR_KEY_OUT=<file>] -P cmake/BuiltinKey.cmake checks one file and fails
# the same way configuring would; the text to embed goes to ZR_KEY_OUT.

# The reader and what it stands on, and the check around them.
set(ZR_KEY_CHECK_SOURCES
    crypto/keycheck/keycheck.cpp crypto/ZR_RsaKeyParseText.cpp runtime/ZR_ParseBigNumber.cpp
    runtime/ZR_HexDecode.cpp runtime/ZR_Base64Decode.cpp runtime/ZR_NameTableFind.cpp
    runtime/ZR_StrCmp.cpp runtime/ZR_StrCopyN.cpp platform/text.cpp platform/lasterror.cpp)
get_filename_component(ZR_KEY_CHECK_ROOT "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)

# Builds the check with the host's compiler (the target's in a native build)
# and sets out to its path. Configuring runs again when a source changes.
function(zr_key_check_tool out)
  if(CMAKE_CROSSCOMPILING)
    find_program(ZR_HOST_CXX NAMES c++ g++ clang++ REQUIRED
                 DOC "The host's C++ compiler, for the check of the built-in key's text")
    set(cxx "${ZR_HOST_CXX}")
  else()
    set(cxx "${CMAKE_CXX_COMPILER}")
  endif()
  set(sources)
  foreach(source IN LISTS ZR_KEY_CHECK_SOURCES)
    list(APPEND sources "${ZR_KEY_CHECK_ROOT}/${source}")
  endforeach()
  set(tool "${CMAKE_BINARY_DIR}/keycheck/zrkeycheck")
  file(MAKE_DIRECTORY "${CMAKE_BINARY_DIR}/keycheck")
  execute_process(COMMAND "${cxx}" -std=c++17 -O1 "-I${ZR_KEY_CHECK_ROOT}" ${sources} -o "${tool}"
                  RESULT_VARIABLE failed OUTPUT_VARIABLE log ERROR_VARIABLE log)
  if(failed)
    message(FATAL_ERROR "Built-in public key: the check of key texts could not be built with "
                        "'${cxx}':\n${log}")
  endif()
  set_property(DIRECTORY "${CMAKE_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${sources})
  set(${out} "${tool}" PARENT_SCOPE)
endfunction()

# Stops with an error, saying what is wrong, unless path is a key text the
# check takes; otherwise sets out to the text the program embeds.
function(zr_check_public_key_text out path tool)
  if(NOT EXISTS "${path}" OR IS_DIRECTORY "${path}")
    message(FATAL_ERROR "Built-in public key: no key text at '${path}'")
  endif()
  execute_process(COMMAND "${tool}" "${path}" RESULT_VARIABLE failed OUTPUT_VARIABLE normal
                  ERROR_VARIABLE reason)
  if(failed)
    string(STRIP "${reason}" reason)
    message(FATAL_ERROR "Built-in public key: '${path}' ${reason}")
  endif()
  set(${out} "${normal}" PARENT_SCOPE)
endfunction()

# Writes the key text's bytes into a source of the build tree and sets out to
# its path. Configuring runs again when the key text changes.
# Sets ZR_KEY_CHECK_TOOL for the tests.
function(zr_builtin_key_source out path)
  zr_key_check_tool(tool)
  zr_check_public_key_text(normal "${path}" "${tool}")
  string(HEX "${normal}" hex)
  string(LENGTH "${hex}" digits)
  math(EXPR size "${digits} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(REPEAT "0x..," 16 row)
  string(REGEX REPLACE "(${row})" "\\1\n    " bytes "${bytes}")
  set(file "${CMAKE_BINARY_DIR}/builtin_public_key.cpp")
  file(CONFIGURE OUTPUT "${file}" CONTENT
       "// Made at configure time: the modulus and public exponent read from the key text of\n// ZR_BUILTIN_PUBLIC_KEY.\n#include \"crypto/builtinkey.h\"\n\nconst unsigned char ZR_BuiltinKeyText[] = {\n    ${bytes}0};\nconst int64_t ZR_BuiltinKeyTextLength = ${size};\n")
  set_property(DIRECTORY "${CMAKE_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${path}")
  set(${out} "${file}" PARENT_SCOPE)
  set(ZR_KEY_CHECK_TOOL "${tool}" PARENT_SCOPE)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  if(NOT DEFINED ZR_KEY_TEXT OR NOT DEFINED ZR_KEY_CHECK_TOOL)
    message(FATAL_ERROR "usage: cmake -DZR_KEY_TEXT=<key text> -DZR_KEY_CHECK_TOOL=<program> "
                        "[-DZR_KEY_OUT=<file>] -P ${CMAKE_CURRENT_LIST_FILE}")
  endif()
  zr_check_public_key_text(normal "${ZR_KEY_TEXT}" "${ZR_KEY_CHECK_TOOL}")
  if(DEFINED ZR_KEY_OUT)
    file(WRITE "${ZR_KEY_OUT}" "${normal}")
  endif()
  message(STATUS "Public key text accepted: ${ZR_KEY_TEXT}")
endif()
