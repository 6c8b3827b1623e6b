velmor_add_bench(bench_audio SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/audio_bench.cpp LIBS platform_audio)
