/*
 * Tests the reader and writer of TLUMOZipArchive by building small archives in memory, saving them
 * to a byte string and loading that string into a second archive. The helpers at the top supply
 * the pieces: little-endian field access for expected bytes and for damage done in place, add,
 * save, load and content for the round trip, and readError to turn a refusal into its message. The
 * damage tests start from an archive known to read well and change it by fixed header offsets, so
 * they depend on the exact layout that the first layout test pins down. Extraction is checked
 * against real folders under a self-removing temporary directory. The last tests run the system's
 * zip and unzip, and skip themselves where those are not installed.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "core/model/uLUMOZip.h"
#include "platform/Exceptions.h"
#include "platform/Streams.h"

using namespace lumo;
namespace fs = std::filesystem;

namespace {

// Low byte first, the order ZIP uses for its numbers: 0x0102 becomes the bytes 02 01. The result
// is a std::string built from a list of two chars, so a zero byte is kept and the length stays 2.
std::string le16(std::uint16_t v) { return {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)}; }
// Low half first, so 0x04034B50 comes out as 50 4B 03 04, which is "PK\x03\x04".
std::string le32(std::uint32_t v) { return le16(v & 0xFFFF) + le16(v >> 16); }
// Reads from the highest byte down, shifting what it has by 8 each time. The cast to unsigned char
// matters: a plain char of 0x80 or more could be negative and its sign bits would fill the upper
// part of v. The caller must make sure that at + 3 lies inside b.
std::uint32_t rd32(const std::string& b, std::size_t at) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(b[at + i]);
  return v;
}
// Swaps four bytes for four, so the length of b stays the same and offsets worked out earlier
// remain valid after the change.
void wr32(std::string& b, std::size_t at, std::uint32_t v) { b.replace(at, 4, le32(v)); }
void wr16(std::string& b, std::size_t at, std::uint16_t v) { b.replace(at, 2, le16(v)); }

// The attr value ends up in the central record's ExternalFileAttributes, where the round-trip test
// looks for it.
void add(TLUMOZipArchive& a, const std::string& name, const std::string& content, std::uint32_t attr = 0) {
  TMemoryStream m;
  m.Assign(content);
  a.AddFile(name, m, attr);
}

// The prefix is written first and the archive follows at the stream's current position, as when an
// archive is appended to other data. Offsets in the saved records count from the start of the
// stream, prefix included.
std::string save(TLUMOZipArchive& a, const std::string& prefix = {}) {
  TMemoryStream m;
  m.WriteBuffer(prefix);
  a.SaveToStream(m);
  return m.ToString();
}

void load(TLUMOZipArchive& a, const std::string& bytes, std::int64_t from = 0) {
  TMemoryStream m;
  m.Assign(bytes);
  m.SetPosition(from);
  a.LoadFromStream(m);
}

// Throws when the entry's data does not match its headers, which readError relies on to see damage
// that loading alone lets through.
std::string content(TLUMOZipFile& f) {
  TMemoryStream m;
  f.GetUncompressedStream(m);
  return m.ToString();
}

// Loads `bytes` and takes every entry's content out: "" when all goes well, else the message.
std::string readError(const std::string& bytes) {
  // Two stages can fail here: load checks the structure and headers, content inflates and checks
  // the data. Either one ends in the handler below, so callers need not know which stage refused.
  try {
    TLUMOZipArchive a;
    load(a, bytes);
    for (int i = 0; i < a.Files().Count(); ++i) content(*a.Files().Objects(i));
    return "";
  } catch (const Exception& e) {
    // An exception that is not a lumo Exception is not caught here and fails the calling test
    // instead of counting as a proper refusal.
    return e.what();
  }
}

// A linear congruential generator: the same n and seed give the same bytes on each run, so a
// failure can be repeated. The unsigned multiplication wraps at 32 bits by definition. Each char
// takes bits 23 to 30 of the seed, as the low bits of such a generator repeat after short periods
// and would make the data compressible.
std::string pseudoRandom(std::size_t n, std::uint32_t seed) {
  std::string s(n, '\0');
  for (char& c : s) {
    seed = seed * 1103515245u + 12345u;
    c = static_cast<char>(seed >> 23);
  }
  return s;
}

// Packs the local time the DOS way, date in the high half and time in the low half. For 2024-03-15
// 13:45:30 the date is 44 * 512 + 3 * 32 + 15 = 22639 and the time is 13 * 2048 + 45 * 32 + 15 =
// 28079. Larger units sit in higher bits, so two stamps can be compared as plain numbers. Seconds
// are halved, which gives a resolution of two seconds.
std::uint32_t dosNow() {
  const std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  const auto date = static_cast<std::uint32_t>((tm.tm_year + 1900 - 1980) * 512 + (tm.tm_mon + 1) * 32 + tm.tm_mday);
  return date << 16 | static_cast<std::uint32_t>(tm.tm_hour * 2048 + tm.tm_min * 32 + tm.tm_sec / 2);
}

// Turns an entry into a stored (method 0) one holding `data` as it is.
void makeStored(TLUMOZipFile& f, const std::string& data) {
  f.FileInfo.CompressedData.Assign(data);
  // Both copies of the header must change together, because the reader refuses an entry whose
  // central record disagrees with its local header. Crc32 is left alone: it stays right for an
  // entry added empty and kept empty, while a caller that puts in other data has to set it.
  for (TLUMOCommonFileHeader* h : {&f.FileInfo.CommonFileHeader, &f.DirInfo.CommonFileHeader}) {
    h->CompressionMethod = 0;
    h->CompressedSize = h->UncompressedSize = static_cast<std::uint32_t>(data.size());
  }
}

// Owns a fresh directory for one test. The destructor also runs when an ASSERT returns early from
// the test, so nothing stays behind in the system's temporary folder.
struct TempDir {
  fs::path path;
  TempDir() {
    // mkdtemp overwrites the six X characters in the buffer it is given, so it needs this writable
    // string and not a literal.
    std::string t = (fs::temp_directory_path() / "lumo_zip_XXXXXX").string();
    path = ::mkdtemp(t.data());
  }
  ~TempDir() { fs::remove_all(path); }
  // Gives the bare names of the direct children, folders included, without going deeper. Being a
  // set, the result does not depend on the order in which the directory is read.
  std::set<std::string> list(const fs::path& dir) const {
    std::set<std::string> out;
    for (const auto& e : fs::directory_iterator(dir)) out.insert(e.path().filename().string());
    return out;
  }
};

std::string readFile(const fs::path& p) {
  TMemoryStream m;
  m.LoadFromFile(p.string());
  return m.ToString();
}
void writeFile(const fs::path& p, const std::string& bytes) {
  TMemoryStream m;
  m.Assign(bytes);
  m.SaveToFile(p.string());
}

}  // namespace

// ---- what we write -------------------------------------------------------------------------

TEST(ZipLayout, OneEntryByteForByteAfterOtherBytes) {
  TLUMOZipArchive a;
  // The time is taken on both sides of add because the two-second unit may change in between. The
  // stamp in the header must lie within these bounds, and the expected bytes then use the stamp
  // itself.
  const std::uint32_t before = dosNow();
  add(a, "a.xml", "hello");
  const std::uint32_t after = dosNow();
  const std::string bytes = save(a, "0123456789");

  const TLUMOCommonFileHeader& h = a.Files().Objects(0)->FileInfo.CommonFileHeader;
  EXPECT_GE(h.LastModFileTimeDate, before);
  EXPECT_LE(h.LastModFileTimeDate, after);
  // The 26 bytes that the local header and the central record share: version, flags, method 8
  // (deflate), time and date, CRC-32, compressed size 7, content size 5, name length 5 and extra
  // length 0.
  const std::string common = le16(20) + le16(0) + le16(8) + le32(h.LastModFileTimeDate) + le32(0x3610A686) +
                             le32(7) + le32(5) + le16(5) + le16(0);
  // The positions follow from the sizes: the local part takes 4 + 26 + 5 + 7 = 42 bytes, so from
  // 10 it ends at 52, and the central record takes 46 + 5 = 51. The deflate data is given with its
  // length because it ends in a zero byte, which would be lost from a plain literal.
  const std::string expected = "0123456789" +
                               // local header at 10, then the raw deflate data of "hello"
                               le32(0x04034B50) + common + "a.xml" + std::string("\xCB\x48\xCD\xC9\xC9\x07\x00", 7) +
                               // central record at 52
                               le32(0x02014B50) + le16(20) + common + le16(0) + le16(0) + le16(0) + le32(0) +
                               le32(10) + "a.xml" +
                               // end record: 1 entry, central size 51, central start 52
                               le32(0x06054B50) + le16(0) + le16(0) + le16(1) + le16(1) + le32(51) + le32(52) +
                               le16(0);
  EXPECT_EQ(bytes, expected);
}

TEST(ZipLayout, EmptyArchiveAndEmptyEntry) {
  TLUMOZipArchive a;
  // With no entries the file is just the 22-byte end record. The 12 zeros cover the disk numbers,
  // both entry counts and the central size, and the central start is 3, right after the prefix.
  EXPECT_EQ(save(a, "abc"), "abc" + le32(0x06054B50) + std::string(12, '\0') + le32(3) + le16(0));

  add(a, "e", "");
  const TLUMOZipFile& f = *a.Files().Objects(0);
  EXPECT_EQ(f.FileInfo.CommonFileHeader.Crc32, 0u);
  EXPECT_EQ(f.FileInfo.CommonFileHeader.UncompressedSize, 0u);
  // Deflating nothing still yields a final empty block of two bytes, so an empty entry made by
  // AddFile has compressed data although its content size is 0.
  EXPECT_EQ(f.FileInfo.CompressedData.ToString(), std::string("\x03\x00", 2));
}

TEST(ZipCrc, StandardValuesAndPosition) {
  // The value for "123456789" is the well-known check value of CRC-32. The empty text must give 0.
  for (const auto& [text, crc] : std::vector<std::pair<std::string, std::uint32_t>>{
           {"", 0u}, {"hello", 0x3610A686u}, {"123456789", 0xCBF43926u}}) {
    TMemoryStream m;
    m.Assign(text);
    m.SetPosition(static_cast<std::int64_t>(text.size() / 2));  // counted from the start anyway
    EXPECT_EQ(CRC32b(m), crc) << text;
    // CRC32b leaves the stream at its end, so code that reads the same stream afterwards has to
    // set the position first.
    EXPECT_EQ(m.Position(), m.Size());
  }
}

// ---- round trips ---------------------------------------------------------------------------

TEST(ZipRoundTrip, NamesOrderContentAndRecordsSurvive) {
  const std::vector<std::pair<std::string, std::string>> entries = {
      {"empty.txt", ""},
      {"same.txt", "first"},
      {"noise.bin", pseudoRandom(200'000, 7)},  // incompressible, several chunks
      {"same.txt", "second"},                   // duplicate names are both kept
      {"dir/text.xml", std::string(1 << 20, 'x') + "<end/>"},
  };
  TLUMOZipArchive a;
  std::uint32_t attr = 0;
  // attr counts up with the entries, so each one's attribute equals its index, and the check after
  // loading can tell whether attributes moved between the two entries named same.txt.
  for (const auto& [name, data] : entries) add(a, name, data, attr++);
  // Central fields that other tools write must survive a load and a save.
  TLUMOLocaDir& d = a.Files().Objects(1)->DirInfo;
  // An extra field made of a two-byte tag, a length of 2 and the bytes "ok", six in all. It holds
  // a zero byte, hence the explicit length. The length fields are set by hand next to the strings
  // they describe, and only the central record gets them: the local header keeps an extra length
  // of 0, and the reader accepts that difference.
  d.extrafield = std::string("XY\x02\x00ok", 6);
  d.CommonFileHeader.ExtraFieldLength = 6;
  d.fileComment = "a comment";
  d.FileCommentLength = 9;
  const std::string bytes = save(a, "PREFIX!!");  // 8 bytes: found at a 4-byte step

  TLUMOZipArchive b;
  load(b, bytes);
  ASSERT_EQ(b.Files().Count(), static_cast<int>(entries.size()));
  for (int i = 0; i < b.Files().Count(); ++i) {
    EXPECT_EQ(b.Files().Strings(i), entries[i].first);
    EXPECT_EQ(content(*b.Files().Objects(i)), entries[i].second) << i;
    EXPECT_EQ(b.Files().Objects(i)->DirInfo.ExternalFileAttributes, static_cast<std::uint32_t>(i));
  }
  EXPECT_EQ(b.Files().Objects(1)->DirInfo.extrafield, std::string("XY\x02\x00ok", 6));
  EXPECT_EQ(b.Files().Objects(1)->DirInfo.fileComment, "a comment");
  // The offset counts from the start of the stream, so the first entry's offset is the length of
  // the prefix.
  EXPECT_EQ(b.Files().Objects(0)->DirInfo.RelativeOffsetOfLocalHeader, 8u);
  // Saving what was loaded, at the same place, gives the same bytes.
  EXPECT_EQ(save(b, "PREFIX!!"), bytes);

  TLUMOZipArchive c;
  add(c, "one", "1");
  // The argument is evaluated first, so c is saved with its entry "one" before load runs. The
  // count of 0 afterwards also shows that load drops the entries the archive held before.
  load(c, save(c, "PREFIX"));  // 6 bytes: the header is not at a 4-byte step, so it is not found
  EXPECT_EQ(c.Files().Count(), 0);
}

TEST(ZipRoundTrip, StoredAndDataLessEntriesRead) {
  TLUMOZipArchive a;
  add(a, "folder/", "");
  add(a, "stored.txt", "");
  add(a, "after.txt", "still read");
  // The entry was added empty, so its CRC of 0 remains correct and needs no update.
  makeStored(*a.Files().Objects(0), "");  // compressed size 0, as other tools write folders
  makeStored(*a.Files().Objects(1), "kept as it is");
  TLUMOZipFile& stored = *a.Files().Objects(1);
  // makeStored replaced the data but not its checksum. Stored data is its own content, so the CRC
  // of CompressedData is the one the reader will compare, and both headers need it.
  stored.FileInfo.CommonFileHeader.Crc32 = stored.DirInfo.CommonFileHeader.Crc32 =
      CRC32b(stored.FileInfo.CompressedData);
  TLUMOZipArchive b;
  load(b, save(a));
  ASSERT_EQ(b.Files().Count(), 3);
  EXPECT_EQ(content(*b.Files().Objects(0)), "");
  EXPECT_EQ(content(*b.Files().Objects(1)), "kept as it is");
  // The entry behind the stored ones reads correctly only if the reader stepped over each of them
  // by its exact compressed size, including a size of 0.
  EXPECT_EQ(content(*b.Files().Objects(2)), "still read");
}

TEST(ZipRoundTrip, FilesAndSignatureTest) {
  TempDir t;
  const std::string path = (t.path / "x.zip").string();
  // Puts a file in the way, so that SaveToFile has to replace it and not merely create a new one.
  writeFile(path, "old content, to be replaced");
  TLUMOZipArchive a;
  add(a, "one.txt", "1");
  a.SaveToFile(path);
  EXPECT_EQ(t.list(t.path), std::set<std::string>{"x.zip"});  // no temporary file left

  TLUMOZipArchive b;
  b.LoadFromFile(path);
  ASSERT_EQ(b.Files().Count(), 1);
  EXPECT_EQ(content(*b.Files().Objects(0)), "1");
  EXPECT_TRUE(TLUMOZipArchive::IsFileZipArchive(path));
  EXPECT_THROW(TLUMOZipArchive::IsFileZipArchive((t.path / "none.zip").string()), EFOpenError);
  EXPECT_THROW(b.LoadFromFile((t.path / "none.zip").string()), EFOpenError);
  EXPECT_THROW(a.SaveToFile((t.path / "no-such-dir" / "x.zip").string()), EFCreateError);

  // The signature must be complete and stand at the very start of the stream. Starting from
  // position 2 shows that the test looks from the beginning whatever the position is, and puts the
  // position back afterwards, even for streams shorter than that.
  for (const auto& [bytes, answer] : std::vector<std::pair<std::string, bool>>{
           {"PK\x03", false}, {"PK\x03\x04", true}, {"xxxxPK\x03\x04", false}, {"", false}}) {
    TMemoryStream m;
    m.Assign(bytes);
    m.SetPosition(2);
    EXPECT_EQ(TLUMOZipArchive::IsStreamZipArchive(m), answer) << bytes;
    EXPECT_EQ(m.Position(), 2);
  }
}

// ---- what the writer refuses ---------------------------------------------------------------

namespace {
// A stream that claims `size` bytes and fails when read.
class UnreadableStream : public TStream {
public:
  explicit UnreadableStream(std::int64_t size) : size_(size) {}
  std::size_t Read(void*, std::size_t) override { throw EReadError("Stream read error"); }
  std::size_t Write(const void*, std::size_t) override { return 0; }
  // Lets the claimed size be learned without reading: with a size of 10, seeking by 0 from soEnd
  // returns 10. The new position is both kept and returned, and an origin other than soEnd or
  // soCurrent counts from 0.
  std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override {
    return pos_ = (origin == TSeekOrigin::soEnd ? size_ : origin == TSeekOrigin::soCurrent ? pos_ : 0) + offset;
  }
  void SetSize(std::int64_t) override {}

private:
  std::int64_t size_, pos_ = 0;
};
}  // namespace

TEST(ZipWriteLimits, RefusedWithoutChangingTheArchive) {
  TLUMOZipArchive a;
  add(a, "kept", "k");
  UnreadableStream unreadable(10);
  // The failure comes while the content is being read. The count at the end of the test shows that
  // no half-made entry stays in the list.
  EXPECT_THROW(a.AddFile("bad", unreadable, 0), EReadError);
  // 2^32 is one more than a 32-bit size field can hold. Expecting EZipError and not EReadError
  // proves the order: had the content been read first, the stream's own error would have come out.
  UnreadableStream huge(std::int64_t{1} << 32);  // refused before a byte is read
  EXPECT_THROW(a.AddFile("huge", huge, 0), EZipError);
  TMemoryStream small;
  // One byte more than the 65535 that the 16-bit name length can express.
  EXPECT_THROW(a.AddFile(std::string(65536, 'n'), small, 0), EZipError);
  EXPECT_EQ(a.Files().Count(), 1);
}

// ---- damaged and hostile archives ----------------------------------------------------------

namespace {
std::string twoEntries() {
  TLUMOZipArchive a;
  add(a, "a.txt", "alpha alpha alpha alpha");
  add(a, "b.txt", "beta");
  return save(a);
}
}  // namespace

TEST(ZipDamaged, EveryTruncationIsRefused) {
  const std::string whole = twoEntries();
  // Without this check a fault in the intact archive would make each cut below look correctly
  // refused.
  ASSERT_EQ(readError(whole), "");
  for (std::size_t n = 0; n < whole.size(); ++n) {
    const std::string cut = whole.substr(0, n);
    if (n <= 4) {
      // Too short to hold an entry: no signature followed by data, so an empty archive.
      TLUMOZipArchive a;
      load(a, cut);
      EXPECT_EQ(a.Files().Count(), 0) << n;
    } else {
      // Wherever the cut falls, in a header, the data, the central directory or the end record,
      // loading or taking out the content must give a message.
      EXPECT_NE(readError(cut), "") << "cut to " << n << " bytes";
    }
  }
}

TEST(ZipDamaged, EveryFlippedDataByteIsRefused) {
  TLUMOZipArchive a;
  // Noise followed by a long run gives the compressed data both literal bytes and back-references,
  // so the flips below hit different kinds of code.
  add(a, "a.txt", pseudoRandom(300, 3) + std::string(300, 'z'));
  const std::string whole = save(a);
  const std::size_t size = a.Files().Objects(0)->FileInfo.CommonFileHeader.CompressedSize;
  for (std::size_t i = 0; i < size; ++i) {
    std::string bad = whole;
    // The data starts after the 30-byte local header and the five letters of "a.txt". One bit is
    // flipped per round, on a fresh copy. The damage may break the deflate stream or merely change
    // the content, in which case the size or the CRC has to give it away.
    bad[30 + 5 + i] ^= 0x10;
    EXPECT_NE(readError(bad), "") << "byte " << i;
  }
}

TEST(ZipDamaged, LyingHeadersAndUnsupportedEntriesAreRefused) {
  TLUMOZipArchive a;
  add(a, "a.txt", "alpha alpha alpha alpha");
  const std::string whole = save(a);
  // The end record is 22 bytes long with no comment, and its central start field lies 16 bytes in,
  // so 6 bytes before the end of the file.
  const std::size_t central = rd32(whole, whole.size() - 6);
  // Fields of the first local header, which starts at 0: the CRC at 14, the compressed size at 18
  // and the content size at 22. In the common header, after the 4-byte signature, these are fields
  // 10, 14 and 18, the numbers passed to both below.
  const std::uint32_t csize = rd32(whole, 18), usize = rd32(whole, 22), crc = rd32(whole, 14);
  // Sets a field of the 26-byte common header in the local header, the central record or both.
  auto both = [&](std::size_t field, std::uint32_t v, int bytes = 4) {
    // Captures by value, since the returned function is kept in the case list and runs after this
    // call has ended and its parameters are gone.
    return [=](std::string& b) {
      // The common header starts 4 bytes into the local header but 6 into the central record,
      // which has one more 16-bit version field. Field 10 is thus at 14 and at central + 16. Flags
      // and method are two bytes wide and must be written with bytes set to 2, or the field after
      // them would be overwritten.
      for (std::size_t at : {4 + field, central + 6 + field}) bytes == 4 ? wr32(b, at, v) : wr16(b, at, v);
    };
  };
  struct Case {
    const char* what;
    std::function<void(std::string&)> change;
    const char* message;
  };
  // A change made through both keeps the two headers in agreement, so the reader gets past that
  // comparison and has to notice the lie itself. A change to one place tests the comparison: the
  // CRC in the central record, or one of the two counts in the end record at size - 12. In the
  // flags, 1 marks encryption and 8 a data descriptor. Extra central records are made by inserting
  // a copy of the directory before the end record.
  const std::vector<Case> cases = {
      {"wrong CRC", both(10, crc ^ 1), "fails its CRC-32 check"},
      {"size declared too small", both(18, usize - 1), "more than its declared size"},
      {"size declared too large", both(18, usize + 1), "another size"},
      {"compressed size too small", both(14, csize - 1), "ends before its central directory"},
      {"compressed size beyond the data", [&](std::string& b) { wr32(b, 18, 0x7FFFFFF0); }, "is cut short"},
      {"central record disagrees", [&](std::string& b) { wr32(b, central + 16, crc ^ 1); }, "disagrees"},
      {"encrypted", both(2, 1, 2), "is encrypted"},
      {"data descriptor", both(2, 8, 2), "data descriptor"},
      {"other method", both(4, 12, 2), "compression method 12"},
      {"stored with two sizes", both(4, 0, 2), "two sizes differ"},
      {"ZIP64 sizes", both(14, 0xFFFFFFFF), "ZIP64"},
      {"ZIP64 content size", both(18, 0xFFFFFFFF), "ZIP64"},
      {"end record miscounts", [&](std::string& b) { wr16(b, b.size() - 12, 2); }, "entry counts disagree"},
      {"more central records than entries",
       [&](std::string& b) { b.insert(b.size() - 22, b.substr(central, b.size() - 22 - central)); },
       "List index out of bounds"},
      {"bytes after the deflate data",
       [&](std::string& b) {
         // The sizes must be changed before the insertion, because the extra byte moves the
         // central directory by one and the offsets used by both would then miss it.
         both(14, csize + 1)(b);
         b.insert(30 + 5 + csize, "!");
       },
       "bytes after the end"},
      {"no end record", [&](std::string& b) { b.resize(b.size() - 22); }, "ends before its end of central"},
  };
  for (const Case& c : cases) {
    std::string bad = whole;
    c.change(bad);
    // Looks for the particular message and not just for some failure, so a case cannot pass
    // because an unrelated check refused it first.
    EXPECT_NE(readError(bad).find(c.message), std::string::npos) << c.what << ": " << readError(bad);
  }
}

TEST(ZipDamaged, InflatingStopsAtTheDeclaredSize) {
  TLUMOZipArchive a;
  add(a, "bomb", std::string(10 << 20, '\0'));
  TLUMOZipFile& f = *a.Files().Objects(0);
  // Both headers claim 1000 bytes for 10 MiB of content, so they agree and loading succeeds. The
  // lie shows only when the entry is inflated.
  f.FileInfo.CommonFileHeader.UncompressedSize = f.DirInfo.CommonFileHeader.UncompressedSize = 1000;
  TLUMOZipArchive b;
  load(b, save(a));
  TMemoryStream out;
  EXPECT_THROW(b.Files().Objects(0)->GetUncompressedStream(out), EZipError);
  // The output may have received a part before the error, but never more than the declared size,
  // so memory use is bounded by what the header says.
  EXPECT_LE(out.Size(), 1000);
}

TEST(ZipHostileNames, OnlyTheLastComponentIsEverWritten) {
  struct Case {
    std::string name, safe;
  };
  // The safe name is what follows the last slash, backslash or colon. It is empty when nothing is
  // left, when the rest is "." or "..", or when it holds a control character, which includes 0x85
  // from the upper 8-bit range. The byte E9 is taken as an 8-bit character and becomes the UTF-8
  // pair C3 A9.
  const std::vector<Case> cases = {
      {"../../etc/passwd", "passwd"}, {"/etc/cron.d/job", "job"}, {"C:\\Windows\\evil.dll", "evil.dll"},
      {"C:drive.txt", "drive.txt"},   {"a/../../b.txt", "b.txt"}, {"sub/ok.txt", "ok.txt"},
      {"plain.txt", "plain.txt"},     {"..", ""},                 {".", ""},
      {"dir/", ""},                   {"", ""},                   {"bad\nname", ""},
      {std::string("nul\0x", 5), ""}, {"c1\x85", ""},             {"caf\xE9.txt", "caf\xC3\xA9.txt"},
  };
  TempDir t;
  const fs::path out = t.path / "out";
  fs::create_directory(out);
  writeFile(t.path / "outside.txt", "untouched");
  // A link already in the output folder under the name of an entry. Writing through it would
  // change outside.txt, so extraction has to replace the link itself.
  fs::create_symlink("../outside.txt", out / "link.txt");

  TLUMOZipArchive written;
  for (const Case& c : cases) add(written, c.name, "data of " + c.safe);
  add(written, "link.txt", "replaces the link, not its target");
  TLUMOZipArchive a;
  load(a, save(written));
  std::set<std::string> expected{"link.txt"};
  // Runs over the cases only. The entry link.txt was added after them and is extracted separately
  // below, as the last one in the archive.
  for (int i = 0; i < static_cast<int>(cases.size()); ++i) {
    TLUMOZipFile& f = *a.Files().Objects(i);
    EXPECT_EQ(f.SafeFileName(), cases[i].safe) << cases[i].name;
    if (cases[i].safe.empty()) {
      // An entry without a usable name is refused, not given an invented one, and adds nothing to
      // the expected set.
      EXPECT_THROW(f.ExtractToFolder(out.string()), EZipError) << cases[i].name;
    } else {
      EXPECT_EQ(f.ExtractToFolder(out.string()), (out / cases[i].safe).string());
      EXPECT_EQ(readFile(out / cases[i].safe), "data of " + cases[i].safe);
      expected.insert(cases[i].safe);
    }
  }
  a.Files().Objects(a.Files().Count() - 1)->ExtractToFolder(out.string());
  EXPECT_FALSE(fs::is_symlink(out / "link.txt"));
  EXPECT_EQ(readFile(t.path / "outside.txt"), "untouched");
  EXPECT_EQ(t.list(out), expected);
  // A name such as "a/../../b.txt", if followed from the output folder, would land here, so the
  // parent must still hold just what the test put there.
  EXPECT_EQ(t.list(t.path), (std::set<std::string>{"out", "outside.txt"}));
  // Files shows the name as stored (8-bit text as UTF-8); only the safe name is for the disk.
  EXPECT_EQ(a.Files().Strings(0), "../../etc/passwd");
  EXPECT_EQ(a.Files().Strings(14), "caf\xC3\xA9.txt");
}

TEST(ZipHostileNames, DamagedContentLeavesNoFile) {
  TLUMOZipArchive a;
  add(a, "bad.txt", "content");
  // Changes the recorded checksum and leaves the data whole, so inflating succeeds and the error
  // arises at the final check, when all the content has already been produced.
  a.Files().Objects(0)->FileInfo.CommonFileHeader.Crc32 ^= 1;
  TempDir t;
  writeFile(t.path / "bad.txt", "earlier file");
  EXPECT_THROW(a.Files().Objects(0)->ExtractToFolder(t.path.string()), EZipError);
  // The name stays, with its earlier content, and no partial or temporary file stands beside it: a
  // failed extraction must not cost the user the file that was there.
  EXPECT_EQ(t.list(t.path), std::set<std::string>{"bad.txt"});
  EXPECT_EQ(readFile(t.path / "bad.txt"), "earlier file");
}

// ---- other tools -----------------------------------------------------------------------------

namespace {
bool haveTool(const char* name) {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  // Walks the colon-separated list. For "/usr/bin:/bin" the parts end at 8 and 13. When no further
  // colon is found, min turns npos into the length, and the next start lies beyond it, which ends
  // the loop.
  for (std::size_t at = 0; at <= dirs.size();) {
    const std::size_t end = std::min(dirs.find(':', at), dirs.size());
    if (::access((dirs.substr(at, end - at) + "/" + name).c_str(), X_OK) == 0) return true;
    at = end + 1;
  }
  return false;
}

// The parentheses make the redirection cover the whole command, including chains with && and
// pipes. system returns a wait status, from which the exit code has to be extracted. A command
// that did not exit normally gives -1, which no exit code can equal.
int run(const std::string& command) {
  const int rc = std::system(("(" + command + ") >/dev/null 2>&1").c_str());
  return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}
}  // namespace

TEST(ZipInterop, ArchivesOfDebiansZipAreRead) {
  if (!haveTool("zip")) GTEST_SKIP() << "zip is not installed (apt-get install zip)";
  TempDir t;
  const fs::path src = t.path / "src";
  fs::create_directories(src / "sub");
  const std::vector<std::pair<std::string, std::string>> files = {
      {"a.txt", std::string(100'000, 'a') + "end"},
      {"b.bin", pseudoRandom(50'000, 11)},
      {"empty.txt", ""},
      {"sub/c.txt", "in a folder"},
  };
  for (const auto& [name, data] : files) writeFile(src / name, data);
  // Running zip from inside the source folder makes it store relative names, which are the ones
  // compared below.
  const std::string cd = "cd '" + src.string() + "' && ";
  // -0 stores the files as they are and the other levels deflate, so both of the reader's methods
  // are covered.
  for (const char* level : {"-6", "-0", "-1", "-9"}) {
    const fs::path zip = t.path / (std::string("z") + level + ".zip");
    ASSERT_EQ(run(cd + "zip -q -r " + level + " '" + zip.string() + "' a.txt b.bin empty.txt sub"), 0);
    TLUMOZipArchive a;
    a.LoadFromFile(zip.string());
    std::set<std::string> names;
    for (int i = 0; i < a.Files().Count(); ++i) {
      const std::string& name = a.Files().Strings(i);
      names.insert(name);
      const std::string got = content(*a.Files().Objects(i));
      // zip -r adds an entry for the folder itself. Its content was taken out above like the
      // others, so it must read without error, but there is no file to compare it with.
      if (name != "sub/") {
        EXPECT_EQ(got, readFile(src / name)) << level << " " << name;
      }
    }
    EXPECT_EQ(names, (std::set<std::string>{"a.txt", "b.bin", "empty.txt", "sub/", "sub/c.txt"})) << level;
  }

  // What this reader cannot read correctly is refused, not misread.
  struct Case {
    std::string options, message;
  };
  std::vector<Case> cases = {{"-fd", "data descriptor"}, {"-P secret", "encrypted"}};
  // Support for bzip2 is optional in zip, so a trial run decides whether the case can be tested
  // here.
  if (run("zip -Z bzip2 -q '" + (t.path / "probe.zip").string() + "' '" + (src / "a.txt").string() + "'") == 0)
    cases.push_back({"-Z bzip2", "compression method 12"});
  for (const Case& c : cases) {
    const fs::path zip = t.path / "refused.zip";
    // zip adds to an archive that already exists, so the one from the previous case has to go
    // first.
    fs::remove(zip);
    ASSERT_EQ(run(cd + "zip -q " + c.options + " '" + zip.string() + "' a.txt"), 0) << c.options;
    EXPECT_NE(readError(readFile(zip)).find(c.message), std::string::npos) << c.options;
  }
  const fs::path streamed = t.path / "streamed.zip";
  // Content of unknown length from a pipe: zip writes a ZIP64 entry.
  ASSERT_EQ(run(cd + "cat a.txt | zip -q - - > '" + streamed.string() + "'"), 0);
  EXPECT_NE(readError(readFile(streamed)).find("ZIP64"), std::string::npos);
}

TEST(ZipInterop, OurArchivesPassUnzipTest) {
  if (!haveTool("unzip")) GTEST_SKIP() << "unzip is not installed (apt-get install unzip)";
  TempDir t;
  const std::vector<std::pair<std::string, std::string>> files = {
      {"doc.xml", "<doc>" + std::string(70'000, 'd') + "</doc>"},
      {"noise.bin", pseudoRandom(80'000, 5)},
      {"empty.txt", ""},
  };
  TLUMOZipArchive a;
  for (const auto& [name, data] : files) add(a, name, data);
  const fs::path zip = t.path / "ours.zip";
  a.SaveToFile(zip.string());
  // unzip -t inflates each entry and compares its CRC, which checks our headers and data with an
  // independent reader.
  EXPECT_EQ(run("unzip -tq '" + zip.string() + "'"), 0);
  // An ASSERT, because the comparison below makes sense only when the files were really extracted.
  ASSERT_EQ(run("unzip -q '" + zip.string() + "' -d '" + (t.path / "out").string() + "'"), 0);
  for (const auto& [name, data] : files) EXPECT_EQ(readFile(t.path / "out" / name), data) << name;
}
