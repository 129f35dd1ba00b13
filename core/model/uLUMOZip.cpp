/*
 * Builds, writes and reads ZIP archives whose entries stay compressed in memory. On the way in,
 * AddFile has SetUncompressedStream deflate the content and fill both headers, and SaveToStream
 * then lays out local entries, central records and the end record in two passes, one to check and
 * one to write. On the way out, LoadFromStream walks the local headers in order, pairs each
 * central record with the entry at the same position, and leaves content unchecked until
 * GetUncompressedStream inflates it and compares size and CRC-32. SaveToFile and ExtractToFolder
 * both go through replaceFile, so a target is replaced only after its new content is complete.
 * Integers are converted byte by byte as little-endian, whatever the host's byte order.
 */
#include "core/model/uLUMOZip.h"

#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <random>
#include <string_view>

#include "platform/AnsiText.h"

namespace lumo {

// Defined here rather than in the header so that the class's vtable and type information have one
// home, which lets other libraries catch EZipError as the same type.
EZipError::~EZipError() = default;

namespace {

constexpr std::uint16_t kVersion = 20;
constexpr std::uint16_t kStored = 0;
constexpr std::uint16_t kDeflated = 8;
constexpr std::uint16_t kFlagEncrypted = 0x0001;
constexpr std::uint16_t kFlagDataDescriptor = 0x0008;
constexpr std::uint16_t kFlagStrongEncryption = 0x0040;
constexpr std::uint32_t kZip64EndSignature = 0x06064B50;
// 0xFFFFFFFF in a size or offset means "see the ZIP64 record": not a value this format can hold.
constexpr std::uint64_t kMax32 = 0xFFFFFFFEu;
constexpr std::size_t kCommonSize = 26;
// A local header is 30 bytes before its name: the signature and the 26 shared bytes. A central
// record is 46: signature, version made by, the shared bytes, and 14 more bytes of fields.
// SaveToStream computes offsets from these sizes, so they must agree with what it writes.
constexpr std::size_t kLocalFixed = 4 + kCommonSize;
constexpr std::size_t kCentralFixed = 46;
constexpr std::size_t kEndSize = 22;
constexpr std::size_t kChunk = 65536;

std::uint16_t get16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
std::uint32_t get32(const std::uint8_t* p) {
  // Each byte is widened to unsigned 32 bits before shifting, because a byte of 0x80 or more
  // shifted by 24 would not fit a signed int. For example, the bytes 50 4B 03 04 give 0x04034B50.
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
void put16(std::string& b, std::uint16_t v) {
  b += static_cast<char>(v & 0xFF);
  b += static_cast<char>(v >> 8);
}
void put32(std::string& b, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// Must append the fields in the same order and widths as getCommon reads them. Writing field by
// field avoids the padding that the struct has in memory.
void putCommon(std::string& b, const TLUMOCommonFileHeader& h) {
  put16(b, h.VersionNeededToExtract);
  put16(b, h.GeneralPurposeBitFlag);
  put16(b, h.CompressionMethod);
  put32(b, h.LastModFileTimeDate);
  put32(b, h.Crc32);
  put32(b, h.CompressedSize);
  put32(b, h.UncompressedSize);
  put16(b, h.FilenameLength);
  put16(b, h.ExtraFieldLength);
}

// The caller must supply 26 readable bytes. Offsets are the running sum of the field widths: three
// 2-byte fields bring the time stamp to 6, and four 4-byte fields from there bring the name length
// to 22.
TLUMOCommonFileHeader getCommon(const std::uint8_t* p) {
  TLUMOCommonFileHeader h;
  h.VersionNeededToExtract = get16(p);
  h.GeneralPurposeBitFlag = get16(p + 2);
  h.CompressionMethod = get16(p + 4);
  h.LastModFileTimeDate = get32(p + 6);
  h.Crc32 = get32(p + 10);
  h.CompressedSize = get32(p + 14);
  h.UncompressedSize = get32(p + 18);
  h.FilenameLength = get16(p + 22);
  h.ExtraFieldLength = get16(p + 24);
  return h;
}

// Reads a 4-byte word; false when fewer than 4 bytes are left.
bool readWord(TStream& s, std::uint32_t& word) {
  std::uint8_t b[4];
  // A short tail of one to three bytes is consumed and reported as false, and `word` keeps its old
  // value, so callers that go on must set it themselves.
  if (s.Read(b, 4) != 4) return false;
  word = get32(b);
  return true;
}

// The callers pass 16-bit lengths from headers, so the string allocated before reading is at most
// 65,535 bytes. A length of zero leaves the stream alone.
std::string readBytes(TStream& s, std::size_t n) {
  std::string out(n, '\0');
  if (n) s.ReadBuffer(out.data(), n);
  return out;
}

// An entry name fit for a message: UTF-8, control characters shown as '?'.
std::string shown(const std::string& raw) {
  constexpr std::size_t kShown = 200;
  // The cut is made on the raw 8-bit name, before conversion, so it cannot split a UTF-8 sequence.
  // The replacement loop below touches only bytes under 0x80, which are never part of a multi-byte
  // sequence.
  std::string s = AnsiToUtf8(std::string_view(raw).substr(0, kShown));
  if (raw.size() > kShown) s += "...";
  for (char& c : s)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  return "Zip entry \"" + s + "\"";
}

[[noreturn]] void fail(const std::string& raw, const std::string& what) {
  throw EZipError(shown(raw) + " " + what);
}

[[noreturn]] void badIndex(std::int64_t index) {
  throw EListError("List index out of bounds (" + std::to_string(index) + ")");
}

// Packs local time into the MS-DOS form, with the date in the high half and the time in the low
// half. For 2024-03-15 13:45:30 the date is 44*512 + 3*32 + 15 = 0x586F and the time 13*2048 +
// 45*32 + 15 = 0x6DAF, giving 0x586F6DAF. Seconds are halved, so odd seconds round down.
std::uint32_t dosTimeDateNow() {
  const std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  const int year = tm.tm_year + 1900;
  // The format spans 1980 to 2107; a clock outside it gets the nearest end.
  if (year < 1980) return (1u << 5 | 1u) << 16;
  if (year > 2107) return (127u << 9 | 12u << 5 | 31u) << 16 | (23u << 11 | 59u << 5 | 29u);
  const auto date = static_cast<std::uint32_t>((year - 1980) * 512 + (tm.tm_mon + 1) * 32 + tm.tm_mday);
  const auto time = static_cast<std::uint32_t>(tm.tm_hour * 2048 + tm.tm_min * 32 + tm.tm_sec / 2);
  return date << 16 | time;
}

// Used for the zlib set-up calls, where anything but Z_OK is fatal. The compression loops judge
// their own results, because Z_STREAM_END and Z_BUF_ERROR are normal there.
void zlibCheck(int rc, const char* what) {
  if (rc != Z_OK) throw EZipError(std::string("Zip ") + what + " failed (zlib error " + std::to_string(rc) + ")");
}

// Raw deflate (level 1, memory level 9, 32 KiB window without header) of `count` bytes of `in`
// into `out`, with the CRC-32 of what was read.
std::uint32_t deflateInto(TStream& in, std::int64_t count, TMemoryStream& out) {
  z_stream zs{};
  // The negative window size asks zlib for a raw stream without its own header and checksum, as
  // ZIP entries require. inflateInto must use the same setting.
  zlibCheck(deflateInit2(&zs, 1, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY), "compression");
  // Declared only after set-up has succeeded, so the zlib state is released on return and also
  // when a stream call below throws.
  struct End {
    z_stream* z;
    ~End() { deflateEnd(z); }
  } end{&zs};
  uLong crc = crc32(0, nullptr, 0);
  Bytef src[kChunk];
  Bytef dst[kChunk];
  std::int64_t left = count;
  int flush = Z_NO_FLUSH;
  // The body runs at least once, so empty input still reaches deflate with Z_FINISH and yields a
  // valid stream that is short but not empty.
  do {
    // Content of 150,000 bytes is taken as 65,536, 65,536 and 18,928 bytes. `left` reaches zero
    // with the third chunk, which is therefore the one passed with Z_FINISH.
    const auto n = static_cast<uInt>(std::min<std::int64_t>(left, kChunk));
    in.ReadBuffer(src, n);
    left -= n;
    crc = crc32(crc, src, n);
    flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
    zs.next_in = src;
    zs.avail_in = n;
    // Drains the output until deflate leaves room in the buffer, which shows that it has consumed
    // the chunk and has nothing pending. If the last call filled the buffer exactly, the next may
    // answer Z_BUF_ERROR, which is harmless, so only Z_STREAM_ERROR is treated as failure.
    do {
      zs.next_out = dst;
      zs.avail_out = kChunk;
      if (deflate(&zs, flush) == Z_STREAM_ERROR) throw EZipError("Zip compression failed");
      out.WriteBuffer(dst, kChunk - zs.avail_out);
    } while (zs.avail_out == 0);
  } while (flush != Z_FINISH);
  return static_cast<std::uint32_t>(crc);
}

// Raw inflate of `data` into `target`, never past `limit` bytes. Answers the CRC-32 and the
// number of bytes written; raises when the data is damaged, ends early or has bytes after
// its end.
std::uint32_t inflateInto(const std::string& raw, const std::uint8_t* data, std::size_t size,
                          std::uint32_t limit, TStream& target, std::uint64_t& written) {
  z_stream zs{};
  zlibCheck(inflateInit2(&zs, -15), "decompression");
  struct End {
    z_stream* z;
    ~End() { inflateEnd(z); }
  } end{&zs};
  uLong crc = crc32(0, nullptr, 0);
  Bytef dst[kChunk];
  // The cast is needed because zlib may declare its input pointer non-const; inflate does not
  // write through it.
  zs.next_in = const_cast<Bytef*>(data);
  zs.avail_in = static_cast<uInt>(size);
  for (;;) {
    zs.next_out = dst;
    zs.avail_out = kChunk;
    const int rc = inflate(&zs, Z_NO_FLUSH);
    // Z_BUF_ERROR means no progress was possible and does not by itself show damage. If it comes
    // from input running out, the early-end check further down raises.
    if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR) fail(raw, "has damaged compressed data");
    const std::size_t n = kChunk - zs.avail_out;
    // Tested before the write, so the target never receives more than `limit` bytes however far
    // the data would expand. `written` is added to, so the caller must start it at zero.
    if (written + n > limit) fail(raw, "inflates to more than its declared size");
    target.WriteBuffer(dst, n);
    crc = crc32(crc, dst, static_cast<uInt>(n));
    written += n;
    if (rc == Z_STREAM_END) break;
    // Room left in the output with no input left means inflate wanted more data. A full output
    // buffer proves nothing, since inflate may still hold pending output, so the loop goes round
    // again.
    if (zs.avail_out != 0 && zs.avail_in == 0) fail(raw, "has compressed data that ends early");
  }
  if (zs.avail_in != 0) fail(raw, "has bytes after the end of its compressed data");
  return static_cast<std::uint32_t>(crc);
}

// What keeps the loader from finding where an entry's data ends.
void checkLocatable(const std::string& raw, const TLUMOCommonFileHeader& h) {
  // With this flag the local header need not carry the real sizes, and LoadFromStream depends on
  // CompressedSize to step to the next header. An entry that is also encrypted is reported as
  // encrypted, the more useful reason.
  if (h.GeneralPurposeBitFlag & kFlagDataDescriptor)
    fail(raw, h.GeneralPurposeBitFlag & kFlagEncrypted
                  ? "is encrypted, which is not supported"
                  : "keeps its CRC-32 and sizes in a data descriptor, which is not supported");
  if (h.CompressedSize > kMax32) fail(raw, "has sizes over 32 bits (ZIP64), which is not supported");
}

// What keeps an entry's content from being read correctly.
void checkReadable(const std::string& raw, const TLUMOCommonFileHeader& h) {
  // The loader applies only checkLocatable, so an archive holding an encrypted entry or one with
  // an unknown method can still load and be listed. The refusal here comes when that entry's
  // content is requested.
  checkLocatable(raw, h);
  if (h.GeneralPurposeBitFlag & (kFlagEncrypted | kFlagStrongEncryption))
    fail(raw, "is encrypted, which is not supported");
  if (h.CompressionMethod != kStored && h.CompressionMethod != kDeflated)
    fail(raw, "uses compression method " + std::to_string(h.CompressionMethod) + ", which is not supported");
  if (h.UncompressedSize > kMax32) fail(raw, "has sizes over 32 bits (ZIP64), which is not supported");
}

// Runs `write` on a new file beside `path`, then puts it in place of `path`; on failure the
// new file is removed and `path` is untouched.
void replaceFile(const std::string& path, const std::function<void(TStream&)>& write) {
  std::string tmp;
  int fd = -1;
  std::random_device rd;
  // O_EXCL makes open fail with EEXIST if the name is taken, so an existing file is never reused.
  // Only that error leads to another random suffix, up to 16 tries; any other error would recur
  // and ends the loop at once.
  for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, ".~%08x", rd());
    // The temporary name stays in the target's own directory because rename replaces a file
    // atomically only within one file system.
    tmp = path + suffix;
    fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) throw EFCreateError("Cannot create file \"" + path + "\". " + std::strerror(errno));
  ::close(fd);
  try {
    // The stream is scoped to the try block, so it is closed before the rename below, and also
    // before the handler removes the file.
    TFileStream f(tmp, fmOpenWrite);
    write(f);
  } catch (...) {
    ::unlink(tmp.c_str());
    throw;
  }
  if (::rename(tmp.c_str(), path.c_str()) != 0) {
    // errno is saved first because unlink may overwrite it before the message is built.
    const int e = errno;
    ::unlink(tmp.c_str());
    throw EFCreateError("Cannot create file \"" + path + "\". " + std::strerror(e));
  }
}

}  // namespace

