lumo_add_bench(lumo_merchantdata_envelope_bench SOURCES merchantdata_envelope_bench.cpp AllocationCount.cpp MaxServerReply.cpp
  LIBS LumoApi1 LibXml2::LibXml2 ZLIB::ZLIB)
