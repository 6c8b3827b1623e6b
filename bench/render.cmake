velmor_add_bench(bench_render SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/render_bench.cpp LIBS velmor_app)
if(TARGET bench_render)
  # The tests' private X server (Xvfb with Mesa's software GL) draws the frames.
  target_include_directories(bench_render PRIVATE ${CMAKE_SOURCE_DIR}/tests)
endif()
