lumo_add_bench(lumo_xml_bench SOURCES xml_bench.cpp AllocationCount.cpp MaxServerReply.cpp LIBS LibXml2::LibXml2 ZLIB::ZLIB)
