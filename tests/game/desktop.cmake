# The desktop window: its rules without a display, and the window itself on a virtual display.
moonpetal_test(desktop_test SOURCES desktop_test.cpp LIBS moonpetal_desktop moonpetal_scenario)

moonpetal_test(desktop_window_test SOURCES desktop_window_test.cpp LIBS moonpetal_scenario engine)
target_compile_definitions(desktop_window_test PRIVATE
  MOONPETAL_EXECUTABLE="$<TARGET_FILE:moonpetal>"
  MOONPETAL_WINDOW_DRIVER="${CMAKE_CURRENT_SOURCE_DIR}/desktop_window.sh")
add_dependencies(desktop_window_test moonpetal)
# The run itself kills everything it started after 90 s; this is the last resort.
set_tests_properties(desktop_window_test PROPERTIES TIMEOUT 150)
