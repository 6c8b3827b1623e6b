velmor_add_bench(bench_parking SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/parking_bench.cpp LIBS velmor_app)
