#pragma once
// The FileTransfer schema classes (unit eBayFileTransferAPI): one class per type of the
// FileTransfer schema, generated at build time from schemas/filetransfer.schema, registered by
// name when LumoApi1 loads.
#include "gen/filetransfer/FileTransferSchema.h"
