#pragma once
// A small PKZIP archive held in memory: single-disk archives of deflated entries are written;
// archives of deflated or stored entries are read by walking their local headers in file order.
// Reading is strict: an entry's CRC-32 and sizes are checked when its content is taken out, and
// what this archive cannot read correctly (data descriptors, encryption, other methods, ZIP64)
// is refused with EZipError rather than read wrongly.
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/Exceptions.h"
#include "platform/Export.h"
#include "platform/Streams.h"

namespace lumo {

// An archive or entry that cannot be read or written correctly.
class LUMO_CORE_API EZipError : public Exception {
public:
  using Exception::Exception;
  ~EZipError() override;
};

inline constexpr std::uint32_t kZipLocalHeaderSignature = 0x04034B50;
inline constexpr std::uint32_t kZipCentralHeaderSignature = 0x02014B50;
inline constexpr std::uint32_t kZipEndOfCentralDirSignature = 0x06054B50;

// The 26 bytes that local headers and central-directory entries share, in file order.
struct TLUMOCommonFileHeader {
  std::uint16_t VersionNeededToExtract = 0;
  std::uint16_t GeneralPurposeBitFlag = 0;
  std::uint16_t CompressionMethod = 0;
  std::uint32_t LastModFileTimeDate = 0;  // MS-DOS time in the low 16 bits, date in the high 16
  std::uint32_t Crc32 = 0;
  std::uint32_t CompressedSize = 0;
  std::uint32_t UncompressedSize = 0;
  std::uint16_t FilenameLength = 0;
  std::uint16_t ExtraFieldLength = 0;
};

// An entry's local header and its data as stored (raw deflate, or the bytes of a stored entry).
struct TLUMOLocalFile {
  std::uint32_t LocalFileHeaderSignature = 0;
  TLUMOCommonFileHeader CommonFileHeader;
  std::string filename;  // the name's bytes as stored, in the library's 8-bit code page
  std::string extrafield;
  TMemoryStream CompressedData;
};

// An entry's central-directory record.
struct TLUMOLocaDir {
  std::uint32_t CentralFileHeaderSignature = 0;
  std::uint16_t VersionMadeBy = 0;
  TLUMOCommonFileHeader CommonFileHeader;
  std::uint16_t FileCommentLength = 0;
  std::uint16_t DiskNumberStart = 0;
  std::uint16_t InternalFileAttributes = 0;
  std::uint32_t ExternalFileAttributes = 0;
  std::uint32_t RelativeOffsetOfLocalHeader = 0;
  std::string filename;
  std::string extrafield;
  std::string fileComment;
};

// The 22-byte end record, as written.
struct TLUMOEndOfCentralDir {
  std::uint32_t EndOfCentralDirSignature = 0;
  std::uint16_t NumberOfThisDisk = 0;
  std::uint16_t NumberOfTheDiskWithTheStart = 0;
  std::uint16_t TotalNumberOfEntriesOnThisDisk = 0;
  std::uint16_t TotalNumberOfEntries = 0;
  std::uint32_t SizeOfTheCentralDirectory = 0;
  std::uint32_t OffsetOfStartOfCentralDirectory = 0;
  std::uint16_t ZipfileCommentLength = 0;
};

// One entry; its content is kept compressed.
class LUMO_CORE_API TLUMOZipFile {
public:
  TLUMOZipFile() = default;
  TLUMOZipFile(const TLUMOZipFile&) = delete;
  TLUMOZipFile& operator=(const TLUMOZipFile&) = delete;

  TLUMOLocalFile FileInfo;
  TLUMOLocaDir DirInfo;

  // Sets the content to the whole of `Stream` (read from position 0), deflated at once, and
  // fills both headers (time stamp of now, CRC-32, sizes). EZipError for content of 4 GiB or more.
  void SetUncompressedStream(TStream& Stream);
  // Writes the content at `Stream`'s position and leaves the position after it. EZipError when
  // the entry cannot be read (encrypted, unknown method, ZIP64 size) or its data does not match
  // its header (damaged data, CRC-32 or size mismatch); inflating stops at the declared size.
  void GetUncompressedStream(TStream& Stream);

  // The entry name's last component (after the last '/', '\' or ':'), as UTF-8 text; empty when
  // that is "", "." or "..", or holds a control character. The only name safe to save under.
  std::string SafeFileName() const;
  // Writes the content into `Folder` under SafeFileName(), replacing a file of that name, and
  // answers the path written. Nothing is left behind when the content fails its checks.
  // EZipError when the entry has no safe name; EFCreateError when the file cannot be made.
  std::string ExtractToFolder(const std::string& Folder);
};

// The entries of an archive in archive order: each entry's name (as UTF-8 text) and the entry.
class LUMO_CORE_API TLUMOZipFileList {
public:
  int Count() const noexcept { return static_cast<int>(items_.size()); }
  const std::string& Strings(int index) const;  // EListError when out of range
  TLUMOZipFile* Objects(int index) const;       // EListError when out of range

private:
  friend class TLUMOZipArchive;
  std::vector<std::pair<std::string, std::unique_ptr<TLUMOZipFile>>> items_;
};

class LUMO_CORE_API TLUMOZipArchive {
public:
  TLUMOZipArchive() = default;
  TLUMOZipArchive(const TLUMOZipArchive&) = delete;
  TLUMOZipArchive& operator=(const TLUMOZipArchive&) = delete;
  ~TLUMOZipArchive();

  // Appends an entry named `Name` (bytes in the library's 8-bit code page) whose content is the
  // whole of `Stream`; `FAttribute` becomes its external attributes. On failure the archive is
  // unchanged and the error passes on (EZipError for a name over 65,535 bytes).
  void AddFile(const std::string& Name, TStream& Stream, std::uint32_t FAttribute);
  void ClearFiles();

  // Writes the archive at the stream's position; offsets count from the stream's start.
  // EZipError, before anything is written, when the archive does not fit the 32-bit format.
  void SaveToStream(TStream& ZipFileStream);
  // Replaces the file once the whole archive is written (readers never see half an archive).
  void SaveToFile(const std::string& filename);
  // Replaces the entries by those read from the stream's position onward: the first local
  // header at a 4-byte step, the local entries, their central records and the end record.
  // Data without a local header signature gives an empty archive. A cut or inconsistent archive
  // raises (EReadError, EListError or EZipError); entries read before the fault stay in Files.
  void LoadFromStream(TStream& ZipFileStream);
  void LoadFromFile(const std::string& filename);

  // Whether the stream (or file) begins with a local header signature; the position is kept.
  static bool IsStreamZipArchive(TStream& Stream);
  static bool IsFileZipArchive(const std::string& FileName);  // EFOpenError when unreadable

  const TLUMOZipFileList& Files() const noexcept { return FFiles; }

private:
  TLUMOZipFileList FFiles;
};

// The PKZIP CRC-32 of the whole stream, from position 0; the position ends at the end.
LUMO_CORE_API std::uint32_t CRC32b(TStream& Stream);

}  // namespace lumo
