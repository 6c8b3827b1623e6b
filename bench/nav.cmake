velmor_add_bench(bench_nav SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/nav_bench.cpp LIBS platform_nav)
