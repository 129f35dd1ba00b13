# The XML services' reply step into their response classes, written back and read again.
lumo_add_fuzzer(service_reply_fuzz SOURCES service_reply_fuzz.cpp LIBS LumoApi1 LumoApi2)
target_compile_options(LumoApi2 PRIVATE -fsanitize=fuzzer-no-link)
