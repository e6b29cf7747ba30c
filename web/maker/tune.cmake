# The maker page's tune: ${CMAKE_BINARY_DIR}/web/maker_tune.js, one classic
# script that defines globalThis.TormelinTune with everything inside (target
# maker_tune). FluidSynth in WebAssembly comes from npm (js-synthesizer, the
# version and hash pinned in third_party/npm's lock file), LAME is compiled
# here with Debian's emscripten from Debian's source package of the LAME
# that the native packer links, the SoundFont is the viewers' TimGM6mb
# turned into SF3. Each is made once per build tree.
set(tune_work ${CMAKE_BINARY_DIR}/third_party/maker_tune)
set(tune_web ${CMAKE_BINARY_DIR}/web)

find_program(TORMELIN_EMCC emcc)
find_program(TORMELIN_NPM npm)
find_program(TORMELIN_SF3CONVERT sf3convert)
foreach(tool EMCC NPM SF3CONVERT)
  if(NOT TORMELIN_${tool})
    string(TOLOWER ${tool} name)
    message(FATAL_ERROR "The maker page's tune needs ${name}, which is not installed "
                        "(scripts/deps installs it)")
  endif()
endforeach()
set(tune_font_sf2 /usr/share/sounds/sf2/TimGM6mb.sf2)
if(NOT EXISTS ${tune_font_sf2})
  message(FATAL_ERROR "${tune_font_sf2} is missing (scripts/deps installs timgm6mb-soundfont)")
endif()

# LAME's sources as Debian builds its library here.
execute_process(COMMAND dpkg-query -W -f=\${source:Version} libmp3lame-dev
                OUTPUT_VARIABLE lame_version RESULT_VARIABLE rc)
if(NOT rc EQUAL 0 OR lame_version STREQUAL "")
  message(FATAL_ERROR "libmp3lame-dev is not installed (scripts/deps installs it)")
endif()
set(lame_src ${tune_work}/lame-${lame_version})
add_custom_command(OUTPUT ${lame_src}/include/lame.h
  COMMAND ${PROJECT_SOURCE_DIR}/third_party/debian_source.sh ${tune_work}/apt lame ${lame_version}
          ${lame_src}
  COMMENT "Fetching Debian's LAME ${lame_version} sources")

set(lame_files bitstream.c encoder.c fft.c gain_analysis.c id3tag.c lame.c newmdct.c presets.c
  psymodel.c quantize.c quantize_pvt.c reservoir.c set_get.c tables.c takehiro.c util.c
  vbrquantize.c VbrTag.c version.c)
