# cmdpaths_catalogue(TARGET DEFINITIONS dir OUTPUT dir [FATAL_WARNINGS])
# An OBJECT library of the catalogue that cmdpaths-gen generates from the
# definitions in DEFINITIONS (registry.yaml and <unit>.yaml) into OUTPUT.
#
# The generator runs at build time whenever a definitions file or the
# generator changes; it rewrites only the sources whose content changed, so
# only changed units recompile. The list of sources comes from
# `cmdpaths-gen --list-outputs` at configure time, and a change of
# registry.yaml configures again.

# A cmdpaths-gen that runs now, at configure time: the prebuilt one, or else
# a plain build of compiler/ made once per configure in the build tree
# (incremental after the first). The build itself uses the target
# cmdpaths-gen.
function(_cmdpaths_configure_time_gen out)
  if(CMDPATHS_GEN)
    if(NOT EXISTS "${CMDPATHS_GEN}")
      message(FATAL_ERROR "CMDPATHS_GEN names ${CMDPATHS_GEN}, which does not exist; build the native flavour first")
    endif()
    set(${out} "${CMDPATHS_GEN}" PARENT_SCOPE)
    return()
  endif()
  set(dir ${CMAKE_BINARY_DIR}/compiler-configure)
  get_property(done GLOBAL PROPERTY _cmdpaths_configure_time_gen_built)
  if(NOT done)
    message(STATUS "Building cmdpaths-gen for configure time")
    execute_process(COMMAND ${CMAKE_COMMAND} -S ${PROJECT_SOURCE_DIR}/compiler -B ${dir}
                            -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER=${CMAKE_CXX_COMPILER}
                    RESULT_VARIABLE rc OUTPUT_VARIABLE log ERROR_VARIABLE log)
    if(rc EQUAL 0)
      execute_process(COMMAND ${CMAKE_COMMAND} --build ${dir} --target cmdpaths-gen --parallel 8
                      RESULT_VARIABLE rc OUTPUT_VARIABLE log ERROR_VARIABLE log)
    endif()
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR "cannot build cmdpaths-gen for configure time:\n${log}")
    endif()
    set_property(GLOBAL PROPERTY _cmdpaths_configure_time_gen_built TRUE)
  endif()
  set(${out} ${dir}/cmdpaths-gen PARENT_SCOPE)
endfunction()

function(cmdpaths_catalogue target)
  cmake_parse_arguments(ARG "FATAL_WARNINGS" "DEFINITIONS;OUTPUT" "" ${ARGN})
  _cmdpaths_configure_time_gen(gen)
  execute_process(COMMAND ${gen} --list-outputs ${ARG_DEFINITIONS}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE names ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "cmdpaths-gen cannot list the catalogue of ${ARG_DEFINITIONS}:\n${err}")
  endif()
  string(STRIP "${names}" names)
  string(REPLACE "\n" ";" names "${names}")
  list(TRANSFORM names PREPEND ${ARG_OUTPUT}/ OUTPUT_VARIABLE sources)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${ARG_DEFINITIONS}/registry.yaml)
  file(GLOB definitions CONFIGURE_DEPENDS ${ARG_DEFINITIONS}/*.yaml)
  set(fatal)
  if(ARG_FATAL_WARNINGS)
    set(fatal --fatal-warnings)
  endif()
  # The stamp marks a successful run; the sources are its by-products, left
  # untouched when their content stays the same.
  set(stamp ${ARG_OUTPUT}/catalogue.stamp)
  add_custom_command(
    OUTPUT ${stamp}
    BYPRODUCTS ${sources}
    COMMAND cmdpaths-gen ${fatal} ${ARG_DEFINITIONS} ${ARG_OUTPUT}
    COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
    DEPENDS ${definitions} $<TARGET_FILE:cmdpaths-gen>
    COMMENT "Generating the catalogue of ${ARG_DEFINITIONS}"
    VERBATIM)
  add_library(${target} OBJECT ${stamp} ${sources})
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/utils/cmd/paths)
  # The tables are the library's exported data: protected inside it.
  target_compile_definitions(${target} PRIVATE CMD_PATHS_BUILDING_LIBRARY)
endfunction()

# cmdpaths_catalogue_library(TARGET DEFINITIONS dir OUTPUT dir [FATAL_WARNINGS])
# OUTPUT/libcmdpaths.so with the catalogue of DEFINITIONS (generated into
# OUTPUT/generated), linked as the shipped library is: the lookups, the
# tables and the link options of the target cmdpaths. For tests and
# benchmarks that need whole libraries of catalogues of their own.
function(cmdpaths_catalogue_library target)
  cmake_parse_arguments(ARG "FATAL_WARNINGS" "DEFINITIONS;OUTPUT" "" ${ARGN})
  set(fatal)
  if(ARG_FATAL_WARNINGS)
    set(fatal FATAL_WARNINGS)
  endif()
  cmdpaths_catalogue(${target}_catalogue ${fatal}
    DEFINITIONS ${ARG_DEFINITIONS} OUTPUT ${ARG_OUTPUT}/generated)
  add_library(${target} SHARED $<TARGET_OBJECTS:cmdpaths_lookups>)
  target_link_libraries(${target} PRIVATE ${target}_catalogue)
  set_target_properties(${target} PROPERTIES OUTPUT_NAME cmdpaths
                        LIBRARY_OUTPUT_DIRECTORY ${ARG_OUTPUT})
  get_target_property(options cmdpaths LINK_OPTIONS)
  target_link_options(${target} PRIVATE ${options})
endfunction()
