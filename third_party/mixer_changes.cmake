# Two changes to SDL2_mixer's source, each checked to have taken:
# - It loads FluidSynth and mpg123 by their sonames. It guesses the name
#   from the library's files otherwise, and here guesses the full file name
#   (libfluidsynth.so.3.1.4), which only a system with that very version has
#   and the runtime does not carry.
# - Its FluidSynth loads a preset's samples only when a channel selects the
#   preset (synth.dynamic-sample-loading), not every sample of the SoundFont
#   when a tune is opened: for a compressed SoundFont (SF3) the decoding of
#   all samples held the first note back by more than a second.
# - A tune opened loads the presets it selects, and only those, before it
#   plays (mixer_presets.c, inserted here, says how).
# Usage: cmake -DDIR=<SDL2_mixer's source> -DFLUIDSYNTH=<soname>
#              -DMPG123=<soname> -P mixer_changes.cmake
function(change file from to)
  file(READ "${file}" text)
  string(FIND "${text}" "${to}" done)
  if(NOT done EQUAL -1)
    return()
  endif()
  string(FIND "${text}" "${from}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${file}: no \"${from}\" to change")
  endif()
  string(REPLACE "${from}" "${to}" text "${text}")
  file(WRITE "${file}" "${text}")
endfunction()

foreach(lib fluidsynth mpg123)
  string(TOUPPER ${lib} var)
  file(READ "${DIR}/CMakeLists.txt" text)
  if(NOT text MATCHES "dynamic_${lib}[^\n]*named by soname")
    string(REGEX MATCH "target_get_dynamic_library\\(dynamic_${lib} [^)]*\\)" call "${text}")
    if(NOT call)
      message(FATAL_ERROR "SDL2_mixer's CMakeLists.txt: no dynamic_${lib} to name")
    endif()
    change("${DIR}/CMakeLists.txt" "${call}"
           "${call}\n        set(dynamic_${lib} \"${${var}}\")  # named by soname")
  endif()
endforeach()

set(c "${DIR}/src/codecs/music_fluidsynth.c")
set(setnum "int (*fluid_settings_setnum)(fluid_settings_t*, const char*, double);")
change("${c}" "${setnum}"
       "${setnum}\n    int (*fluid_settings_setint)(fluid_settings_t*, const char*, int);")
set(loader "FUNCTION_LOADER(fluid_settings_setnum, int (*)(fluid_settings_t*, const char*, double))")
change("${c}" "${loader}"
       "${loader}\n        FUNCTION_LOADER(fluid_settings_setint, int (*)(fluid_settings_t*, const char*, int))")
# More FluidSynth functions that SDL2_mixer loads (tune_presets uses them):
# NAME TYPE ARGUMENTS, added after fluid_settings_setint.
set(members "")
set(loaders "")
foreach(f "fluid_synth_pin_preset|int|fluid_synth_t*, int, int, int"
          "fluid_synth_program_change|int|fluid_synth_t*, int, int"
          "fluid_synth_sfcount|int|fluid_synth_t*"
          "fluid_synth_get_sfont|fluid_sfont_t*|fluid_synth_t*, unsigned int"
          "fluid_sfont_get_id|int|fluid_sfont_t*"
          "fluid_sfont_get_preset|fluid_preset_t*|fluid_sfont_t*, int, int")
  string(REPLACE "|" ";" f "${f}")
  list(GET f 0 name)
  list(GET f 1 type)
  list(GET f 2 arguments)
  string(APPEND members "\n    ${type} (*${name})(${arguments});")
  string(APPEND loaders "\n        FUNCTION_LOADER(${name}, ${type} (*)(${arguments}))")
endforeach()
set(setint "int (*fluid_settings_setint)(fluid_settings_t*, const char*, int);")
change("${c}" "${setint}" "${setint}${members}")
set(loader "FUNCTION_LOADER(fluid_settings_setint, int (*)(fluid_settings_t*, const char*, int))")
change("${c}" "${loader}" "${loader}${loaders}")

set(rate "fluidsynth.fluid_settings_setnum(music->settings, \"synth.sample-rate\", (double) music_spec.freq);")
change("${c}" "${rate}"
       "${rate}\n    fluidsynth.fluid_settings_setint(music->settings, \"synth.dynamic-sample-loading\", 1);")

file(READ "${CMAKE_CURRENT_LIST_DIR}/mixer_presets.c" presets)
set(load_music "static FLUIDSYNTH_Music *FLUIDSYNTH_LoadMusic(void *data)")
change("${c}" "${load_music}" "${presets}\n${load_music}")
change("${c}" "fluidsynth.fluid_synth_sfload((fluid_synth_t*) data, path, 1);"
       "fluidsynth.fluid_synth_sfload((fluid_synth_t*) data, path, 0);")
set(add "ret = fluidsynth.fluid_player_add_mem(music->player, rw_mem, rw_size);")
change("${c}" "${add}" "${add}\n    if (ret == FLUID_OK) {\n        tune_presets(music->synth, (const Uint8 *)rw_mem, rw_size);\n    }")
