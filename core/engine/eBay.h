#pragma once
// The call engine every service component derives from, with its session and HTTP settings.
//
// A component runs one call at a time: synchronously on the caller's thread (Call), or on a
// worker thread of its own (Start) whose end raises OnError or OnSuccess. The events of a
// started call run on the thread that made the component's first Start, when that thread
// dispatches its messages (lumo::ProcessMessages, platform/Messages.h), or on the worker
// itself in event mode emInCurrentThread.
//
// Retries: a failed attempt of an exchange is repeated up to HTTP->Retries times in all. A
// write call (adding or revising a listing, say) that failed after the server got it may so
// take effect twice; set Retries to 1 for such calls when that matters.
//
// Dumps carry what was sent: the request document and body hold the user's token whenever no
// OAuth token is set. Dump files are made readable by their owner only.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/engine/LUMOError.h"
#include "core/engine/eBayHTTPLayer.h"
#include "platform/Component.h"
#include "platform/IniFiles.h"
#include "platform/Messages.h"
#include "platform/Streams.h"
#include "platform/SyncObjs.h"
#include "platform/Threads.h"

namespace lumo {

class TXWSDLClass;
class TeBay;

// Keys, tokens, site and endpoint URLs of the calls. Every accessor holds the session's lock,
// so a call on a worker thread sees each value before or after a change, never half-written.
//
// INI files: one section of the caller's choice, one key per property but OAuth ("SiteID"
// first when saving). Token, CertID and AdminPassword are written protected with the user's
// key (platform/DataProtection.h); plain values written earlier still load.
class LUMO_CORE_API TeBaySession : public TComponent {
  LUMO_COMPONENT(TeBaySession, TComponent)

#define LUMO_SESSION_TEXT(Name, Field)                                         \
public:                                                                        \
  std::string get##Name() const {                                              \
    TCriticalSectionGuard g(FLock);                                            \
    return Field;                                                              \
  }                                                                            \
  void set##Name(std::string_view v) {                                         \
    TCriticalSectionGuard g(FLock);                                            \
    Field = v;                                                                 \
  }

public:
  explicit TeBaySession(TComponent* owner);
  ~TeBaySession() override;

  LUMO_SESSION_TEXT(Token, FToken)
  LUMO_SESSION_TEXT(OAuth, FOAuth)
  LUMO_SESSION_TEXT(GlobalID, FGlobalID)
  std::int32_t getSiteID() const;
  void setSiteID(std::int32_t v);
  LUMO_SESSION_TEXT(AppID, FAppID)
  LUMO_SESSION_TEXT(DevID, FDevID)
  LUMO_SESSION_TEXT(CertID, FCertID)
  LUMO_SESSION_TEXT(EPSURL, FEPSURL)
  LUMO_SESSION_TEXT(BestMatchUrl, FBestMatchUrl)
  LUMO_SESSION_TEXT(ProductUrl, FProductUrl)
  LUMO_SESSION_TEXT(ProductMetaUrl, FProductMetaUrl)
  LUMO_SESSION_TEXT(FindingUrl, FFindingUrl)
  LUMO_SESSION_TEXT(ShoppingUrl, FShoppingUrl)
  LUMO_SESSION_TEXT(TradingUrl, FTradingUrl)
  LUMO_SESSION_TEXT(MerchandisingUrl, FMerchandisingUrl)
  LUMO_SESSION_TEXT(FeedbackUrl, FFeedbackUrl)
  LUMO_SESSION_TEXT(ClientAlertUrl, FClientAlertUrl)
  LUMO_SESSION_TEXT(MerchantDataUrl, FMerchantDataUrl)
  LUMO_SESSION_TEXT(FileTransferUrl, FFileTransferUrl)
  LUMO_SESSION_TEXT(BulkDataUrl, FBulkDataUrl)
  LUMO_SESSION_TEXT(AdminUsername, FAdminUsername)
  LUMO_SESSION_TEXT(AdminPassword, FAdminPassword)
  LUMO_SESSION_TEXT(RCMUrl, FRCMUrl)
  LUMO_SESSION_TEXT(ReturnMgtUrl, FReturnMgtUrl)
  LUMO_SESSION_TEXT(BPMgtUrl, FBPMgtUrl)  // property BPUrl
  LUMO_SESSION_TEXT(RIMgtUrl, FRIMgtUrl)
#undef LUMO_SESSION_TEXT

public:
  // Overwrites every property but OAuth from the section (missing keys give empty values,
  // SiteID 0). True when Token, AppID, DevID and CertID are all non-empty and every protected
  // value could be opened; a value that cannot be opened (another user's, a lost key, altered)
  // loads empty. EIniFileException when the file cannot be read.
  virtual bool LoadFromINI(TCustomIniFile& Ini, std::string_view Section);
  virtual bool LoadFromINI(const std::string& FileName, std::string_view Section);
  // Writes every key, empty values included. Exception when the protection key cannot be
  // made or read (then nothing is written); EIniFileException when the file cannot be written.
  virtual void SaveToINI(TCustomIniFile& Ini, std::string_view Section);
  virtual void SaveToINI(const std::string& FileName, std::string_view Section);

