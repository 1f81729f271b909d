# The program's built-in public key comes from a key text named at configure
# time. Only public fields may go in: a text naming any private field is
# refused, so no private key can end up inside the program.
#
# Also a script: cmake -DZR_KEY_TEXT=<file> -P cmake/BuiltinKey.cmake
# checks one file and fails the same way configuring would.

set(ZR_PRIVATE_KEY_FIELDS privateexponent prime1 prime2 exponent1 exponent2 coefficient)

# Hex of the text with every pair behind a ':' and capitals folded, so names
# are found in any letter case, on byte boundaries, past NUL bytes.
function(zr_key_text_folded_hex out hex)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" ":\\1" hex "${hex}")
  string(REGEX REPLACE ":4([1-9a-f])" ":6\\1" hex "${hex}")
  string(REGEX REPLACE ":5([0-9a])" ":7\\1" hex "${hex}")
  set(${out} "${hex}" PARENT_SCOPE)
endfunction()

# Stops with an error unless path is a readable key text of public fields
# that makes a usable key; otherwise sets out to the file's bytes in hex.
# Usable: one "modulus: 0x..." of at least 2,048 bits and one
# "publicexponent: 0x..." of at least 65,537, besides '#' comments and blank
# lines, and nothing else (a PEM or DER key, or any other field, is refused).
function(zr_check_public_key_text out path)
  if(NOT EXISTS "${path}" OR IS_DIRECTORY "${path}")
    message(FATAL_ERROR "Built-in public key: no key text at '${path}'")
  endif()
  file(READ "${path}" hex HEX)
  zr_key_text_folded_hex(folded "${hex}")
  foreach(name IN LISTS ZR_PRIVATE_KEY_FIELDS)
    string(HEX "${name}" name_hex)
    zr_key_text_folded_hex(needle "${name_hex}")
    string(FIND "${folded}" "${needle}" at)
    if(NOT at EQUAL -1)
      message(FATAL_ERROR "Built-in public key: '${path}' holds the private field '${name}'; "
                          "give a text with the modulus and public exponent only")
    endif()
  endforeach()
  # Text bytes only: TAB, LF, CR and printable ASCII.
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" ":\\1" pairs "${hex}")
  string(REGEX REPLACE ":(09|0a|0d|[2-6][0-9a-f]|7[0-9a-e])" "" others "${pairs}")
  if(NOT others STREQUAL "")
    message(FATAL_ERROR "Built-in public key: '${path}' is no key text (it holds bytes that are "
                        "not text); give the modulus and public exponent as key text")
  endif()
  file(STRINGS "${path}" lines)
  set(modulus "")
  set(exponent "")
  foreach(line IN LISTS lines)
    string(STRIP "${line}" line)
    string(TOLOWER "${line}" line)
    if(line STREQUAL "" OR line MATCHES "^#")
      continue()
    endif()
    if(line MATCHES "^modulus[ \t]*:[ \t]*0x([0-9a-f]+)$" AND modulus STREQUAL "")
      set(modulus "${CMAKE_MATCH_1}")
    elseif(line MATCHES "^publicexponent[ \t]*:[ \t]*0x([0-9a-f]+)$" AND exponent STREQUAL "")
      set(exponent "${CMAKE_MATCH_1}")
    else()
      message(FATAL_ERROR "Built-in public key: '${path}' is no key text of public fields only "
                          "(at '${line}'); give one 'modulus: 0x...' and one "
                          "'publicexponent: 0x...' line")
    endif()
  endforeach()
  if(modulus STREQUAL "" OR exponent STREQUAL "")
    message(FATAL_ERROR "Built-in public key: '${path}' lacks the modulus or the public exponent")
  endif()
  # Bits of the modulus: its hex digits past leading zeros, the first one's
  # own bits counted exactly.
  string(REGEX REPLACE "^0+" "" modulus "${modulus}")
  string(LENGTH "${modulus}" digits)
  set(bits 0)
  if(digits GREATER 0)
    string(SUBSTRING "${modulus}" 0 1 first)
    if(first MATCHES "[89a-f]")
      set(top 4)
    elseif(first MATCHES "[4-7]")
      set(top 3)
    elseif(first MATCHES "[23]")
      set(top 2)
    else()
      set(top 1)
    endif()
    math(EXPR bits "(${digits} - 1) * 4 + ${top}")
  endif()
  if(bits LESS 2048)
    message(FATAL_ERROR "Built-in public key: '${path}' has a modulus of ${bits} bits; "
                        "a key of at least 2048 bits is needed")
  endif()
  string(REGEX REPLACE "^0+" "" exponent "${exponent}")
  string(LENGTH "${exponent}" digits)
  if(digits LESS 5 OR (digits EQUAL 5 AND exponent STRLESS "10001"))
    message(FATAL_ERROR "Built-in public key: '${path}' has a public exponent below 65537")
  endif()
  set(${out} "${hex}" PARENT_SCOPE)
endfunction()

# Writes the key text's bytes into a source of the build tree and sets out to
# its path. Configuring runs again when the key text changes.
function(zr_builtin_key_source out path)
  zr_check_public_key_text(hex "${path}")
  string(LENGTH "${hex}" digits)
  math(EXPR size "${digits} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(REPEAT "0x..," 16 row)
  string(REGEX REPLACE "(${row})" "\\1\n    " bytes "${bytes}")
  set(file "${CMAKE_BINARY_DIR}/builtin_public_key.cpp")
  file(CONFIGURE OUTPUT "${file}" CONTENT
       "// Made at configure time from the key text of ZR_BUILTIN_PUBLIC_KEY.\n#include \"crypto/builtinkey.h\"\n\nconst unsigned char ZR_BuiltinKeyText[] = {\n    ${bytes}0};\nconst int64_t ZR_BuiltinKeyTextLength = ${size};\n")
  set_property(DIRECTORY "${CMAKE_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${path}")
  set(${out} "${file}" PARENT_SCOPE)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  if(NOT DEFINED ZR_KEY_TEXT)
    message(FATAL_ERROR "usage: cmake -DZR_KEY_TEXT=<key text> -P ${CMAKE_CURRENT_LIST_FILE}")
  endif()
  zr_check_public_key_text(hex "${ZR_KEY_TEXT}")
  message(STATUS "Public key text accepted: ${ZR_KEY_TEXT}")
endif()
