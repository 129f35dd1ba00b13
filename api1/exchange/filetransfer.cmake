# The FileTransfer schema classes (unit eBayFileTransferAPI) and its engine and component.
lumo_generate_schema(TARGET LumoApi1 SERVICE FileTransfer
  SCHEMA "${CMAKE_SOURCE_DIR}/schemas/filetransfer.schema"
  SHARDS 1
  EXPORT LUMO_API1_API)
target_sources(LumoApi1 PRIVATE
  "${CMAKE_CURRENT_LIST_DIR}/eBayFileTransferIntf.cpp"
  "${CMAKE_CURRENT_LIST_DIR}/eBayFileTransfer.cpp")
