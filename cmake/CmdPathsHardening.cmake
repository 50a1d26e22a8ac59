# SPDX-License-Identifier: Apache-2.0
# Hardening of every build of the project, the distribution's or not: the
# stack protector, _FORTIFY_SOURCE in optimised builds, stack clash
# protection and -fcf-protection where the target has them, and full RELRO (-z relro -z now) for the library
# and the tools. CMDPATHS_HARDENING=OFF leaves the compiler's defaults; a
# flag given in CFLAGS/CXXFLAGS (as dpkg-buildflags gives them) is not
# given twice. The sanitizer flavours build without _FORTIFY_SOURCE, whose
# checked functions would hide accesses from the sanitizers.
include(CheckCXXCompilerFlag)

if(NOT CMDPATHS_HARDENING)
  return()
endif()

set(_cmdpaths_given_flags "${CMAKE_C_FLAGS} ${CMAKE_CXX_FLAGS}")
# A flag that clang takes but ignores for the target (stack clash protection
# on 64-bit ARM) only warns: the checks count that as missing.
set(_cmdpaths_required_flags "${CMAKE_REQUIRED_FLAGS}")
string(APPEND CMAKE_REQUIRED_FLAGS " -Werror")
if(NOT _cmdpaths_given_flags MATCHES "-fstack-protector")
  add_compile_options(-fstack-protector-strong)
endif()
if(NOT _cmdpaths_given_flags MATCHES "_FORTIFY_SOURCE" AND NOT CMDPATHS_SANITIZE AND NOT CMDPATHS_TSAN
   AND NOT CMDPATHS_FUZZ)
  # glibc's checks need optimisation: none in an unoptimised Debug build.
  add_compile_definitions($<$<NOT:$<CONFIG:Debug>>:_FORTIFY_SOURCE=2>)
endif()
if(NOT _cmdpaths_given_flags MATCHES "-fstack-clash-protection")
  check_cxx_compiler_flag(-fstack-clash-protection CMDPATHS_HAVE_STACK_CLASH_PROTECTION)
  if(CMDPATHS_HAVE_STACK_CLASH_PROTECTION)
    add_compile_options(-fstack-clash-protection)
  endif()
endif()
if(NOT _cmdpaths_given_flags MATCHES "-fcf-protection")
  check_cxx_compiler_flag(-fcf-protection CMDPATHS_HAVE_CF_PROTECTION)
  if(CMDPATHS_HAVE_CF_PROTECTION)
    add_compile_options(-fcf-protection)
  endif()
endif()
set(CMAKE_REQUIRED_FLAGS "${_cmdpaths_required_flags}")
add_link_options(LINKER:-z,relro LINKER:-z,now)
