#pragma once
// Byte streams: the abstract stream, an in-memory buffer and a file.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/Export.h"

namespace lumo {

enum class TSeekOrigin : std::uint8_t { soBeginning, soCurrent, soEnd };

class LUMO_CORE_API TStream {
public:
  virtual ~TStream();
  // Reads up to `count` bytes; answers how many were read.
  virtual std::size_t Read(void* buffer, std::size_t count) = 0;
  // Writes `count` bytes; answers how many were written.
  virtual std::size_t Write(const void* buffer, std::size_t count) = 0;
  virtual std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) = 0;
  virtual std::int64_t Size();
  virtual void SetSize(std::int64_t size) = 0;

  std::int64_t Position() { return Seek(0, TSeekOrigin::soCurrent); }
  void SetPosition(std::int64_t pos) { Seek(pos, TSeekOrigin::soBeginning); }
  // Whole-count forms: EReadError / EWriteError when short.
  void ReadBuffer(void* buffer, std::size_t count);
  void WriteBuffer(const void* buffer, std::size_t count);
  void WriteBuffer(std::string_view bytes) { WriteBuffer(bytes.data(), bytes.size()); }
  // Copies `count` bytes from `source`'s position (0: the whole source from its start).
  std::int64_t CopyFrom(TStream& source, std::int64_t count);
  // The bytes from the current position to the end.
  std::string ReadAll();
};

class LUMO_CORE_API TMemoryStream : public TStream {
public:
  TMemoryStream() = default;
  ~TMemoryStream() override;
  std::size_t Read(void* buffer, std::size_t count) override;
  std::size_t Write(const void* buffer, std::size_t count) override;
  std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;
  std::int64_t Size() override { return static_cast<std::int64_t>(data_.size()); }
  void SetSize(std::int64_t size) override;

  void Clear();
  const std::uint8_t* Memory() const noexcept { return data_.data(); }
  std::uint8_t* Memory() noexcept { return data_.data(); }
  std::string_view View() const noexcept {
    return {reinterpret_cast<const char*>(data_.data()), data_.size()};
  }
  std::string ToString() const { return std::string(View()); }
  void Assign(std::string_view bytes);  // replaces the content; position 0
  void LoadFromStream(TStream& source);  // the whole source from its start; position 0
  void LoadFromFile(const std::string& path);
  void SaveToStream(TStream& target);  // the whole content at the target's position
  void SaveToFile(const std::string& path);
  void Reserve(std::size_t n) { data_.reserve(n); }
  // Exchanges content and position with `other`, without copying either.
  void Swap(TMemoryStream& other) noexcept {
    data_.swap(other.data_);
    std::swap(pos_, other.pos_);
  }

private:
  std::vector<std::uint8_t> data_;
  std::size_t pos_ = 0;
};

enum TFileMode : unsigned {
  fmOpenRead = 0x0000,
  fmOpenWrite = 0x0001,
  fmOpenReadWrite = 0x0002,
  fmCreate = 0xFF00,
  fmPrivate = 0x10000,  // with fmCreate: a new file readable by its owner only (0600)
};

class LUMO_CORE_API TFileStream : public TStream {
public:
  // EFCreateError / EFOpenError when the file cannot be made or opened.
  TFileStream(const std::string& path, unsigned mode);
  ~TFileStream() override;
  std::size_t Read(void* buffer, std::size_t count) override;
  std::size_t Write(const void* buffer, std::size_t count) override;
  std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;
  void SetSize(std::int64_t size) override;
  const std::string& FileName() const noexcept { return path_; }

private:
  std::string path_;
  int fd_ = -1;
};

}  // namespace lumo
