// Feeds arbitrary bytes to the zip reader: loading, taking every entry out, the safe name, and
// saving what was loaded. Only the library's own exceptions may come out; a crash, a sanitizer
// report or any other exception is a finding.
#include <cstddef>
#include <cstdint>

#include "core/model/uLUMOZip.h"
#include "platform/Exceptions.h"
#include "platform/Streams.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace lumo;
  TMemoryStream in;
  in.WriteBuffer(data, size);
  in.SetPosition(0);
  TLUMOZipArchive::IsStreamZipArchive(in);
  TLUMOZipArchive archive;
  bool loaded = false;
  try {
    archive.LoadFromStream(in);
    loaded = true;
  } catch (const Exception&) {
  }
  for (int i = 0; i < archive.Files().Count(); ++i) {
    TLUMOZipFile& f = *archive.Files().Objects(i);
    f.SafeFileName();
    TMemoryStream out;
    try {
      f.GetUncompressedStream(out);
    } catch (const Exception&) {
    }
    if (out.Size() > f.FileInfo.CommonFileHeader.UncompressedSize) __builtin_trap();  // inflated past its size
  }
  if (loaded) {
    // What loaded saves again, and the saved form loads with as many entries.
    TMemoryStream saved;
    archive.SaveToStream(saved);
    saved.SetPosition(0);
    TLUMOZipArchive again;
    again.LoadFromStream(saved);
    if (again.Files().Count() != archive.Files().Count()) __builtin_trap();
  }
  return 0;
}
