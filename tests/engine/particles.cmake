moonpetal_test(particles_test SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/particles_test.cpp
               LIBS engine_particles engine_plist engine_render PkgConfig::PLIST ZLIB::ZLIB)
