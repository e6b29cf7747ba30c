# Makes SDL2_mixer load FluidSynth and mpg123 by their sonames. It guesses
# the name from the library's files otherwise, and here guesses the full
# file name (libfluidsynth.so.3.1.4), which only a system with that very
# version has and the runtime does not carry.
# Usage: cmake -DFILE=<SDL2_mixer's CMakeLists.txt> -DFLUIDSYNTH=<soname>
#              -DMPG123=<soname> -P dynamic_names.cmake
file(READ "${FILE}" text)
if(NOT text MATCHES "named by soname")
  foreach(lib fluidsynth mpg123)
    string(TOUPPER ${lib} var)
    set(before "${text}")
    string(REGEX REPLACE "(target_get_dynamic_library\\(dynamic_${lib} [^)]*\\))"
           "\\1\n        set(dynamic_${lib} \"${${var}}\")  # named by soname" text "${text}")
    if(text STREQUAL before)
      message(FATAL_ERROR "SDL2_mixer's CMakeLists.txt: no dynamic_${lib} to name")
    endif()
  endforeach()
  file(WRITE "${FILE}" "${text}")
endif()