protected:
  mutable TCriticalSection FLock;
  std::string FToken;
  std::string FOAuth;
  std::string FGlobalID;
  std::int32_t FSiteID = 0;
  std::string FAppID;
  std::string FDevID;
  std::string FCertID;
  std::string FEPSURL;
  std::string FBestMatchUrl;
  std::string FProductUrl;
  std::string FProductMetaUrl;
  std::string FFindingUrl;
  std::string FShoppingUrl;
  std::string FTradingUrl;
  std::string FMerchandisingUrl;
  std::string FFeedbackUrl;
  std::string FClientAlertUrl;
  std::string FMerchantDataUrl;
  std::string FFileTransferUrl;
  std::string FBulkDataUrl;
  std::string FAdminUsername;
  std::string FAdminPassword;
  std::string FRCMUrl;
  std::string FReturnMgtUrl;
  std::string FBPMgtUrl;
  std::string FRIMgtUrl;

private:
  friend class TeBay;
  struct IniKey {
    const char* key;
    std::string TeBaySession::*field;  // nullptr: SiteID
    bool secret;                       // written protected
  };
  static std::span<const IniKey> iniKeys();  // in the order they are read
  std::vector<TeBay*> linked_;  // components linked to this one, under the engine's link lock
};

// How a call travels: the transport class (by registered name), time-out, attempts, gzip.
// Every accessor holds the object's lock.
class LUMO_CORE_API TeBayHTTP : public TComponent {
  LUMO_COMPONENT(TeBayHTTP, TComponent)
public:
  explicit TeBayHTTP(TComponent* owner);
  ~TeBayHTTP() override;

  bool GetCompression() const;
  void SetCompression(bool v);
  // LayerClassName. Outside design time a name that is no registered transport class raises
  // "Invalid HTTPLayer Class..." and keeps the former name.
  std::string GetHTTPLayerClass() const;
  void SetHTTPLayerClass(std::string_view name);
  std::uint16_t GetTimeOut() const;  // seconds
  void SetTimeOut(std::uint16_t v);
  std::uint16_t GetRetries() const;  // attempts in all; 0 counts as 1
  void SetRetries(std::uint16_t v);

protected:
  mutable TCriticalSection FLock;
  std::string FHTTPLayerClass = "TeBayWinInetHTTPLayer";
  std::uint16_t FTimeout = 180;
  bool FCompression = true;
  std::uint16_t FRetries = 3;

private:
  friend class TeBay;
  std::vector<TeBay*> linked_;
};

// Text written by the thread of a call while other threads may read it (the call name).
class LUMO_CORE_API TLockedText {
public:
  TLockedText() = default;
  TLockedText& operator=(std::string_view v) {
    std::lock_guard g(m_);
    v_ = v;
    return *this;
  }
  std::string get() const {
    std::lock_guard g(m_);
    return v_;
  }
  operator std::string() const { return get(); }

private:
  mutable std::mutex m_;
  std::string v_;
};

enum class TeBay_EventMode : std::uint8_t { emInMainThread = 0, emInCurrentThread = 1 };

// Raised after a started call, with the component as Sender.
using TeBay_Event = std::function<void(TeBay* Sender)>;

struct TeBay_InternalThreadInfo {
  std::atomic<TThreadHandle> Handle{0};  // the worker of a started call until its end is handled
  std::atomic<std::uint32_t> Id{0};
  std::atomic<std::uint16_t> Status{0};  // 0 created, 1 running, 2 end handled
};

// The base of every service adapter. An adapter overrides MakeDaCall, IsSessionValid and
// GetAPIVersion, reads and writes the protected state below, and calls BeforeDestruction()
// first in its destructor.
class LUMO_CORE_API TeBay : public TComponent {
  LUMO_COMPONENT(TeBay, TComponent)
public:
  // The window message that reports the end of a started call.
  static constexpr std::uint32_t kEndMessage = 9977;

  explicit TeBay(TComponent* owner);
  ~TeBay() override;

  // Published
  std::string Version() const { return GetLUMOVersion(); }
  TeBayHTTP* HTTP() const noexcept { return FeBayHTTP; }
  void SetHTTP(TeBayHTTP* v) { SeteBayHTTP(v); }  // nullptr: the own DefaultHTTP
  // A linked session or HTTP settings destroyed while a call runs stops the call and links the
  // own one again; a started call's end (OnError) is then handled before that destruction
  // returns, by the destroying thread when it owns the call's events.
  TeBaySession* Session() const noexcept { return FeBaySession; }
  void SetSession(TeBaySession* v) { SeteBaySession(v); }  // nullptr: the own DefaultSession
  TThreadPriority ThreadPriority() const;
  void SetThreadPriority(TThreadPriority v);
  TeBay_EventMode EventMode() const;
  void SetEventMode(TeBay_EventMode v);

