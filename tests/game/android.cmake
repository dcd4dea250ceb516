# The device glue against a stand-in virtual machine; only where the glue is built (a jni.h found).
moonpetal_test(android_test SOURCES android_test.cpp LIBS moonpetal_android moonpetal_game engine)
target_compile_definitions(android_test PRIVATE
  MOONPETAL_ANDROID_HOST_CLASS="${MOONPETAL_ANDROID_HOST_CLASS}")

# The presenter on Mesa's OpenGL ES 2 through EGL with no window (libegl-dev, libgles-dev and
# libgl1-mesa-dri). The driver leaks a little from a module it unloads again, which no suppression
# can name: leak checks are off for this test.
pkg_check_modules(EGL QUIET IMPORTED_TARGET egl)
if(EGL_FOUND)
  moonpetal_test(android_gles_test SOURCES android_gles_test.cpp LIBS moonpetal_android PkgConfig::EGL)
  target_compile_definitions(android_gles_test PRIVATE MOONPETAL_RESOURCES="${CMAKE_BINARY_DIR}/resources")
  if(TARGET moonpetal_assets)
    add_dependencies(android_gles_test moonpetal_assets)
  endif()
  set_tests_properties(android_gles_test PROPERTIES ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0")
endif()

# The hand-over of the host's calls to the game thread under ThreadSanitizer: a small program of
# its own, compiled here with that sanitizer alone (the other tests carry the address sanitizer,
# which cannot be combined with it).
if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  set(_hand_over_test ${CMAKE_CURRENT_BINARY_DIR}/android_hand_over_test)
  set(_hand_over ${PROJECT_SOURCE_DIR}/host/android/hand_over)
  add_custom_command(OUTPUT ${_hand_over_test}
    COMMAND ${CMAKE_CXX_COMPILER} -std=c++20 -O1 -g -fsanitize=thread -Wall -Wextra -Werror
            -I${PROJECT_SOURCE_DIR}/host/android ${CMAKE_CURRENT_SOURCE_DIR}/android_hand_over_test.cpp
            ${_hand_over}.cpp -o ${_hand_over_test} -pthread
    DEPENDS android_hand_over_test.cpp ${_hand_over}.cpp ${_hand_over}.h
    COMMENT "Building the hand-over test with ThreadSanitizer"
    VERBATIM)
  add_custom_target(android_hand_over_test_program ALL DEPENDS ${_hand_over_test})
  add_test(NAME android_hand_over_test COMMAND ${_hand_over_test})
  set_tests_properties(android_hand_over_test PROPERTIES ENVIRONMENT "TSAN_OPTIONS=halt_on_error=1")
endif()
