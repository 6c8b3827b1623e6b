velmor_add_bench(bench_app SOURCES ${CMAKE_CURRENT_LIST_DIR}/app_bench.cpp LIBS velmor_app)
