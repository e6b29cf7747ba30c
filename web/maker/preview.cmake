# The maker page's preview maker: ${CMAKE_BINARY_DIR}/web/maker_preview.js,
# one classic script with libjpeg and common/picture/preview.cpp in
# WebAssembly (target maker_preview). libjpeg is compiled with Debian's
# emscripten from Debian's source package of the libjpeg-turbo that the
# native writers link, without its SIMD code, so that both make the same
# bytes. Made once per build tree.
set(preview_work ${CMAKE_BINARY_DIR}/third_party/maker_preview)
find_program(TORMELIN_EMXX em++ REQUIRED)
find_program(TORMELIN_EMAR emar REQUIRED)

execute_process(COMMAND dpkg-query -W -f=\${source:Version} libjpeg62-turbo-dev
                OUTPUT_VARIABLE jpeg_version RESULT_VARIABLE rc)
if(NOT rc EQUAL 0 OR jpeg_version STREQUAL "")
  message(FATAL_ERROR "libjpeg62-turbo-dev is not installed (scripts/deps installs it)")
endif()
string(REGEX REPLACE "^[0-9]+:" "" jpeg_dir_version ${jpeg_version})
set(jpeg_src ${preview_work}/libjpeg-turbo-${jpeg_dir_version})
add_custom_command(OUTPUT ${jpeg_src}/jpeglib.h
  COMMAND ${PROJECT_SOURCE_DIR}/third_party/debian_source.sh ${preview_work}/apt libjpeg-turbo
          ${jpeg_version} ${jpeg_src}
  COMMENT "Fetching Debian's libjpeg-turbo ${jpeg_version} sources")

set(jpeg_files jaricom jcapimin jcapistd jcarith jccoefct jccolor jcdctmgr jchuff jcicc jcinit
  jcmainct jcmarker jcmaster jcomapi jcparam jcphuff jcprepct jcsample jctrans jdapimin jdapistd
  jdarith jdatadst jdatasrc jdcoefct jdcolor jddctmgr jdhuff jdicc jdinput jdmainct jdmarker
  jdmaster jdmerge jdphuff jdpostct jdsample jdtrans jerror jfdctflt jfdctfst jfdctint jidctflt
  jidctfst jidctint jidctred jquant1 jquant2 jutils jmemmgr jmemnobs jsimd_none)
set(jpeg_objects ${jpeg_files})
list(TRANSFORM jpeg_files PREPEND ${jpeg_src}/)
list(TRANSFORM jpeg_files APPEND .c)
list(TRANSFORM jpeg_objects PREPEND ${preview_work}/obj/)
list(TRANSFORM jpeg_objects APPEND .o)
set(jpeg_wasm_dir ${PROJECT_SOURCE_DIR}/third_party/jpeg_wasm)
set(preview_cpp ${PROJECT_SOURCE_DIR}/common/picture/preview.cpp
    ${PROJECT_SOURCE_DIR}/common/picture/jpeg_write.cpp)
set(emcc_env ${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs)
add_custom_command(OUTPUT ${preview_work}/libjpeg.a
  COMMAND ${CMAKE_COMMAND} -E make_directory ${preview_work}/obj
  COMMAND sed s/@COPYRIGHT_YEAR@/1991-2023/ ${jpeg_src}/jversion.h.in > ${preview_work}/obj/jversion.h
  COMMAND ${CMAKE_COMMAND} -E chdir ${preview_work}/obj ${emcc_env} ${TORMELIN_EMCC} -Os -w
          -I${jpeg_wasm_dir} -I${preview_work}/obj -I${jpeg_src} -c ${jpeg_files}
  COMMAND ${CMAKE_COMMAND} -E rm -f ${preview_work}/libjpeg.a
  COMMAND ${emcc_env} ${TORMELIN_EMAR} rcs ${preview_work}/libjpeg.a ${jpeg_objects}
  DEPENDS ${jpeg_src}/jpeglib.h ${jpeg_wasm_dir}/jconfig.h ${jpeg_wasm_dir}/jconfigint.h
  COMMENT "Compiling libjpeg to WebAssembly")
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/web/maker_preview.js
  COMMAND ${emcc_env} ${TORMELIN_EMXX} -Os -std=c++17 -I${jpeg_wasm_dir} -I${preview_work}/obj
          -I${jpeg_src} -I${PROJECT_SOURCE_DIR}/common/picture ${preview_cpp}
          ${jpeg_wasm_dir}/preview_wasm.cpp ${preview_work}/libjpeg.a -o ${preview_work}/preview_glue.js
          -sMODULARIZE=1 -sEXPORT_NAME=TormelinPreviewModule -sENVIRONMENT=web,worker,node
          -sALLOW_MEMORY_GROWTH=1 -sFILESYSTEM=0 -sSINGLE_FILE=1 -sMALLOC=emmalloc
          -sEXPORTED_FUNCTIONS=_malloc,_free,_tormelin_preview
  COMMAND ${CMAKE_COMMAND} -DOUT=${CMAKE_BINARY_DIR}/web/maker_preview.js
          -DPARTS=${preview_work}/preview_glue.js,${CMAKE_CURRENT_LIST_DIR}/preview.js
          -P ${PROJECT_SOURCE_DIR}/web/maker/join_files.cmake
  DEPENDS ${preview_work}/libjpeg.a ${preview_cpp} ${PROJECT_SOURCE_DIR}/common/picture/preview.h
          ${PROJECT_SOURCE_DIR}/common/picture/jpeg_write.h
          ${PROJECT_SOURCE_DIR}/common/picture/jpeg_error.h ${jpeg_wasm_dir}/preview_wasm.cpp
          ${CMAKE_CURRENT_LIST_DIR}/preview.js ${PROJECT_SOURCE_DIR}/web/maker/join_files.cmake
  COMMENT "Compiling the page preview's maker to WebAssembly")
add_custom_target(maker_preview ALL DEPENDS ${CMAKE_BINARY_DIR}/web/maker_preview.js)
