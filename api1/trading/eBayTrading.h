#pragma once
// The Trading component: the adapter with one call property per Trading call, plus EPS for
// the picture upload.
//
//   TeBayTrading trading(nullptr);
//   trading.Session()->setTradingUrl(...);                  // keys, token, URLs
//   trading.GetItem().Request()->ItemID()->SetW3CValue("110000000001");
//   if (trading.Call()) std::cout << trading.GetItem().Response()->Item()->Title()->GetValue();
//
// Every call property answers a view of the component's one call object. Reading Request()
// or Response() through it makes the component hold a request and a response of that call's
// classes (freeing the ones of another call) and answers them typed.
#include <functional>

#include "api1/trading/LUMOAPI.h"
#include "platform/Component.h"
#include "platform/Exceptions.h"

namespace lumo {

class TeBayTrading;

// Raised after a started call, with the component as Sender.
using TeBayTrading_Event = std::function<void(TeBayTrading* Sender)>;

// The component's one call object. It holds nothing: it reaches the request and response
// through its owner's typed Request and Response, so every step is refused while a call runs.
class LUMO_API1_API TeBayT_Abstract_function : public TComponent {
  LUMO_COMPONENT(TeBayT_Abstract_function, TComponent)
public:
  // The owner must be a TCustomeBayTrading; EInvalidCast otherwise, at first use.
  explicit TeBayT_Abstract_function(TComponent* owner);
  ~TeBayT_Abstract_function() override;

  TeBayT_AbstractRequestType* getRequestAs(const TMetaClass& RequestClass,
                                           const TMetaClass& ResponseClass);
  TeBayT_AbstractResponseType* getResponseAs(const TMetaClass& RequestClass,
                                             const TMetaClass& ResponseClass);

protected:
  // Makes the owner's request a RequestClass (or descendant) and its response a ResponseClass:
  // an object of another class is freed, whoever made it, and replaced by a new one owned by
  // the component. A freed object leaves its owner's list, so freeing never frees it twice.
  void RequestResponseClassCheck(const TMetaClass& RequestClass, const TMetaClass& ResponseClass);

private:
  TCustomeBayTrading& component() const;
};

// A call property's typed view of the one call object; it carries no state of its own.
template <class Rq, class Rs>
class TeBayT_Call_function {
public:
  using RequestClass = Rq;
  using ResponseClass = Rs;

  explicit TeBayT_Call_function(TeBayT_Abstract_function& f) noexcept : f_(&f) {}

  Rq* Request() const { return typed<Rq>(f_->getRequestAs(Rq::Meta, Rs::Meta)); }
  Rs* Response() const { return typed<Rs>(f_->getResponseAs(Rq::Meta, Rs::Meta)); }
  TeBayT_Abstract_function& Function() const noexcept { return *f_; }

private:
  template <class T, class B>
  static T* typed(B* p) {
    T* t = dynamic_cast<T*>(p);
    if (p != nullptr && t == nullptr) throw EInvalidCast("Invalid class typecast");
    return t;
  }
  TeBayT_Abstract_function* f_;
};

using TeBayT_EPS_function = TeBayT_Call_function<TeBayT_EPSRequestType, TeBayT_EPSResponseType>;
#define LUMO_SCHEMA_CALL(Name, Req, Resp) \
  using TeBayT_##Name##_function = TeBayT_Call_function<Req, Resp>;
#include "gen/trading/TradingCalls.inc"
#undef LUMO_SCHEMA_CALL

class LUMO_API1_API TeBayTrading : public TCustomeBayTrading {
  LUMO_COMPONENT(TeBayTrading, TCustomeBayTrading)
public:
  explicit TeBayTrading(TComponent* owner);
  ~TeBayTrading() override;

  // Published events; "TeBay is Busy" while a call runs.
  TeBayTrading_Event OnSuccess() const { return typedEvent<TeBayTrading>(FOnSuccess); }
  void SetOnSuccess(TeBayTrading_Event h) { setTypedEvent(FOnSuccess, std::move(h)); }
  TeBayTrading_Event OnError() const { return typedEvent<TeBayTrading>(FOnError); }
  void SetOnError(TeBayTrading_Event h) { setTypedEvent(FOnError, std::move(h)); }

  // The call properties: EPS, then one per Trading call, in ASCII order of the names. They
  // create nothing, check nothing and never raise.
  TeBayT_EPS_function get_EPS_function() const noexcept { return TeBayT_EPS_function(*FeBayFunction); }
  TeBayT_EPS_function EPS() const noexcept { return get_EPS_function(); }
#define LUMO_SCHEMA_CALL(Name, Req, Resp)                                      \
  TeBayT_##Name##_function get_##Name##_function() const noexcept {            \
    return TeBayT_##Name##_function(*FeBayFunction);                           \
  }                                                                            \
  TeBayT_##Name##_function Name() const noexcept { return get_##Name##_function(); }
#include "gen/trading/TradingCalls.inc"
#undef LUMO_SCHEMA_CALL

protected:
  TeBayT_Abstract_function* FeBayFunction = nullptr;  // owned by the component
};

}  // namespace lumo