// ---- entries ---------------------------------------------------------------------------------

void TLUMOZipFile::SetUncompressedStream(TStream& Stream) {
  // The caller must have set FileInfo.filename already, since its length and bytes are copied into
  // both headers below. AddFile does so and has checked that the length fits 16 bits.
  // ExternalFileAttributes is left alone, so AddFile can set it beforehand.
  Stream.SetPosition(0);
  const std::int64_t size = Stream.Size();
  if (size < 0 || static_cast<std::uint64_t>(size) > kMax32)
    fail(FileInfo.filename, "is 4 GiB or larger, which this archive cannot hold");
  TMemoryStream packed;
  // Packed into a separate stream, because writing straight into CompressedData would destroy the
  // old content if compression failed halfway.
  const std::uint32_t crc = deflateInto(Stream, size, packed);
  if (static_cast<std::uint64_t>(packed.Size()) > kMax32)
    fail(FileInfo.filename, "compresses to 4 GiB or more, which this archive cannot hold");

  // Nothing changes until the content is packed, so a failure leaves the entry as it was.
  FileInfo.CompressedData.Clear();
  FileInfo.CompressedData.WriteBuffer(packed.Memory(), static_cast<std::size_t>(packed.Size()));
  FileInfo.CompressedData.SetPosition(0);
  TLUMOCommonFileHeader& h = FileInfo.CommonFileHeader;
  FileInfo.LocalFileHeaderSignature = kZipLocalHeaderSignature;
  h.VersionNeededToExtract = kVersion;
  h.GeneralPurposeBitFlag = 0;
  h.CompressionMethod = kDeflated;
  h.LastModFileTimeDate = dosTimeDateNow();
  h.Crc32 = crc;
  h.CompressedSize = static_cast<std::uint32_t>(packed.Size());
  h.UncompressedSize = static_cast<std::uint32_t>(size);
  h.FilenameLength = static_cast<std::uint16_t>(FileInfo.filename.size());
  h.ExtraFieldLength = static_cast<std::uint16_t>(FileInfo.extrafield.size());

  DirInfo.CentralFileHeaderSignature = kZipCentralHeaderSignature;
  DirInfo.VersionMadeBy = kVersion;
  DirInfo.CommonFileHeader = h;
  DirInfo.FileCommentLength = 0;
  DirInfo.DiskNumberStart = 0;
  DirInfo.InternalFileAttributes = 0;
  // Only a placeholder: SaveToStream computes the real offset each time the archive is written.
  DirInfo.RelativeOffsetOfLocalHeader = 0;
  DirInfo.filename = FileInfo.filename;
  DirInfo.extrafield = FileInfo.extrafield;
  DirInfo.fileComment.clear();
}

