velmor_add_bench(bench_vehicle SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/vehicle_bench.cpp LIBS platform_vehicle)