  // Public
  bool Busy() const noexcept { return getBusy(); }
  TLUMOError Error() const;                // a copy of the last call's record
  std::uint32_t RequestDuration() const;  // milliseconds
  std::string RequestType() const { return FRequestType.get(); }  // readable during a call
  std::string APIVersion() const { return GetAPIVersion(); }
  int LUMOMajorVersion() const noexcept { return GetLUMOMajorVersion(); }
  int LUMOMinorVersion() const noexcept { return GetLUMOMinorVersion(); }
  bool OwnsUserObject() const noexcept { return FOwnsUserObject; }
  void SetOwnsUserObject(bool v) noexcept { FOwnsUserObject = v; }

  // The application's attached object: freed by the component when owned, as it is replaced
  // or the component is destroyed. UserObject<T>() answers it as the type it was attached as.
  template <class T>
  void SetUserObject(T* Obj, bool OwnsObject) {
    setUserObject(Obj, [](void* p) { delete static_cast<T*>(p); }, OwnsObject);
  }
  void SetUserObject(std::nullptr_t, bool OwnsObject) { setUserObject(nullptr, nullptr, OwnsObject); }
  template <class T = void>
  T* UserObject() const noexcept {
    return static_cast<T*>(FUserObject);
  }

  // One call on the caller's thread; raises no event. "TeBay is Busy" while a call runs;
  // an exception of the adapter's steps reaches the caller.
  bool Call();
  // One call on a worker thread; True when the worker started. Its end raises OnError or
  // (not aborted) OnSuccess.
  bool Start();
  // Asks the running call to stop; for a started call, waits for its end (dispatching its
  // end message when called on the thread that owns it).
  void Abort();
  // Empties the XML buffers and the transport's buffers; frees the request and response,
  // whoever made them, and leaves both slots empty.
  void Clear();
  // Error record with the caller's text and code (EType 6, as a local failure).
  void SetCustomError(std::string_view ErrorText, std::string_view ErrorCode);

  // A new GUID: 36 characters with dashes, or 32 without (UnDashed); upper case, no braces.
  static std::string getUUID(bool UnDashed);
  static std::string getUniqueID();  // 32 upper-case hexadecimal digits
  static void FlushRTTICache();
  static int BusyCount() noexcept;  // busy components in the process
  std::string GetLUMOVersion() const;  // "4.70.<api version>"
  static int GetLUMOMajorVersion() noexcept { return 4; }
  static int GetLUMOMinorVersion() noexcept { return 70; }
  // The service's version text; "NOTDEFINED" here.
  virtual std::string GetAPIVersion() const;

  // Dumps of the last call that reached its exchange. XML forms re-serialise the documents
  // (text in UTF-8 here); HTTP forms give the transport's body bytes as they are. Stream
  // forms write at the target's current position; file forms create or replace the file
  // (owner-only), empty when there is nothing to show. "TeBay is Busy" while a call runs.
  std::string XMLRequest(bool XMLDeclaration, bool BOM);
  std::string XMLResponse(bool XMLDeclaration, bool BOM);
  void XMLRequestToStream(TStream& ToStream, bool XMLDeclaration, std::string_view Encoding, bool BOM);
  void XMLResponseToStream(TStream& ToStream, bool XMLDeclaration, std::string_view Encoding, bool BOM);
  void XMLRequestToFile(const std::string& FileName, bool XMLDeclaration, std::string_view Encoding, bool BOM);
  void XMLResponseToFile(const std::string& FileName, bool XMLDeclaration, std::string_view Encoding, bool BOM);
  std::string HTTTPRequest();   // body bytes read as 8-bit text (ISO-8859-1), given as UTF-8
  std::string HTTTPResponse();
  void HTTPRequestToStream(TStream& ToStream);
  void HTTPResponseToStream(TStream& ToStream);
  void HTTPRequestToFile(const std::string& FileName);
  void HTTPResponseToFile(const std::string& FileName);

protected:
  // The service call: build the request, exchange it through FHTTPLayer, read the reply.
  // Runs on the thread of the call, only when a transport of the configured class exists,
  // FRequest and FResponse are set, IsSessionValid answered True, FErr is entry 0, FSuccess is
  // False and the four buffers are empty. Reports failures through setLUMOError on FErr,
  // sets FSuccess, checks FAbort between steps (never resets it) and answers the outcome.
  virtual bool MakeDaCall() = 0;
  // Whether FeBaySession (nullptr while designing without one) holds what the service needs.
  virtual bool IsSessionValid() = 0;