void TLUMOZipFile::GetUncompressedStream(TStream& Stream) {
  const TLUMOCommonFileHeader& h = FileInfo.CommonFileHeader;
  const std::string& raw = FileInfo.filename;
  checkReadable(raw, h);
  const std::size_t held = static_cast<std::size_t>(FileInfo.CompressedData.Size());
  // FileInfo is public, so the data and the header can be changed apart from each other. This
  // check also keeps the length within the 32 bits that the zlib calls below accept.
  if (held != h.CompressedSize) fail(raw, "holds other data than its compressed size says");
  const std::uint8_t* data = FileInfo.CompressedData.Memory();

  std::uint32_t crc = 0;
  std::uint64_t written = 0;
  // Both sizes must be zero. A deflated entry with no data but a declared size falls through to
  // inflateInto and is refused as ending early, while an empty entry must still have a CRC-32 of
  // zero to pass below.
  if (held == 0 && h.UncompressedSize == 0) {
    // No data at all: an empty entry, whatever its method (folders written by other tools).
  } else if (h.CompressionMethod == kStored) {
    if (held != h.UncompressedSize) fail(raw, "is stored but its two sizes differ");
    Stream.WriteBuffer(data, held);
    crc = static_cast<std::uint32_t>(crc32(crc32(0, nullptr, 0), data, static_cast<uInt>(held)));
    written = held;
  } else {
    crc = inflateInto(raw, data, held, h.UncompressedSize, Stream, written);
  }
  // These checks come after the content has gone to `Stream`, so a caller must discard the output
  // when this raises. ExtractToFolder gets that from replaceFile, which deletes the temporary
  // file.
  if (written != h.UncompressedSize) fail(raw, "inflates to another size than it declares");
  if (crc != h.Crc32) fail(raw, "fails its CRC-32 check");
}

