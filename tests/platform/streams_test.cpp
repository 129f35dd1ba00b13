/*
 * Runs memory and file streams through writing, seeking, resizing and failing opens.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "platform/Exceptions.h"
#include "platform/Streams.h"

using namespace lumo;

TEST(MemoryStream, WriteSeekReadAndSize) {
  TMemoryStream m;
  m.WriteBuffer("hello world");
  EXPECT_EQ(m.Size(), 11);
  m.SetPosition(6);
  EXPECT_EQ(m.ReadAll(), "world");
  m.SetPosition(5);
  m.WriteBuffer("!!");  // overwrites in place
  EXPECT_EQ(m.ToString(), "hello!!orld");
  m.SetSize(5);
  EXPECT_EQ(m.ToString(), "hello");
  char buf[8];
  m.SetPosition(3);
  // Two bytes remain after position 3 of 5, so Read returns a short count, while ReadBuffer throws
  // when it cannot deliver all that was asked.
  EXPECT_EQ(m.Read(buf, sizeof buf), 2u);
  EXPECT_THROW(m.ReadBuffer(buf, 1), EReadError);
}

TEST(FileStream, CreateOpenAndPrivateMode) {
  const auto path = (std::filesystem::temp_directory_path() / "lumo_stream_test.bin").string();
  {
    // The inner scope closes the file before its mode and contents are examined.
    TFileStream f(path, fmCreate | fmPrivate);
    f.WriteBuffer("abc");
  }
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  TMemoryStream m;
  m.LoadFromFile(path);
  EXPECT_EQ(m.ToString(), "abc");
  std::filesystem::remove(path);
  EXPECT_THROW(TFileStream(path, fmOpenRead), EFOpenError);
  EXPECT_THROW(TFileStream("/nonexistent-dir/x", fmCreate), EFCreateError);
}
