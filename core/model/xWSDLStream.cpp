/*
 * Moves byte content between a schema object's in-memory stream and other streams, files and text.
 * The file methods open a file and go through the stream methods, which restore the position of
 * the stream they read from. The base64 class builds on the same content, giving it out as text
 * either encoded or converted from ANSI, as encode_ selects.
 */
#include <string>

#include "core/model/uLUMOEncoding.h"
#include "core/model/xWSDLIntf.h"
#include "platform/AnsiText.h"
#include "platform/Exceptions.h"

namespace lumo {

void XWSDLStringToStream(TStream& Stream, std::string_view Text) {
  Stream.WriteBuffer(Utf8ToAnsi(Text));
}

void TXWSDLStream::Clear() {
  clearChildren();
  stream_.Clear();
  fileName_.clear();
}

void TXWSDLStream::LoadBinaryFromStream(TStream& Stream, std::int64_t Size) {
  if (Size < 0) throw EReadError("Stream read error");
  const std::int64_t pos = Stream.Position();
  TMemoryStream fresh;  // the old content stays until the copy has succeeded
  try {
    fresh.CopyFrom(Stream, Size);
  } catch (...) {
    // A failed copy leaves the caller's stream where it was, and this object's content and file
    // name unchanged.
    Stream.SetPosition(pos);
    throw;
  }
  Stream.SetPosition(pos);
  stream_.Assign(fresh.View());
  fileName_.clear();
}

void TXWSDLStream::SaveBinaryToStream(TStream& Stream, std::int64_t Size) const {
  const std::int64_t pos = stream_.Position();
  // Only the bytes from the current position on count: with 10 bytes at position 4, a Size of 7
  // exceeds the remaining 6 and throws. Subtracting avoids the overflow that pos + Size could
  // cause.
  if (Size < 0 || Size > stream_.Size() - pos) throw EReadError("Stream read error");
  try {
    Stream.CopyFrom(stream_, Size);
  } catch (...) {
    stream_.SetPosition(pos);
    throw;
  }
  stream_.SetPosition(pos);
}

void TXWSDLStream::LoadBinaryFromFile(const std::string& FileName) {
  TFileStream f(FileName, fmOpenRead);
  LoadBinaryFromStream(f, 0);
  // Set last, because LoadBinaryFromStream clears the name.
  fileName_ = FileName;
}

void TXWSDLStream::SaveBinaryToFile(const std::string& FileName) const {
  TFileStream f(FileName, fmCreate);
  SaveBinaryToStream(f, 0);
}

void TXWSDLStream::LoadFromString(std::string_view Content) {
  stream_.Clear();
  XWSDLStringToStream(stream_, Content);
}

std::string TXWSDLBase64Binary::GetW3CValue() const {
  if (IsNull()) raiseIsNull();
  // Reading moves the stream's position, hence the const_cast; the position is put back to 0
  // afterwards, not to where it stood.
  TMemoryStream& s = const_cast<TMemoryStream&>(Value());
  std::string text = encode_ ? LUMO_EncodeStreamToBase64UnicodeString(s) : AnsiToUtf8(s.View());
  s.SetPosition(0);
  return text;
}

void TXWSDLBase64Binary::SetW3CValue(std::string_view text) {
  if (encode_)
    LUMO_DecodeBase64UnicodeStringToStream(text, Value());
  else
    Value().Assign(Utf8ToAnsi(text));
}

}  // namespace lumo
