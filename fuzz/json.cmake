# The client-alert JSON-to-XML conversion, compiled in with the core run-time it stands on.
find_package(RapidJSON REQUIRED CONFIG)
lumo_add_fuzzer(json_fuzz SOURCES json_fuzz.cpp ${CMAKE_SOURCE_DIR}/api1/exchange/uLUMOJson.cpp)