std::string TLUMOZipFile::SafeFileName() const {
  const std::string_view raw = FileInfo.filename;
  // Cutting at the last separator of any kind drops folders, drive letters and parent steps
  // together: "a/../c:x.txt" gives "x.txt". A folder entry such as "docs/" leaves nothing and so
  // has no name.
  const std::size_t cut = raw.find_last_of("/\\:");
  const std::string_view last = cut == std::string_view::npos ? raw : raw.substr(cut + 1);
  if (last.empty() || last == "." || last == "..") return {};
  for (const char ch : last) {
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) return {};  // C0, DEL and, in this code page, C1
  }
  return AnsiToUtf8(last);
}

std::string TLUMOZipFile::ExtractToFolder(const std::string& Folder) {
  const std::string name = SafeFileName();
  if (name.empty()) fail(FileInfo.filename, "has no name that is safe to save under");
  // An empty folder gives a relative path, so the file goes to the current directory. Since
  // folders in entry names are dropped, "a/x.txt" and "b/x.txt" extract to the same path and the
  // later one replaces the earlier.
  std::string path = Folder;
  if (!path.empty() && path.back() != '/') path += '/';
  path += name;
  replaceFile(path, [this](TStream& out) { GetUncompressedStream(out); });
  return path;
}

// ---- the list of entries ---------------------------------------------------------------------

