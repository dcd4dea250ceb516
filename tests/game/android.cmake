# The device glue against a stand-in virtual machine; only where the glue is built (a jni.h found).
moonpetal_test(android_test SOURCES android_test.cpp LIBS moonpetal_android moonpetal_game engine)
target_compile_definitions(android_test PRIVATE
  MOONPETAL_ANDROID_HOST_CLASS="${MOONPETAL_ANDROID_HOST_CLASS}")
