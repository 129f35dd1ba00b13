#include "api1/trading/eBayTrading.h"

namespace lumo {

LUMO_COMPONENT_IMPL(TeBayT_Abstract_function, TComponent)
LUMO_COMPONENT_IMPL(TeBayTrading, TCustomeBayTrading)

TeBayT_Abstract_function::TeBayT_Abstract_function(TComponent* owner) : TComponent(owner) {}

TeBayT_Abstract_function::~TeBayT_Abstract_function() = default;

TCustomeBayTrading& TeBayT_Abstract_function::component() const {
  auto* c = dynamic_cast<TCustomeBayTrading*>(Owner());
  if (c == nullptr) throw EInvalidCast("Invalid class typecast");
  return *c;
}

void TeBayT_Abstract_function::RequestResponseClassCheck(const TMetaClass& RequestClass,
                                                         const TMetaClass& ResponseClass) {
  TCustomeBayTrading& c = component();
  if (TeBayT_AbstractRequestType* rq = c.Request(); rq == nullptr || !rq->InheritsFrom(RequestClass)) {
    if (rq != nullptr) {
      c.SetRequest(nullptr);
      delete rq;
    }
    c.SetRequest(CreateAs<TeBayT_AbstractRequestType>(RequestClass, &c));
  }
  if (TeBayT_AbstractResponseType* rs = c.Response(); rs == nullptr || !rs->InheritsFrom(ResponseClass)) {
    if (rs != nullptr) {
      c.SetResponse(nullptr);
      delete rs;
    }
    c.SetResponse(CreateAs<TeBayT_AbstractResponseType>(ResponseClass, &c));
  }
}

TeBayT_AbstractRequestType* TeBayT_Abstract_function::getRequestAs(const TMetaClass& RequestClass,
                                                                   const TMetaClass& ResponseClass) {
  RequestResponseClassCheck(RequestClass, ResponseClass);
  return component().Request();
}

TeBayT_AbstractResponseType* TeBayT_Abstract_function::getResponseAs(const TMetaClass& RequestClass,
                                                                     const TMetaClass& ResponseClass) {
  RequestResponseClassCheck(RequestClass, ResponseClass);
  return component().Response();
}

TeBayTrading::TeBayTrading(TComponent* owner)
    : TCustomeBayTrading(owner), FeBayFunction(new TeBayT_Abstract_function(this)) {}

TeBayTrading::~TeBayTrading() {
  BeforeDestruction();
  delete FeBayFunction;
  FeBayFunction = nullptr;
}

}  // namespace lumo