const std::string& TLUMOZipFileList::Strings(int index) const {
  if (index < 0 || index >= Count()) badIndex(index);
  return items_[static_cast<std::size_t>(index)].first;
}

// The list keeps ownership. The pointer survives later AddFile calls, because entries live on the
// heap and only their owners move when the vector grows, but not ClearFiles or a new load.
TLUMOZipFile* TLUMOZipFileList::Objects(int index) const {
  if (index < 0 || index >= Count()) badIndex(index);
  return items_[static_cast<std::size_t>(index)].second.get();
}

// ---- the archive -----------------------------------------------------------------------------

TLUMOZipArchive::~TLUMOZipArchive() { ClearFiles(); }

void TLUMOZipArchive::AddFile(const std::string& Name, TStream& Stream, std::uint32_t FAttribute) {
  if (Name.size() > 0xFFFF) fail(Name, "has a name over 65,535 bytes, which this archive cannot hold");
  auto entry = std::make_unique<TLUMOZipFile>();
  entry->FileInfo.filename = Name;
  entry->DirInfo.ExternalFileAttributes = FAttribute;
  entry->SetUncompressedStream(Stream);
  // Added last, once compression has succeeded, so a failure above frees the entry and leaves the
  // list as it was. The list shows the UTF-8 form of the name, while the headers keep the original
  // bytes.
  FFiles.items_.emplace_back(AnsiToUtf8(Name), std::move(entry));
}

