# The web show's writer and its tune, against the real decoders, encoder and
# synthesiser (MP3 fixtures are encoded by `lame`).
add_executable(unit_web ${CMAKE_CURRENT_LIST_DIR}/web_show_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/gui_main.cpp)
target_include_directories(unit_web PRIVATE ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(unit_web PRIVATE tormelin_web_show tormelin_web_tune tormelin_sound_font
  tormelin_sound_check tormelin_picture tormelin_midi JPEG::JPEG GTest::gtest)
gtest_discover_tests(unit_web PROPERTIES LABELS unit ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
# The browser Werkstatt's rules, picture inspection, model and page writer,
# in Node.js (no browser window).
find_program(TORMELIN_NODE node REQUIRED)
add_test(NAME unit_maker_js COMMAND ${TORMELIN_NODE} --test ${CMAKE_CURRENT_LIST_DIR}/maker_test.js)
set_tests_properties(unit_maker_js PROPERTIES LABELS unit)
