velmor_add_bench(bench_frontend SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/frontend_bench.cpp LIBS velmor_app)
