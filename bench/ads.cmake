velmor_add_bench(bench_ads SOURCES ${CMAKE_CURRENT_LIST_DIR}/ads_bench.cpp LIBS platform_ads)
