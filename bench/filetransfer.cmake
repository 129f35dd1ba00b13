# A 100 MB file uploaded and downloaded through FileTransfer on loopback, beside bare libcurl.
if(TARGET lumo_test_support)
  lumo_add_bench(lumo_filetransfer_bench SOURCES filetransfer_bench.cpp AllocationCount.cpp
    LIBS LumoApi1 lumo_test_support CURL::libcurl LibXml2::LibXml2)
else()
  message(STATUS "lumo_filetransfer_bench needs the loopback server of the tests (LUMO_TESTS=ON): not built")
endif()
