# Packed viewers playing their sound into SDL's disk driver.
add_executable(sound_fixture ${CMAKE_CURRENT_LIST_DIR}/sound_fixture.cpp)
target_include_directories(sound_fixture PRIVATE ${CMAKE_SOURCE_DIR}/tests/unit)
target_link_libraries(sound_fixture PRIVATE tormelin_midi Qt6::Core)

add_test(NAME e2e_sound
  COMMAND ${XVFB_RUN} -a -s "-screen 0 1920x1080x24"
          bash ${CMAKE_CURRENT_LIST_DIR}/sound_e2e.sh
          $<TARGET_FILE:Tormelin> $<TARGET_FILE:tormelin-pack> $<TARGET_FILE:sound_fixture>)
set_tests_properties(e2e_sound PROPERTIES LABELS e2e TIMEOUT 120)

# The same sound into a PulseAudio daemon, PipeWire's pulse server and plain
# ALSA, each started here without a sound card (about 30 s).
add_test(NAME e2e_sound_servers
  COMMAND ${XVFB_RUN} -a -s "-screen 0 1920x1080x24"
          bash ${CMAKE_CURRENT_LIST_DIR}/sound_servers_e2e.sh
          $<TARGET_FILE:Tormelin> $<TARGET_FILE:tormelin-pack> $<TARGET_FILE:sound_fixture>)
set_tests_properties(e2e_sound_servers PROPERTIES LABELS e2e TIMEOUT 180 SKIP_RETURN_CODE 77)
