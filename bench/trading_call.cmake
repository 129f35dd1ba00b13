# One small Trading call on loopback over each transport, beside a bare libcurl POST.
if(TARGET lumo_test_support)
  lumo_add_bench(lumo_trading_call_bench SOURCES trading_call_bench.cpp
    LIBS LumoApi1 lumo_test_support CURL::libcurl)
else()
  message(STATUS "lumo_trading_call_bench needs the loopback server of the tests (LUMO_TESTS=ON): not built")
endif()
