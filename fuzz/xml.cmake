lumo_add_fuzzer(xml_reader_fuzz SOURCES xml_reader_fuzz.cpp
  ${CMAKE_SOURCE_DIR}/tests/xml/XmlSchema.cpp)
