# The Werkstatt's model, its reading and writing of shows and the view's
# arithmetic, without a window.
add_executable(unit_werkstatt ${CMAKE_CURRENT_LIST_DIR}/werkstatt_model_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/gui_main.cpp)
target_link_libraries(unit_werkstatt PRIVATE tormelin_werkstatt tormelin_packlib tormelin_midi GTest::gtest)
gtest_discover_tests(unit_werkstatt PROPERTIES LABELS unit ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
# The program itself, run for its command line.
target_compile_definitions(unit_werkstatt PRIVATE TORMELIN_WERKSTATT_EXE="$<TARGET_FILE:tormelin-werkstatt>")
target_link_libraries(unit_werkstatt PRIVATE tormelin_version)
add_dependencies(unit_werkstatt tormelin-werkstatt)
