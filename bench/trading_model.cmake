lumo_add_bench(lumo_trading_model_bench
  SOURCES trading_model_bench.cpp AllocationCount.cpp
  LIBS LumoApi1 LibXml2::LibXml2)
