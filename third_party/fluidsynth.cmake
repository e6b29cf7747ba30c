# FluidSynth from its upstream release, built as a library alone: the
# synthesizer, its SoundFont loader and MIDI file player, on GLib (which
# Qt's core library loads anyway). Switched off is everything it can do
# without here: its audio drivers (SDL2_mixer takes its samples), MIDI
# inputs, shell (readline), server (network), LADSPA, D-Bus, systemd,
# libinstpatch (DLS and GIG files), OpenMP and rendering to files.
# libsndfile only where the carried SoundFont is an SF3, whose samples it
# decodes (TORMELIN_SOUNDFONT_SF3).
#
# The source is the release pinned by its commit, fetched from upstream's
# repository, or, where TORMELIN_UPSTREAM_SOURCES names a folder holding
# the release's archive (fluidsynth-VERSION.tar.gz, packed from that commit
# by `git archive --prefix=fluidsynth-VERSION/`), that archive, checked
# against its SHA-256. scripts/deps names such a folder where the machine
# keeps one (an offline build). Either way the archive the build used lies
# in the build tree afterwards, and upstream.txt names it for the release's
# sources.
#
# Sets fluidsynth_soname; target fluidsynth_build installs into ${prefix}.
set(TORMELIN_FLUIDSYNTH_VERSION 2.4.8 CACHE INTERNAL "")
set(fluidsynth_commit 70a10b365c707c73bd340e28970601d52d425d8c)
set(fluidsynth_sha256 aba55079263e26af0fb6b88a0b67a47a3f011dacf27903cc116d6ef768ba80dc)
set(fluidsynth_soname libfluidsynth.so.3)
set(fluidsynth_name fluidsynth-${TORMELIN_FLUIDSYNTH_VERSION})

set(upstream_hint ${PROJECT_SOURCE_DIR}/.upstream-sources)
set(upstream_default "")
if(EXISTS ${upstream_hint})
  file(STRINGS ${upstream_hint} upstream_default LIMIT_COUNT 1)
endif()
set(TORMELIN_UPSTREAM_SOURCES "${upstream_default}" CACHE PATH
    "Folder with upstream release archives used instead of downloading them")
# A build tree configured before scripts/deps named the folder takes it now.
if(NOT TORMELIN_UPSTREAM_SOURCES AND upstream_default)
  set(TORMELIN_UPSTREAM_SOURCES "${upstream_default}" CACHE PATH
      "Folder with upstream release archives used instead of downloading them" FORCE)
endif()

set(fluidsynth_archive ${work}/${fluidsynth_name}.tar.gz)
if(TORMELIN_UPSTREAM_SOURCES AND EXISTS ${TORMELIN_UPSTREAM_SOURCES}/${fluidsynth_name}.tar.gz)
  set(fluidsynth_source
    URL ${TORMELIN_UPSTREAM_SOURCES}/${fluidsynth_name}.tar.gz
    URL_HASH SHA256=${fluidsynth_sha256}
    DOWNLOAD_EXTRACT_TIMESTAMP OFF)
  set(fluidsynth_keep ${CMAKE_COMMAND} -E rm -f ${fluidsynth_archive}
      COMMAND ${CMAKE_COMMAND} -E copy
      ${TORMELIN_UPSTREAM_SOURCES}/${fluidsynth_name}.tar.gz ${fluidsynth_archive})
else()
  if(TORMELIN_UPSTREAM_SOURCES)
    message(STATUS "No ${fluidsynth_name}.tar.gz in ${TORMELIN_UPSTREAM_SOURCES}: "
                   "fetching FluidSynth from upstream")
  endif()
  find_package(Git REQUIRED)
  set(fluidsynth_source
    GIT_REPOSITORY https://github.com/FluidSynth/fluidsynth.git
    GIT_TAG ${fluidsynth_commit}
    GIT_SUBMODULES ""
    GIT_PROGRESS OFF)
  # The same archive as the release's, made from the fetched commit.
  set(fluidsynth_keep sh -c "\"$1\" -C \"$2\" archive --format=tar --prefix=$3/ $4 | gzip -n -9 >\"$5\""
      sh ${GIT_EXECUTABLE} <SOURCE_DIR> ${fluidsynth_name} ${fluidsynth_commit}
      ${fluidsynth_archive})
endif()

if(TORMELIN_SOUNDFONT_SF3)
  set(fluidsynth_sndfile ON)
else()
  set(fluidsynth_sndfile OFF)
endif()

ExternalProject_Add(fluidsynth_build
  PREFIX ${work}/fluidsynth
  ${fluidsynth_source}
  UPDATE_COMMAND ""
  # (The fluidsynth program, one small file, is built and installed with
  # it; nothing carries it.)
  INSTALL_COMMAND ${CMAKE_COMMAND} --install <BINARY_DIR> --strip
  CMAKE_CACHE_ARGS ${common_args}
    -DBUILD_SHARED_LIBS:BOOL=ON
    -Denable-readline:BOOL=OFF -Denable-jack:BOOL=OFF -Denable-pulseaudio:BOOL=OFF
    -Denable-pipewire:BOOL=OFF -Denable-dbus:BOOL=OFF -Denable-systemd:BOOL=OFF
    -Denable-alsa:BOOL=OFF -Denable-oss:BOOL=OFF -Denable-sdl2:BOOL=OFF -Denable-sdl3:BOOL=OFF
    -Denable-portaudio:BOOL=OFF -Denable-ladspa:BOOL=OFF -Denable-network:BOOL=OFF
    -Denable-ipv6:BOOL=OFF -Denable-midishare:BOOL=OFF -Denable-libinstpatch:BOOL=OFF
    -Denable-openmp:BOOL=OFF -Denable-aufile:BOOL=OFF
    -Denable-libsndfile:BOOL=${fluidsynth_sndfile}
  BUILD_BYPRODUCTS ${prefix}/lib/libfluidsynth.so)
ExternalProject_Add_Step(fluidsynth_build keep
  COMMAND ${fluidsynth_keep}
  DEPENDEES download
  BYPRODUCTS ${fluidsynth_archive})
file(WRITE ${work}/upstream.txt.new
     "# source version archive\n"
     "fluidsynth ${TORMELIN_FLUIDSYNTH_VERSION} ${fluidsynth_archive}\n")
file(COPY_FILE ${work}/upstream.txt.new ${work}/upstream.txt ONLY_IF_DIFFERENT)

file(MAKE_DIRECTORY ${prefix}/include)
add_library(tormelin_fluidsynth SHARED IMPORTED GLOBAL)
set_target_properties(tormelin_fluidsynth PROPERTIES
  IMPORTED_LOCATION ${prefix}/lib/libfluidsynth.so
  INTERFACE_INCLUDE_DIRECTORIES ${prefix}/include)
add_dependencies(tormelin_fluidsynth fluidsynth_build)
