/*
 * Flattens a schema object into percent-encoded name=value pairs, finding its properties through
 * run-time type information. XWSDLObjectToPNV starts a PnvWriter with an empty path; walk calls
 * itself for array items, and pair appends each value to one output string. The whole recursion
 * shares one prefix string, so a step that extends it must cut it back before the next property.
 */
#include "api1/exchange/uLUMOPnv.h"

#include "core/model/uLUMOMSXML3.h"
#include "core/model/uLUMORTTI.h"
#include "core/model/xWSDLIntf.h"
#include "platform/Exceptions.h"

namespace lumo {

namespace {

constexpr bool unreserved(unsigned char c) noexcept {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_' || c == '~';
}

class PnvWriter {
public:
  PnvWriter(std::string_view separator, const std::atomic<bool>* abort) : sep_(separator), abort_(abort) {}

  // `prefix` is the object's path followed by '.', or empty for the object given.
  void walk(const TXWSDLClass& obj, std::string& prefix) {
    // Checked on entering an object only: values directly in one already entered are still
    // written, and the caller gets the pairs gathered so far.
    if (abort_ != nullptr && abort_->load()) return;
    TLUMORTTIScope scope(obj);
    const PLUMORTTIInfo info = scope.info();
    if (const auto* v = dynamic_cast<const TXWSDLType*>(&obj); v != nullptr && !v->IsNull()) {
      // An item of an array of values: its path without the final '.'.
      pair(std::string_view(prefix).substr(0, prefix.empty() ? 0 : prefix.size() - 1), *v);
    }
    const std::size_t base = prefix.size();
    for (int i = 0; i < info->PropCnt; ++i) {
      const TXWSDLClass* child = TLUMORTTICache::AsObject(info, i, &obj);
      if (child == nullptr) continue;
      const std::string_view name = TLUMOXml::propNameToNodeName(TLUMORTTICache::Name(info, i));
      if (const auto* v = dynamic_cast<const TXWSDLType*>(child)) {
        if (v->IsNull()) continue;
        prefix.append(name);
        pair(prefix, *v);
        prefix.resize(base);
      } else if (const auto* a = dynamic_cast<const TXWSDLArray*>(child)) {
        for (int k = 0; k < a->Count(); ++k) {
          // With prefix "A(1)." and property B, item 0 is walked under "A(1).B(0).", then the
          // prefix is cut back to its 5 characters.
          prefix.append(name).append("(").append(std::to_string(k)).append(").");
          walk(*a->Get(k), prefix);
          prefix.resize(base);
        }
      } else if (!child->IsNull()) {
        throw Exception("XWSDLObjectToPNVInternal TXWSDLClass Not Implemented");
      }
    }
  }

  std::string take() { return std::move(out_); }

private:
  void pair(std::string_view name, const TXWSDLType& v) {
    out_.append(name).push_back('=');
    PNVEncodeTo(out_, v.GetW3CValue());
    out_.append(sep_);
  }

  std::string_view sep_;
  const std::atomic<bool>* abort_;
  std::string out_;
};

}  // namespace

// Value must not view into out, since growing out may move its buffer.
void PNVEncodeTo(std::string& out, std::string_view Value) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  out.reserve(out.size() + Value.size());
  for (const char ch : Value) {
    // Where char is signed, a byte from 0x80 up would be negative, and its shifted value would
    // index before kHex. Unsigned, 0xC3 gives "%C3".
    const auto c = static_cast<unsigned char>(ch);
    if (unreserved(c)) {
      out.push_back(ch);
    } else {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 15]);
    }
  }
}

std::string PNVEncode(std::string_view Value) {
  std::string out;
  PNVEncodeTo(out, Value);
  return out;
}

std::string XWSDLObjectToPNV(const TXWSDLClass& Obj, std::string_view Separator, const std::atomic<bool>* PAbort) {
  PnvWriter w(Separator, PAbort);
  std::string prefix;
  w.walk(Obj, prefix);
  return w.take();
}

}  // namespace lumo
