# Timings are reported, never asserted: bench/*.cpp form one Google Benchmark program.
include(cmake/SharedCode.cmake)
find_package(benchmark REQUIRED)

file(GLOB BRELVANIX_BENCH_SOURCES CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/bench/*.cpp")
if(BRELVANIX_BENCH_SOURCES)
    add_executable(brelvanix_bench ${BRELVANIX_BENCH_SOURCES})
    brelvanix_use_shared_code(brelvanix_bench)
    target_link_libraries(brelvanix_bench PRIVATE benchmark::benchmark_main)
endif()
