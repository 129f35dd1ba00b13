# The 10.6 MB Finding reply read into its response class, beside libxml2's raw SAX2 parse.
lumo_add_bench(lumo_finding_read_bench
  SOURCES finding_read_bench.cpp AllocationCount.cpp MaxServerReply.cpp
  LIBS LumoApi1 LibXml2::LibXml2 ZLIB::ZLIB)
