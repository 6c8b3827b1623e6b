velmor_add_bench(bench_race SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/race_bench.cpp LIBS velmor_app)
