#include "api1/exchange/eBayFileTransferIntf.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/engine/LUMOError.h"
#include "core/model/uLUMOMSXML3.h"
#include "core/model/uLUMOZip.h"
#include "platform/AnsiText.h"
#include "platform/http/HttpEngine.h"

namespace lumo {

LUMO_COMPONENT_IMPL(TCustomeBayFileTransfer, TeBayService)

namespace {

constexpr std::string_view kCRLF = "\r\n";
constexpr std::string_view kBlankLine = "\r\n\r\n";
constexpr char kXopInclude[] =
    "<xop:Include href=\"cid:urn:uuid:4A51606E0C0D1\" xmlns:xop=\"http://www.w3.org/2004/08/xop/include\"/>";

std::string lowered(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return out;
}

std::string trimmedLower(std::string_view s) {
  const auto first = s.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  return lowered(s.substr(first, s.find_last_not_of(" \t\r\n") - first + 1));
}

// The text after the class name's first '_', cut before the first `marker`, lower-cased.
std::string callOf(std::string_view className, std::string_view marker) {
  const auto us = className.find('_');
  std::string_view rest = us == std::string_view::npos ? className : className.substr(us + 1);
  return lowered(rest.substr(0, rest.find(marker)));
}

// The named file opened for reading when it is a regular file that can be read; none otherwise
// (missing, unreadable, a folder, a device, a pipe). Opened without waiting, so a pipe cannot
// hold the call, and checked on the descriptor, so what was checked is what is read.
class ReadableFile {
public:
  explicit ReadableFile(const std::string& name) {
    if (name.empty()) return;
    fd_ = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    struct stat st {};
    if (fd_ >= 0 && (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode))) {
      ::close(fd_);
      fd_ = -1;
    }
    if (fd_ >= 0) size_ = static_cast<std::size_t>(st.st_size);
  }
  ~ReadableFile() {
    if (fd_ >= 0) ::close(fd_);
  }
  ReadableFile(const ReadableFile&) = delete;
  ReadableFile& operator=(const ReadableFile&) = delete;
  explicit operator bool() const noexcept { return fd_ >= 0; }

