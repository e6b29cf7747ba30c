# The launcher's choice between the desktop's and the carried C library and
# C++ runtime. Its fixtures: two small libraries with version definitions
# like the C library's (the second one newer), linked here.
file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/versions_old.map
     "TEST_1.2 { global: one; local: *; };\nTEST_1.10 { global: two; } TEST_1.2;\n"
     "TEST_PRIVATE { global: three; };\nTESTXX_9.0 { global: four; };\n")
file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/versions_new.map
     "TEST_1.2 { global: one; local: *; };\nTEST_1.10 { global: two; } TEST_1.2;\n"
     "TEST_1.10.1 { global: three; } TEST_1.10;\nTESTXX_9.0 { global: four; };\n")
foreach(age old new)
  add_library(versions_${age} SHARED ${CMAKE_CURRENT_LIST_DIR}/versions_fixture.cpp)
  target_link_options(versions_${age} PRIVATE
                      -Wl,--version-script=${CMAKE_CURRENT_BINARY_DIR}/versions_${age}.map)
  set_target_properties(versions_${age} PROPERTIES AUTOMOC OFF
                        LINK_DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/versions_${age}.map)
endforeach()
add_executable(unit_system_libs ${CMAKE_CURRENT_LIST_DIR}/system_libs_test.cpp
               ${PROJECT_SOURCE_DIR}/portable/system_libs.cpp)
target_include_directories(unit_system_libs PRIVATE ${PROJECT_SOURCE_DIR}/portable)
target_link_libraries(unit_system_libs PRIVATE GTest::gtest_main)
target_compile_definitions(unit_system_libs PRIVATE
  VERSIONS_OLD="$<TARGET_FILE:versions_old>" VERSIONS_NEW="$<TARGET_FILE:versions_new>")
add_dependencies(unit_system_libs versions_old versions_new)
gtest_discover_tests(unit_system_libs PROPERTIES LABELS unit)

# The launcher's choice of the Qt platform.
add_executable(unit_launcher_platform ${CMAKE_CURRENT_LIST_DIR}/launcher_platform_test.cpp
               ${PROJECT_SOURCE_DIR}/portable/platform.cpp)
target_include_directories(unit_launcher_platform PRIVATE ${PROJECT_SOURCE_DIR}/portable)
target_link_libraries(unit_launcher_platform PRIVATE GTest::gtest_main)
set_target_properties(unit_launcher_platform PROPERTIES AUTOMOC OFF)
gtest_discover_tests(unit_launcher_platform PROPERTIES LABELS unit)
