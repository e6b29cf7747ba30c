# Tests of tormelin-pack: its library called directly, and the executable
# run as a process for exit status and streams.
add_executable(unit_pack ${CMAKE_CURRENT_LIST_DIR}/pack_test.cpp)
target_link_libraries(unit_pack PRIVATE tormelin_packlib tormelin_midi JPEG::JPEG GTest::gtest)
target_compile_definitions(unit_pack PRIVATE TORMELIN_PACK_EXE="$<TARGET_FILE:tormelin-pack>")
add_dependencies(unit_pack tormelin-pack)
gtest_discover_tests(unit_pack PROPERTIES LABELS unit)
# Shows made from the real viewers tell their version.
target_link_libraries(unit_pack PRIVATE tormelin_version)
target_compile_definitions(unit_pack PRIVATE
  TORMELIN_VIEWER_EXE="$<TARGET_FILE:tormelin-viewer>"
  TORMELIN_VIEWER_VERTIKAL_EXE="$<TARGET_FILE:tormelin-viewer-vertikal>")
add_dependencies(unit_pack tormelin-viewer tormelin-viewer-vertikal)
