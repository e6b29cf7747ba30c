# The media layer and the background sound against the real SDL2_mixer,
# headless: the tests' main sends all sound to SDL's disk driver, into a file
# of its own process, and reads it back. MP3 fixtures are encoded by `lame`.
set(MEDIA_TEST_MAIN
  ${CMAKE_CURRENT_LIST_DIR}/media_main.cpp ${CMAKE_CURRENT_LIST_DIR}/sound_fixtures.h)

add_executable(unit_media ${MEDIA_TEST_MAIN}
  ${CMAKE_CURRENT_LIST_DIR}/mci_test.cpp ${CMAKE_CURRENT_LIST_DIR}/midi_length_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/background_sound_test.cpp ${CMAKE_CURRENT_LIST_DIR}/sound_check_test.cpp)
target_link_libraries(unit_media PRIVATE
  tormelin_media tormelin_midi tormelin_sample_art GTest::gtest)
gtest_discover_tests(unit_media PROPERTIES LABELS unit ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
if(TARGET tormelin_runtime)
  # All instruments from the SoundFont the portable runtime carries, found
  # where the runtime has it (share/sounds/...) in the portable build folder.
  add_test(NAME unit_media_carried_soundfont
    COMMAND unit_media --gtest_filter=MciPlayback.CarriedSoundFontPlaysAllInstruments)
  set_tests_properties(unit_media_carried_soundfont PROPERTIES LABELS unit TIMEOUT 300
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;TORMELIN_RUNTIME=${CMAKE_BINARY_DIR}/portable")
endif()

# The sound loop on the real wide viewer window, built from a package.
add_executable(ui_viewer_sound ${MEDIA_TEST_MAIN} ${CMAKE_CURRENT_LIST_DIR}/viewer_sound_test.cpp)
target_include_directories(ui_viewer_sound PRIVATE ${CMAKE_SOURCE_DIR}/tests/ui)
target_link_libraries(ui_viewer_sound PRIVATE tormelin_viewer tormelin_midi Qt6::Test GTest::gtest)
gtest_discover_tests(ui_viewer_sound PROPERTIES LABELS ui ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