void TLUMOZipArchive::ClearFiles() {
  while (!FFiles.items_.empty()) FFiles.items_.pop_back();
}

void TLUMOZipArchive::SaveToStream(TStream& ZipFileStream) {
  const auto& items = FFiles.items_;
  if (items.size() > 0xFFFF) throw EZipError("Zip archive has more than 65,535 entries, which it cannot hold");
  // Check everything first, so that an archive that does not fit leaves the target untouched.
  std::vector<std::uint32_t> offsets;
  offsets.reserve(items.size());
  std::uint64_t pos = static_cast<std::uint64_t>(ZipFileStream.Position());
  std::uint64_t centralSize = 0;
  for (const auto& item : items) {
    const TLUMOLocalFile& l = item.second->FileInfo;
    const TLUMOLocaDir& d = item.second->DirInfo;
    // The fields are public and may have been edited since they were filled. A length that
    // disagrees with its data would shift everything after it and make the archive unreadable.
    if (l.LocalFileHeaderSignature != kZipLocalHeaderSignature ||
        d.CentralFileHeaderSignature != kZipCentralHeaderSignature ||
        l.CommonFileHeader.FilenameLength != l.filename.size() ||
        l.CommonFileHeader.ExtraFieldLength != l.extrafield.size() ||
        l.CommonFileHeader.CompressedSize != l.CompressedData.View().size() ||
        d.CommonFileHeader.FilenameLength != d.filename.size() ||
        d.CommonFileHeader.ExtraFieldLength != d.extrafield.size() ||
        d.FileCommentLength != d.fileComment.size())
      fail(l.filename, "has headers that do not match its name, fields or data");
    // Checked before the cast, so an offset is never truncated. `pos` starts at the stream's
    // current position, which keeps offsets relative to the stream's start even when the archive
    // follows other data.
    if (pos > kMax32) throw EZipError("Zip archive reaches 4 GiB, which it cannot hold");
    offsets.push_back(static_cast<std::uint32_t>(pos));
    // From position 0, an entry named "a.txt" with 10 packed bytes and no extra field takes 30 + 5
    // + 10 = 45 bytes, so the next header or the central directory starts at 45. Its central
    // record adds 46 + 5 = 51 to `centralSize`.
    pos += kLocalFixed + l.filename.size() + l.extrafield.size() + l.CompressedData.View().size();
    centralSize += kCentralFixed + d.filename.size() + d.extrafield.size() + d.fileComment.size();
  }
  if (pos > kMax32 || centralSize > kMax32)
    throw EZipError("Zip archive reaches 4 GiB, which it cannot hold");

  std::string b;
  for (std::size_t i = 0; i < items.size(); ++i) {
    TLUMOZipFile& f = *items[i].second;
    // Saving updates the entry itself; the loop that builds the central directory reads the offset
    // back from here.
    f.DirInfo.RelativeOffsetOfLocalHeader = offsets[i];
    b.clear();
    put32(b, f.FileInfo.LocalFileHeaderSignature);
    putCommon(b, f.FileInfo.CommonFileHeader);
    b += f.FileInfo.filename;
    b += f.FileInfo.extrafield;
    ZipFileStream.WriteBuffer(b);
    ZipFileStream.WriteBuffer(f.FileInfo.CompressedData.Memory(),
                              static_cast<std::size_t>(f.FileInfo.CompressedData.Size()));
  }
  // After the first pass `pos` is the end of the last entry's data, which is where the central
  // directory begins.
  const auto centralStart = static_cast<std::uint32_t>(pos);
  b.clear();
  for (const auto& item : items) {
    const TLUMOLocaDir& d = item.second->DirInfo;
    put32(b, d.CentralFileHeaderSignature);
    put16(b, d.VersionMadeBy);
    putCommon(b, d.CommonFileHeader);
    put16(b, d.FileCommentLength);
    put16(b, d.DiskNumberStart);
    put16(b, d.InternalFileAttributes);
    put32(b, d.ExternalFileAttributes);
    put32(b, d.RelativeOffsetOfLocalHeader);
    b += d.filename;
    b += d.extrafield;
    b += d.fileComment;
  }
  const auto count = static_cast<std::uint16_t>(items.size());
  // The zeros are the two disk numbers and, at the end, the archive comment length. The count
  // appears twice, for this disk and for the whole archive, and both are equal because only one
  // disk is written.
  put32(b, kZipEndOfCentralDirSignature);
  put16(b, 0);
  put16(b, 0);
  put16(b, count);
  put16(b, count);
  put32(b, static_cast<std::uint32_t>(centralSize));
  put32(b, centralStart);
  put16(b, 0);
  ZipFileStream.WriteBuffer(b);
}