  // Every class derived from TeBay calls this first in its destructor: it aborts a running
  // call and waits for its end, so no step of the call runs on a half-destroyed object.
  void BeforeDestruction() noexcept;

  // "TeBay is Busy" while a call runs.
  void RaiseBusy() const;
  void setBusy(bool value) noexcept;
  bool getBusy() const noexcept { return FBusy.load(); }
  bool InternalSyncCall();
  // Makes sure FHTTPLayer is of the class LayerClassName names. False, with entry 6 in FErr,
  // when no transport class is registered under that name (a name set while designing).
  bool CheckHTTPLayer();
  void SyncOnSuccessEvent();
  void SyncOnErrorEvent();
  void SeteBaySession(TeBaySession* v);
  void SeteBayHTTP(TeBayHTTP* v);
  std::string InternalgetXMLRequest(TStream* ToStream, bool XMLDeclaration, std::string_view Encoding, bool BOM);
  std::string InternalgetXMLResponse(TStream* ToStream, bool XMLDeclaration, std::string_view Encoding, bool BOM);
  std::string InternalgetHTTPRequest(TStream* ToStream);
  std::string InternalgetHTTPResponse(TStream* ToStream);

  // The state adapters read and write, in this order:
  TeBaySession* FeBaySession = nullptr;         // linked session (FDefaulteBaySession unless another)
  TeBaySession* FDefaulteBaySession = nullptr;  // "DefaultSession", owned
  TeBayHTTP* FeBayHTTP = nullptr;               // linked HTTP settings
  TeBayHTTP* FDefaulteBayHTTP = nullptr;        // "DefaultHTTP", owned
  TeBayHTTPLayer* FHTTPLayer = nullptr;         // transport, made at the first call; owned
  TXWSDLClass* FRequest = nullptr;              // current request; owned
  TXWSDLClass* FResponse = nullptr;             // current response; owned
  TeBay_Event FOnError;                         // after a started call that failed
  TeBay_Event FOnSuccess;                       // after a started call that succeeded
  std::uint32_t FRequestDuration = 0;           // tick count at the start; then the duration (ms)
  TLockedText FRequestType;                     // call name of the last request (adapters)
  std::atomic<bool> FAbort{false};              // &FAbort is the abort flag of transport and XML engine
  std::atomic<bool> FBusy{false};
  bool FSuccess = false;                        // outcome; cleared by the engine, set by adapters
  TLUMOError FErr;                              // error record of the last call
  std::atomic<HWND> FThHwnd{0};                 // hidden window of started calls
  TeBay_InternalThreadInfo FThInfo;
  TThreadPriority FThreadPriority = TThreadPriority::tpNormal;
  TeBay_EventMode FEventMode = TeBay_EventMode::emInMainThread;
  void* FUserObject = nullptr;
  bool FOwnsUserObject = false;
  std::unique_ptr<TMemoryStream> FXMLRequestStream;   // request document as written
  std::unique_ptr<TMemoryStream> FXMLResponseStream;  // copy of the reply body read

private:
  struct EndRecord;
  static void workerRoutine(void* arg);
  static LRESULT syncWindowProc(HWND wnd, std::uint32_t msg, WPARAM wParam, LPARAM lParam);
  void handleEnd(bool ok) noexcept;
  bool destroying() const noexcept { return FDestroying.load() || Destroying(); }
  bool tryEnterBusy() noexcept;
  bool requestAbort() noexcept;
  void dispatchEndMessages();
  template <class T>
  void relink(T*& link, T* own, T* target);
  struct LinkPin;
  template <class T>
  static void linkedDestroyed(T* gone, T* TeBay::*link, T* TeBay::*own) noexcept;
  template <class T>
  void linkedGone(T*& link, T* own, T* gone, LinkPin& pin) noexcept;
  void setUserObject(void* obj, void (*deleter)(void*), bool owns);
  void clearBuffers();
  friend class TeBaySession;
  friend class TeBayHTTP;

  std::atomic<bool> FDestroying{false};
  std::atomic<bool> FInCall{false};             // InternalSyncCall runs
  std::atomic<std::uint32_t> FCallThread{0};    // the thread that runs it
  std::mutex FCallLock;                         // held by InternalSyncCall: links change only outside
  std::mutex FLayerLock;                        // FHTTPLayer against Abort from other threads
  std::mutex FEndLock;                          // the two below
  int FEndsPending = 0;                         // started calls whose end is not handled yet
  std::vector<EndRecord*> FEndsRunning;         // ends being handled, on which threads
  std::vector<LinkPin*> FLinkPins;              // fallbacks in progress, under the link lock
  void (*FUserObjectDeleter)(void*) = nullptr;
};

}  // namespace lumo
