find_package(RapidJSON REQUIRED CONFIG)
lumo_add_bench(lumo_clientalert_bench
  SOURCES clientalert_bench.cpp
  LIBS LumoApi1)