void TLUMOZipArchive::SaveToFile(const std::string& filename) {
  replaceFile(filename, [this](TStream& out) { SaveToStream(out); });
}

void TLUMOZipArchive::LoadFromStream(TStream& ZipFileStream) {
  TStream& s = ZipFileStream;
  // Cleared before reading, so a failed load never leaves entries of the previous archive mixed
  // with new ones.
  ClearFiles();
  const std::int64_t size = s.Size();
  std::uint32_t word = 0;
  do {
    // The search moves four bytes at a time from the current position: a signature 8 bytes ahead
    // is found on the third read, one 6 bytes ahead is passed over. A match that ends exactly at
    // the end of the stream also counts as none, since no header could follow.
    if (!readWord(s, word) || s.Position() >= size) return;
  } while (word != kZipLocalHeaderSignature);

  auto& items = FFiles.items_;
  while (word == kZipLocalHeaderSignature) {
    // The entry belongs to this local pointer until it is complete, so an exception while reading
    // drops it and keeps only the finished ones in the list.
    auto f = std::make_unique<TLUMOZipFile>();
    TLUMOLocalFile& l = f->FileInfo;
    l.LocalFileHeaderSignature = word;
    std::uint8_t hb[kCommonSize];
    s.ReadBuffer(hb, sizeof hb);
    l.CommonFileHeader = getCommon(hb);
    l.filename = readBytes(s, l.CommonFileHeader.FilenameLength);
    l.extrafield = readBytes(s, l.CommonFileHeader.ExtraFieldLength);
    checkLocatable(l.filename, l.CommonFileHeader);
    const std::uint32_t n = l.CommonFileHeader.CompressedSize;
    // The size is the archive's word: check it against what is there before taking memory.
    if (n > size - s.Position()) throw EReadError(shown(l.filename) + " is cut short");
    if (n) l.CompressedData.CopyFrom(s, n);
    l.CompressedData.SetPosition(0);
    items.emplace_back(AnsiToUtf8(l.filename), std::move(f));
    // Zero matches no signature, so a stream that ends here leaves both loops and is reported by
    // the end-record check below.
    if (!readWord(s, word)) word = 0;
  }

  std::size_t index = 0;
  while (word == kZipCentralHeaderSignature) {
    // Central records are paired with local entries by position, not by name, so both must be in
    // the same order. A surplus record has no partner and raises EListError.
    if (index >= items.size()) badIndex(static_cast<std::int64_t>(index));
    TLUMOZipFile& f = *items[index].second;
    TLUMOLocaDir& d = f.DirInfo;
    // The signature has already been read, so offsets in this buffer are 4 less than in the whole
    // record. Version made by takes 0 to 1, the shared header 2 to 27, and the comment length
    // follows at 28.
    std::uint8_t hb[kCentralFixed - 4];
    s.ReadBuffer(hb, sizeof hb);
    d.CentralFileHeaderSignature = word;
    d.VersionMadeBy = get16(hb);
    d.CommonFileHeader = getCommon(hb + 2);
    d.FileCommentLength = get16(hb + 28);
    d.DiskNumberStart = get16(hb + 30);
    d.InternalFileAttributes = get16(hb + 32);
    d.ExternalFileAttributes = get32(hb + 34);
    d.RelativeOffsetOfLocalHeader = get32(hb + 38);
    d.filename = readBytes(s, d.CommonFileHeader.FilenameLength);
    d.extrafield = readBytes(s, d.CommonFileHeader.ExtraFieldLength);
    d.fileComment = readBytes(s, d.FileCommentLength);
    const TLUMOCommonFileHeader& lh = f.FileInfo.CommonFileHeader;
    const TLUMOCommonFileHeader& ch = d.CommonFileHeader;
    // Extraction relies on the local header alone, so the values it uses must match the central
    // record. This also catches records that are in a different order from the entries.
    if (lh.CompressionMethod != ch.CompressionMethod || lh.Crc32 != ch.Crc32 || lh.CompressedSize != ch.CompressedSize || lh.UncompressedSize != ch.UncompressedSize)
      fail(f.FileInfo.filename, "has a central record that disagrees with its local header");
    ++index;
    if (!readWord(s, word)) word = 0;
  }

  // The end record closes the archive: without it the archive was cut short.
  if (word == kZip64EndSignature) throw EZipError("Zip archive is in the ZIP64 format, which is not supported");
  if (word != kZipEndOfCentralDirSignature)
    throw EZipError(index == 0 ? "Zip archive ends before its central directory"
                               : "Zip archive ends before its end of central directory record");
  std::uint8_t eb[kEndSize - 4];
  // Again without the signature: disk numbers at 0 and 2, entry counts at 4 and 6. The directory's
  // size and offset are not used, since the walk has already passed it.
  s.ReadBuffer(eb, sizeof eb);
  if (get16(eb) != 0 || get16(eb + 2) != 0) throw EZipError("Zip archive spans several disks, which is not supported");
  if (index != items.size() || get16(eb + 4) != items.size() || get16(eb + 6) != items.size())
    throw EZipError("Zip archive's entry counts disagree (" + std::to_string(items.size()) + " local entries, " +
                    std::to_string(index) + " central records, " + std::to_string(get16(eb + 6)) +
                    " in the end record)");
}

