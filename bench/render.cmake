# The CPU renderer and PNG codec side by side with pixman and cairo (the peers are only needed here).
pkg_check_modules(RENDER_BENCH_PEERS REQUIRED IMPORTED_TARGET pixman-1 cairo)
moonpetal_bench(render_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/render_bench.cpp
  LIBS engine_render PkgConfig::RENDER_BENCH_PEERS PNG::PNG
)
# The benchmarks choose the renderer's kernel paths (an internal header of the render module).
target_include_directories(render_bench PRIVATE ${PROJECT_SOURCE_DIR}/engine/src/render)