  // The whole file into `to`, which is emptied first and again when reading fails.
  void ReadInto(TMemoryStream& to, const std::string& name) const {
    to.Clear();
    to.Reserve(size_);
    try {
      char buf[65536];
      for (;;) {
        const ssize_t n = ::read(fd_, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw EReadError("Cannot read file \"" + name + "\". " + std::strerror(errno));
        if (n == 0) break;
        to.WriteBuffer(buf, static_cast<std::size_t>(n));
      }
    } catch (...) {
      to.Clear();
      throw;
    }
    to.SetPosition(0);
  }

private:
  int fd_ = -1;
  std::size_t size_ = 0;
};

// The file name without its folder: the text after the last path or drive delimiter.
std::string baseName(std::string_view path) {
  const auto at = path.find_last_of("/\\:");
  return std::string(at == std::string_view::npos ? path : path.substr(at + 1));
}

// A MIME boundary has at most 70 characters (RFC 2046), so a delimiter line has at most 72
// bytes: a reply whose first line is longer is no package.
constexpr std::size_t kMaxDelimiterLine = 2 + 70;

// How often a search over a reply looks at the abort flag.
constexpr std::size_t kAbortSlice = 256u << 10;

// Where the parts of a download package lie in the reply.
struct Package {
  std::string_view xml;
  std::size_t archiveAt = 0;
};

enum class Split : std::uint8_t { Package, Plain, Aborted };

// Plain: a marker is missing, so the reply is read as plain XML.
Split splitPackage(std::string_view reply, const std::atomic<bool>& abort, Package& p) {
  using E = TCustomeBayFileTransfer;
  const std::ptrdiff_t b = E::BytePos(reply.substr(0, kMaxDelimiterLine + kCRLF.size()), kCRLF, 0);
  if (b <= 0 || !reply.starts_with("--")) return Split::Plain;
  const std::string delimiter = std::string(kCRLF) + std::string(reply.substr(0, static_cast<std::size_t>(b)));
  // A search that finds nothing may have been cut short by an abort.
  const auto missing = [&] { return abort.load() ? Split::Aborted : Split::Plain; };
  const std::ptrdiff_t c = E::BytePos(reply, kBlankLine, static_cast<std::size_t>(b), &abort);
  if (c < 0) return missing();
  const std::ptrdiff_t d = E::BytePos(reply, delimiter, static_cast<std::size_t>(c), &abort);
  if (d < 0) return missing();
  if (d < c + 4) return Split::Plain;
  const std::ptrdiff_t a = E::BytePos(reply, kBlankLine, static_cast<std::size_t>(d) + 2, &abort);
  if (a < 0) return missing();
  p.xml = reply.substr(static_cast<std::size_t>(c) + 4, static_cast<std::size_t>(d - c - 4));
  p.archiveAt = static_cast<std::size_t>(a) + 4;
  return Split::Package;
}

// Runs a routine when the scope ends, whatever happens in it.
class Finally {
public:
  explicit Finally(std::function<void()> f) : f_(std::move(f)) {}
  ~Finally() { f_(); }
  Finally(const Finally&) = delete;
  Finally& operator=(const Finally&) = delete;

private:
  std::function<void()> f_;
};

}  // namespace

std::ptrdiff_t TCustomeBayFileTransfer::BytePos(std::string_view buffer, std::string_view pattern,
                                               std::size_t from, const std::atomic<bool>* abort) {
  const std::size_t m = pattern.size();
  if (m == 0) return 0;
  const std::size_t n = buffer.size();
  if (from > n || n - from < m) return -1;
  // Knuth-Morris-Pratt: border[i] is the length of the longest proper prefix of pattern[0..i]
  // that also ends it, where a partial match goes on after a byte that does not fit.
  std::vector<std::size_t> border(m, 0);
  for (std::size_t i = 1, k = 0; i < m; ++i) {
    while (k > 0 && pattern[i] != pattern[k]) k = border[k - 1];
    if (pattern[i] == pattern[k]) ++k;
    border[i] = k;
  }
  const char* const p = buffer.data();
  std::size_t k = 0;  // bytes of the pattern matched just before p[i]
  for (std::size_t i = from; i < n;) {
    if (abort != nullptr && abort->load()) return -1;
    const std::size_t limit = std::min(n, i + kAbortSlice);
    while (i < limit) {
      if (k == 0) {
        // No partial match open: straight on to the next byte that could begin one.
        const void* hit = std::memchr(p + i, pattern[0], limit - i);
        if (hit == nullptr) {
          i = limit;
          break;
        }
        i = static_cast<std::size_t>(static_cast<const char*>(hit) - p) + 1;
        k = 1;
      }
      // Eight bytes at a time while both have them, then byte by byte.
      while (k + 8 <= m && i + 8 <= limit) {
        std::uint64_t a = 0, b = 0;
        std::memcpy(&a, p + i, 8);
        std::memcpy(&b, pattern.data() + k, 8);
        if (a != b) break;
        i += 8;
        k += 8;
      }
      while (k < m && i < limit && p[i] == pattern[k]) {
        ++i;
        ++k;
      }
      if (k == m) return static_cast<std::ptrdiff_t>(i - m);
      if (i == limit) break;  // the partial match goes on in the next slice
      // p[i] breaks the partial match: go on from the longest border of it that p[i] extends.
      while (k > 0 && p[i] != pattern[k]) k = border[k - 1];
      if (p[i] == pattern[k]) ++k;
      ++i;
      if (k == m) return static_cast<std::ptrdiff_t>(i - m);
    }
  }
  return -1;
}

bool TCustomeBayFileTransfer::MakeDaCall() {
  if (!FRequest->InheritsFrom(TeBayFT_BaseServiceRequest::Meta) ||
      !FResponse->InheritsFrom(TeBayFT_BaseServiceResponse::Meta))
    return TeBayService::MakeDaCall();  // the kit refuses them with entry 13
  if (!AbstractRequestTypeToHTTPRequest(*FRequest, *FXMLRequestStream, *FHTTPLayer->getRequestHeaderList(),
                                        *FHTTPLayer->getRequestStream()) ||
      FAbort.load())
    return false;
  if (!Exchange(FeBaySession->getFileTransferUrl())) return false;
  return HTTPResponseToAbstractResponseType(*FHTTPLayer->getResponseStream(), *FXMLResponseStream, *FResponse);
}

bool TCustomeBayFileTransfer::AbstractRequestTypeToHTTPRequest(const TXWSDLClass& Request, TMemoryStream& XMLRequest,
                                                               TStringList& Headers, TMemoryStream& Body) {
  if (lowered(CallNameFor(Request)) != "uploadfile" || !Request.InheritsFrom(TeBayFT_UploadFileRequest::Meta))
    return TeBayService::AbstractRequestTypeToHTTPRequest(Request, XMLRequest, Headers, Body);
  // An upload declares its format in the caller's request and may load Data from the file
  // named: the request is changed on purpose.
  auto& upload = const_cast<TeBayFT_UploadFileRequest&>(static_cast<const TeBayFT_UploadFileRequest&>(Request));
  return RequestStep(XMLRequest, Headers, Body, [&] { return buildUpload(upload, XMLRequest, Headers, Body); });
}

bool TCustomeBayFileTransfer::buildUpload(TeBayFT_UploadFileRequest& Request, TMemoryStream& XMLRequest,
                                          TStringList& Headers, TMemoryStream& Body) {
  const std::string callName = CallNameFor(Request);
  FRequestType = callName;

  TeBayFT_FileAttachment* attachment = Request.fileAttachment();
  TeBayFT_base64Binary* data = attachment->Data();
  TXWSDLToken* format = Request.fileFormat();

  // Given by name only: a name that gives no file to read is a mistake, never an empty upload.
  const bool byName = data->Value().Size() == 0;
  const std::string name = data->FileName();
  std::optional<ReadableFile> file;
  if (byName) {
    file.emplace(name);
    if (!*file) {
      setLUMOError(FErr, 11, name);
      return false;
    }
  }
  AddServiceHeaders(Headers, callName);

  // The file's bytes, and whether it is an archive already.
  if (byName) {
    format->SetW3CValue("");
    file->ReadInto(data->Value(), name);
    if (TLUMOZipArchive::IsStreamZipArchive(data->Value())) format->SetW3CValue("gzip");
  }
  data->Value().SetPosition(0);
  const std::string declared = format->IsNull() ? std::string() : trimmedLower(format->GetW3CValue());
  TMemoryStream packed;
  if (!format->IsNull() && (declared == "gzip" || declared == "zip")) {
    packed.Assign(data->Value().View());
  } else {
    TLUMOZipArchive zip;
    TMemoryStream content;
    content.Assign(data->Value().View());
    zip.AddFile(Utf8ToAnsi(baseName(data->FileName())), content, 0);
    zip.SaveToStream(packed);
  }
  format->SetW3CValue("gzip");  // every upload is declared so

  Headers.Add("Content-Type: multipart/related; boundary=" + std::string(kBoundary) +
              "; type=\"application/xop+xml\"; start=\"" + std::string(kRootContentID) +
              "\"; start-info=\"text/xml\"");

  // The document points at the file part through an xop:Include in place of the bytes; the
  // caller's Data goes back into the request on every path.
  {
    auto* include = new TeBayFT_base64Binary(this);
    Finally restore([&] {
      attachment->Data(data);
      delete include;
    });
    include->SetFileName("");
    include->SetEncode(false);
    include->SetValueIsXML(true);
    include->LoadFromString(kXopInclude);
    attachment->Data(include);
    TLUMOXml xml;
    const TeBaySession& s = *FeBaySession;
    xml.FileTransferXWSDLRequestObjectToXMLRequestStream(TLUMORequestCredentials{s.getOAuth(), s.getToken()},
                                                         Request, callName, XMLRequest, nullptr, &FAbort);
  }

  std::string b;
  b.reserve(XMLRequest.View().size() + packed.View().size() + 400);
  b.append("--").append(kBoundary).append(kCRLF);
  b.append("Content-Type: application/xop+xml; charset=UTF-8; type=\"text/xml; charset=UTF-8\"").append(kCRLF);
  b.append("Content-Transfer-Encoding: binary").append(kCRLF);
  b.append("Content-ID: ").append(kRootContentID).append(kCRLF).append(kCRLF);
  b.append(XMLRequest.View());
  b.append(kCRLF).append("--").append(kBoundary).append(kCRLF);
  b.append("Content-Type: application/octet-stream").append(kCRLF);
  b.append("Content-Transfer-Encoding: binary").append(kCRLF);
  b.append("Content-ID: <").append(kFileContentID).append(">").append(kCRLF).append(kCRLF);
  b.append(packed.View());
  b.append(kCRLF).append("--").append(kBoundary).append("--");
  Body.Assign(b);
  return true;
}

bool TCustomeBayFileTransfer::HTTPResponseToAbstractResponseType(TMemoryStream& Reply, TMemoryStream& XMLResponse,
                                                                 TXWSDLClass& Response) {
  const bool download = callOf(Response.ClassName(), "Response") == "downloadfile" &&
                        Response.InheritsFrom(TeBayFT_DownloadFileResponse::Meta);
  if (!download) return TeBayService::HTTPResponseToAbstractResponseType(Reply, XMLResponse, Response);

  // A reply that cannot give its file: entry 4, nothing kept.
  auto unreadable = [&] { return ReplyUnreadable(Reply, XMLResponse, Response); };
  auto& rs = static_cast<TeBayFT_DownloadFileResponse&>(Response);
  auto success = [&] { return !rs.ack()->IsNull() && rs.ack()->GetW3CValue() == "Success"; };

  Package package;
  const Split split = splitPackage(Reply.View(), FAbort, package);
  if (split == Split::Aborted) return false;  // the call ends as aborted
  if (split == Split::Plain) {
    // No package: a service error sent as plain XML still reads; a success cannot be one.
    const bool ok = TeBayService::HTTPResponseToAbstractResponseType(Reply, XMLResponse, Response);
    return ok && success() ? unreadable() : ok;
  }
  TMemoryStream xmlPart;
  xmlPart.Assign(package.xml);
  const bool ok = TeBayService::HTTPResponseToAbstractResponseType(xmlPart, XMLResponse, Response);
  if (!ok && FErr == ErrorTable(4)) return unreadable();
  if (!ok || !success()) return ok;  // a Warning is never unpacked
  try {
    unpack(rs, Reply.View().substr(package.archiveAt));
    return true;
  } catch (const std::exception&) {
    return unreadable();
  }
}

void TCustomeBayFileTransfer::unpack(TeBayFT_DownloadFileResponse& Response, std::string_view archive) {
  TMemoryStream in;
  in.Assign(archive);
  TLUMOZipArchive zip;
  zip.LoadFromStream(in);
  if (zip.Files().Count() == 0) throw EZipError("The downloaded archive holds no file");
  TLUMOZipFile& first = *zip.Files().Objects(0);
  if (first.FileInfo.CommonFileHeader.UncompressedSize > http::ReplyLimit())
    throw EZipError("The downloaded file is larger than the reply limit");
  TeBayFT_base64Binary* data = Response.fileAttachment()->Data();
  data->SetEncode(false);
  // Only the entry's last name component: the name comes from the service, and a caller may
  // save the file under it.
  data->SetFileName(first.SafeFileName());
  data->Value().Clear();
  first.GetUncompressedStream(data->Value());
  Response.fileAttachment()->Size()->SetW3CValue(std::to_string(data->Value().Size()));
  data->Value().SetPosition(0);
}

}  // namespace lumo
