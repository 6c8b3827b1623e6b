velmor_add_bench(bench_tools SOURCES ${CMAKE_CURRENT_LIST_DIR}/tools_bench.cpp LIBS velmor_tools)
