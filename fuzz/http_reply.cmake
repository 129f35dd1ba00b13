# Raw HTTP replies from a loopback server in the fuzzer's process, through each transport.
lumo_add_fuzzer(http_reply_fuzz SOURCES http_reply_fuzz.cpp)
