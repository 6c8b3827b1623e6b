velmor_add_bench(bench_content SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/content_bench.cpp LIBS platform_content)