void TLUMOZipArchive::LoadFromFile(const std::string& filename) {
  TFileStream f(filename, fmOpenRead);
  LoadFromStream(f);
}

bool TLUMOZipArchive::IsStreamZipArchive(TStream& Stream) {
  const std::int64_t pos = Stream.Position();
  // Restores the position after the result has been computed, and also when a read throws.
  struct Restore {
    TStream& s;
    std::int64_t pos;
    ~Restore() { s.SetPosition(pos); }
  } restore{Stream, pos};
  Stream.SetPosition(0);
  std::uint32_t word = 0;
  return Stream.Size() >= 4 && readWord(Stream, word) && word == kZipLocalHeaderSignature;
}

bool TLUMOZipArchive::IsFileZipArchive(const std::string& FileName) {
  TFileStream f(FileName, fmOpenRead);
  return IsStreamZipArchive(f);
}

// Reads until a read returns nothing, so short reads are fine. An empty stream gives 0, and the
// nine characters "123456789" give 0xCBF43926.
std::uint32_t CRC32b(TStream& Stream) {
  Stream.SetPosition(0);
  uLong crc = crc32(0, nullptr, 0);
  Bytef buf[kChunk];
  for (std::size_t n; (n = Stream.Read(buf, sizeof buf)) > 0;) crc = crc32(crc, buf, static_cast<uInt>(n));
  return static_cast<std::uint32_t>(crc);
}

}  // namespace lumo
