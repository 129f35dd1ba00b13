# The peak memory of one gzip reply that inflates a thousandfold, over each transport.
if(TARGET lumo_test_support)
  lumo_add_bench(lumo_reply_memory_bench SOURCES reply_memory_bench.cpp AllocationCount.cpp
    LIBS LumoApi1 lumo_test_support LibXml2::LibXml2 ZLIB::ZLIB)
else()
  message(STATUS "lumo_reply_memory_bench needs the loopback server of the tests (LUMO_TESTS=ON): not built")
endif()
