# The device glue against a stand-in virtual machine; only where the glue is built (a jni.h found).
moonpetal_test(android_test SOURCES android_test.cpp LIBS moonpetal_android moonpetal_game engine)
target_compile_definitions(android_test PRIVATE
  MOONPETAL_ANDROID_HOST_CLASS="${MOONPETAL_ANDROID_HOST_CLASS}")

# The presenter on Mesa's OpenGL ES 2 through EGL with no window (libegl-dev, libgles-dev and
# libgl1-mesa-dri). The driver leaks a little from a module it unloads again, which no suppression
# can name: leak checks are off for this test.
pkg_check_modules(EGL REQUIRED IMPORTED_TARGET egl)
moonpetal_test(android_gles_test SOURCES android_gles_test.cpp LIBS moonpetal_android PkgConfig::EGL)
target_compile_definitions(android_gles_test PRIVATE MOONPETAL_RESOURCES="${CMAKE_BINARY_DIR}/resources")
add_dependencies(android_gles_test moonpetal_assets)
set_tests_properties(android_gles_test PROPERTIES ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0")

# The hand-over of the host's calls to the game thread, under ThreadSanitizer.
if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  set(_hand_over ${PROJECT_SOURCE_DIR}/host/android/hand_over)
  add_tsan_program(android_hand_over_test "the hand-over test"
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/android_hand_over_test.cpp ${_hand_over}.cpp
    INCLUDES ${PROJECT_SOURCE_DIR}/host/android
    DEPENDS ${_hand_over}.h)
endif()

# The device library in a real Java virtual machine: Debian's JDK compiles a test host whose class
# is the one the library is built for, and runs it with the JNI checks on (android_jvm_test.sh).
if(MOONPETAL_JNI_LIBRARY)
  find_package(Java 17 REQUIRED COMPONENTS Development Runtime)
  string(REPLACE "/" ";" _host_parts "${MOONPETAL_ANDROID_HOST_CLASS}")
  list(POP_BACK _host_parts HOST_CLASS)
  list(JOIN _host_parts "." HOST_PACKAGE)
  list(JOIN _host_parts "/" _host_folder)
  string(REPLACE "/" "." _host_name "${MOONPETAL_ANDROID_HOST_CLASS}")
  set(_jvm ${CMAKE_CURRENT_BINARY_DIR}/android_jvm)
  set(_host_java ${_jvm}/src/${_host_folder}/${HOST_CLASS}.java)
  set(_surface_java ${_jvm}/src/${_host_folder}/TestSurface.java)
  configure_file(android_jvm/Host.java.in ${_host_java} @ONLY)
  configure_file(android_jvm/TestSurface.java.in ${_surface_java} @ONLY)
  set(_launcher_java ${CMAKE_CURRENT_SOURCE_DIR}/android_jvm/AndroidJvmTest.java)
  add_custom_command(OUTPUT ${_jvm}/classes.stamp
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${_jvm}/classes ${_jvm}/launcher
    COMMAND ${Java_JAVAC_EXECUTABLE} --release 17 -Xlint:all -Werror -d ${_jvm}/classes ${_host_java} ${_surface_java}
    COMMAND ${Java_JAVAC_EXECUTABLE} --release 17 -Xlint:all -Werror -d ${_jvm}/launcher ${_launcher_java}
    COMMAND ${CMAKE_COMMAND} -E touch ${_jvm}/classes.stamp
    DEPENDS ${_host_java} ${_surface_java} ${_launcher_java}
    COMMENT "Compiling the Java test host"
    VERBATIM)
  add_custom_target(android_jvm_classes ALL DEPENDS ${_jvm}/classes.stamp)

  add_library(moonpetal_test_surface SHARED android_jvm_surface.cpp)
  target_include_directories(moonpetal_test_surface SYSTEM PRIVATE
    ${MOONPETAL_JNI_INCLUDE_DIR} ${MOONPETAL_JNI_INCLUDE_DIR}/linux)
  target_compile_definitions(moonpetal_test_surface PRIVATE
    MOONPETAL_TEST_SURFACE_CLASS="${_host_folder}/TestSurface")
  target_link_libraries(moonpetal_test_surface PRIVATE PkgConfig::EGL PkgConfig::GLESV2)
  add_dependencies(moonpetal_test_surface moonpetal_native moonpetal_assets android_jvm_classes)

  add_test(NAME android_jvm_test
    COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/android_jvm_test.sh ${Java_JAVA_EXECUTABLE} ${_host_name}
            ${_jvm}/classes ${_jvm}/launcher $<TARGET_FILE:moonpetal_native> $<TARGET_FILE:moonpetal_test_surface>
            ${CMAKE_BINARY_DIR}/resources ${_jvm}/run)
endif()
