# FileTransfer's download reply: the package split and the unpacking of its archive.
lumo_add_fuzzer(download_fuzz SOURCES download_fuzz.cpp LIBS LumoApi1)
target_compile_options(LumoApi1 PRIVATE -fsanitize=fuzzer-no-link)
