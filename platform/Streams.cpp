/*
 * Implements a common byte stream interface over a growable memory buffer and over a POSIX file
 * descriptor. The base class builds its whole-count reads and writes, copying and size query on
 * the virtual Read, Write and Seek, so these work for either kind. Both kinds move one shared
 * position for reading and writing, so a read after a write goes on from where the write ended.
 * Loading and saving a memory stream by path opens a file stream for the duration of the call.
 */
#include "platform/Streams.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/Exceptions.h"

namespace lumo {

TStream::~TStream() = default;

// Finds the size by seeking to the end and then restores the position, so it suits only streams
// that can seek.
std::int64_t TStream::Size() {
  const std::int64_t pos = Seek(0, TSeekOrigin::soCurrent);
  const std::int64_t end = Seek(0, TSeekOrigin::soEnd);
  Seek(pos, TSeekOrigin::soBeginning);
  return end;
}

// Read answers a short count both at the end and on failure, so the exception does not tell the
// two apart. The position may already have moved.
void TStream::ReadBuffer(void* buffer, std::size_t count) {
  if (Read(buffer, count) != count) throw EReadError("Stream read error");
}

void TStream::WriteBuffer(const void* buffer, std::size_t count) {
  if (Write(buffer, count) != count) throw Exception("Stream write error");
}

std::int64_t TStream::CopyFrom(TStream& source, std::int64_t count) {
  // A count of 0 cannot mean "copy nothing": it rewinds the source and takes its full size.
  if (count == 0) {
    source.SetPosition(0);
    count = source.Size();
  }
  char buf[65536];
  std::int64_t left = count;
  while (left > 0) {
    // Copies in pieces of at most 65536 bytes: 150000 bytes go as 65536, 65536 and 18928. If a
    // later piece fails, the earlier ones are already in the target.
    const std::size_t n = static_cast<std::size_t>(std::min<std::int64_t>(left, sizeof buf));
    source.ReadBuffer(buf, n);
    WriteBuffer(buf, n);
    left -= static_cast<std::int64_t>(n);
  }
  return count;
}

std::string TStream::ReadAll() {
  const std::int64_t left = Size() - Position();
  std::string out(static_cast<std::size_t>(std::max<std::int64_t>(left, 0)), '\0');
  // Cut to what was really read, in case the source delivers less than its size promised.
  out.resize(Read(out.data(), out.size()));
  return out;
}

TMemoryStream::~TMemoryStream() = default;

std::size_t TMemoryStream::Read(void* buffer, std::size_t count) {
  // Seek may leave the position past the end; without this test the unsigned subtraction below
  // would wrap to a huge count.
  if (pos_ >= data_.size()) return 0;
  const std::size_t n = std::min(count, data_.size() - pos_);
  std::memcpy(buffer, data_.data() + pos_, n);
  pos_ += n;
  return n;
}

std::size_t TMemoryStream::Write(const void* buffer, std::size_t count) {
  if (count == 0) return 0;
  // Writing past the end fills the gap with zeros: with 3 bytes held and the position at 5,
  // writing 2 bytes gives a size of 7 with bytes 3 and 4 zero.
  if (pos_ + count > data_.size()) data_.resize(pos_ + count);
  std::memcpy(data_.data() + pos_, buffer, count);
  pos_ += count;
  return count;
}

std::int64_t TMemoryStream::Seek(std::int64_t offset, TSeekOrigin origin) {
  std::int64_t base = 0;
  if (origin == TSeekOrigin::soCurrent) base = static_cast<std::int64_t>(pos_);
  if (origin == TSeekOrigin::soEnd) base = static_cast<std::int64_t>(data_.size());
  // Clamped at the start but not at the end; moving past the end does not grow the buffer until
  // something is written.
  pos_ = static_cast<std::size_t>(std::max<std::int64_t>(base + offset, 0));
  return static_cast<std::int64_t>(pos_);
}

void TMemoryStream::SetSize(std::int64_t size) {
  data_.resize(static_cast<std::size_t>(std::max<std::int64_t>(size, 0)));
  // Shrinking pulls the position back to the new end.
  pos_ = std::min(pos_, data_.size());
}

void TMemoryStream::Clear() {
  data_.clear();
  pos_ = 0;
}

void TMemoryStream::Assign(std::string_view bytes) {
  data_.assign(bytes.begin(), bytes.end());
  pos_ = 0;
}

void TMemoryStream::LoadFromStream(TStream& source) {
  source.SetPosition(0);
  const std::int64_t n = source.Size();
  data_.resize(static_cast<std::size_t>(n));
  if (n) source.ReadBuffer(data_.data(), data_.size());
  pos_ = 0;
}

void TMemoryStream::LoadFromFile(const std::string& path) {
  TFileStream f(path, fmOpenRead);
  LoadFromStream(f);
}

void TMemoryStream::SaveToStream(TStream& target) {
  if (!data_.empty()) target.WriteBuffer(data_.data(), data_.size());
}

void TMemoryStream::SaveToFile(const std::string& path) {
  TFileStream f(path, fmCreate);
  SaveToStream(f);
}

TFileStream::TFileStream(const std::string& path, unsigned mode) : path_(path) {
  // All bits of fmCreate must be set, and this is tested before the low access bits, which do not
  // matter for a new file. O_TRUNC empties an existing file at once.
  if ((mode & fmCreate) == fmCreate) {
    // These rights apply only when open makes the file, and the process umask narrows them
    // further.
    const mode_t perm = (mode & fmPrivate) ? 0600 : 0666;
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, perm);
    if (fd_ < 0)
      throw EFCreateError("Cannot create file \"" + path + "\". " + std::strerror(errno));
    if (mode & fmPrivate) ::fchmod(fd_, 0600);  // an existing file keeps no wider rights
    return;
  }
  int flags = O_RDONLY;
  if ((mode & 3) == fmOpenWrite) flags = O_WRONLY;
  if ((mode & 3) == fmOpenReadWrite) flags = O_RDWR;
  fd_ = ::open(path.c_str(), flags | O_CLOEXEC);
  if (fd_ < 0) throw EFOpenError("Cannot open file \"" + path + "\". " + std::strerror(errno));
}

TFileStream::~TFileStream() {
  if (fd_ >= 0) ::close(fd_);
}

// Repeats partial reads until count is reached, so a short answer means end of file or an error
// rather than a slow source.
std::size_t TFileStream::Read(void* buffer, std::size_t count) {
  std::size_t done = 0;
  while (done < count) {
    const ssize_t n = ::read(fd_, static_cast<char*>(buffer) + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  return done;
}

std::size_t TFileStream::Write(const void* buffer, std::size_t count) {
  std::size_t done = 0;
  while (done < count) {
    const ssize_t n = ::write(fd_, static_cast<const char*>(buffer) + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  return done;
}

// Unlike the memory stream, a target before the start is not clamped: lseek fails and -1 is
// returned.
std::int64_t TFileStream::Seek(std::int64_t offset, TSeekOrigin origin) {
  const int whence = origin == TSeekOrigin::soBeginning ? SEEK_SET
                     : origin == TSeekOrigin::soCurrent ? SEEK_CUR
                                                        : SEEK_END;
  return ::lseek(fd_, offset, whence);
}

void TFileStream::SetSize(std::int64_t size) {
  if (::ftruncate(fd_, size) != 0) throw Exception("Stream write error");
}

}  // namespace lumo
