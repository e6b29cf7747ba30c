# The MIDI writer and the sample generator's pictures, hotspot texts and tune.
add_executable(unit_sample midi_test.cpp)
target_link_libraries(unit_sample PRIVATE tormelin_midi tormelin_sample_art GTest::gtest_main)
gtest_discover_tests(unit_sample PROPERTIES LABELS unit)
