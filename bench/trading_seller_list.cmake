# A GetSellerList reply of more than 20 MB built from the Trading classes, read into its response
# class beside libxml2's raw SAX2 parse.
lumo_add_bench(lumo_trading_seller_list_bench
  SOURCES trading_seller_list_bench.cpp AllocationCount.cpp MaxServerReply.cpp
  LIBS LumoApi1 LibXml2::LibXml2 ZLIB::ZLIB)