list(TRANSFORM lame_files PREPEND ${lame_src}/libmp3lame/)
set(lame_wasm_dir ${PROJECT_SOURCE_DIR}/third_party/lame_wasm)
add_custom_command(OUTPUT ${tune_work}/lame.js ${tune_work}/lame.wasm
  COMMAND ${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs
    ${TORMELIN_EMCC} -O3 -w -DHAVE_CONFIG_H -I${lame_wasm_dir} -I${TORMELIN_TUNE_SETTINGS_DIR}
    -I${lame_src}/include -I${lame_src}/libmp3lame ${lame_files} ${lame_wasm_dir}/tune_lame.c
    -o ${tune_work}/lame.js
    -sMODULARIZE=1 -sEXPORT_NAME=TormelinLame -sENVIRONMENT=worker,node
    -sALLOW_MEMORY_GROWTH=1 -sFILESYSTEM=0 -sEXPORTED_FUNCTIONS=_malloc,_free
  DEPENDS ${lame_src}/include/lame.h ${lame_wasm_dir}/tune_lame.c ${lame_wasm_dir}/config.h
          ${TORMELIN_TUNE_SETTINGS_DIR}/tune_settings.h
  COMMENT "Compiling LAME to WebAssembly")

# FluidSynth from npm, as the lock file pins it (its hash checked by npm).
set(fluid_js ${tune_work}/npm/node_modules/js-synthesizer/externals/libfluidsynth-2.4.6-with-libsndfile.js)
add_custom_command(OUTPUT ${fluid_js}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${tune_work}/npm
  COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/third_party/npm/package.json
          ${PROJECT_SOURCE_DIR}/third_party/npm/package-lock.json ${tune_work}/npm/
  COMMAND ${CMAKE_COMMAND} -E chdir ${tune_work}/npm
          ${TORMELIN_NPM} ci --prefer-offline --no-audit --no-fund --ignore-scripts --loglevel=error
  COMMAND ${CMAKE_COMMAND} -E touch ${fluid_js}
  DEPENDS ${PROJECT_SOURCE_DIR}/third_party/npm/package.json
          ${PROJECT_SOURCE_DIR}/third_party/npm/package-lock.json
  COMMENT "Installing js-synthesizer with npm")

# The SoundFont as SF3 (Ogg Vorbis samples; the same serial number every
# time, so the same bytes).
add_custom_command(OUTPUT ${tune_work}/TimGM6mb.sf3
  COMMAND ${CMAKE_COMMAND} -E make_directory ${tune_work}
  COMMAND ${TORMELIN_SF3CONVERT} -z -S 1 ${tune_font_sf2} ${tune_work}/TimGM6mb.sf3
  DEPENDS ${tune_font_sf2}
  COMMENT "Converting TimGM6mb to SF3"
  VERBATIM)

set(tune_sources midi_length.js mp3_tune.js tune.js tune_worker.js tune_bundle.py)
list(TRANSFORM tune_sources PREPEND ${CMAKE_CURRENT_LIST_DIR}/)
add_custom_command(OUTPUT ${tune_web}/maker_tune.js ${tune_web}/maker_tune.js.sizes
  COMMAND python3 ${CMAKE_CURRENT_LIST_DIR}/tune_bundle.py ${tune_web}/maker_tune.js
          ${TORMELIN_TUNE_SETTINGS_JS} ${CMAKE_CURRENT_LIST_DIR} ${fluid_js}
          ${tune_work}/lame.js ${tune_work}/lame.wasm ${tune_work}/TimGM6mb.sf3
  DEPENDS ${tune_sources} ${TORMELIN_TUNE_SETTINGS_JS} ${fluid_js} ${tune_work}/lame.js
          ${tune_work}/lame.wasm ${tune_work}/TimGM6mb.sf3
  COMMENT "Bundling the maker page's tune")
add_custom_target(maker_tune ALL DEPENDS ${tune_web}/maker_tune.js)

# Its tests: the JavaScript readers against the native ones over a table of
# files (node), and the whole in headless Chromium and Firefox.
add_executable(web_tune_probe ${PROJECT_SOURCE_DIR}/tests/unit/web_tune_probe.cpp)
target_link_libraries(web_tune_probe PRIVATE tormelin_web_tune tormelin_sound_font
  tormelin_sound_check Qt6::Core)
find_program(TORMELIN_NODE node REQUIRED)
find_program(TORMELIN_LAME lame REQUIRED)
add_test(NAME unit_maker_tune_cross
  COMMAND ${TORMELIN_NODE} ${PROJECT_SOURCE_DIR}/tests/unit/maker_tune_cross.js
          ${TORMELIN_TUNE_SETTINGS_JS} ${CMAKE_CURRENT_LIST_DIR} $<TARGET_FILE:web_tune_probe>
          ${tune_work}/lame.js ${TORMELIN_LAME} ${lame_src}/testcase.mp3
          /usr/share/emscripten/tests/sounds/pudinha.mp3)
set_tests_properties(unit_maker_tune_cross PROPERTIES LABELS unit TIMEOUT 300
  ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
find_program(SYSTEM_PYTHON3 python3 PATHS /usr/bin NO_DEFAULT_PATH)
add_test(NAME e2e_maker_tune
  COMMAND ${SYSTEM_PYTHON3} ${PROJECT_SOURCE_DIR}/tests/e2e/maker_tune_e2e.py
          ${tune_web}/maker_tune.js $<TARGET_FILE:web_tune_probe>)
set_tests_properties(e2e_maker_tune PROPERTIES LABELS e2e TIMEOUT 300)
