#include "tests/clientalert/ClientAlertTest.h"

namespace lumo {

namespace {
constexpr PropInfo kProbeProps[] = {{"Item", &TeBayCA_ClientAlertsItemType::Meta, false}};
}  // namespace

// An ID no service uses; the slots follow the one of the request base.
constinit const ClassInfo TeBayCA_ProbeRequest::Meta{
    {"TeBayCA_ProbeRequest", &TeBayCA_AbstractRequestType::Meta, &schemaCreate<TeBayCA_ProbeRequest>},
    19950, SchemaKind::Record, kProbeProps, 1, {}, false, nullptr};

}  // namespace lumo
