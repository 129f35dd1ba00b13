/*
 * Checks a document in two phases under one lock: the schema is compiled or taken from a cache,
 * then the document is parsed and validated against it. libxml2 reports through callbacks, so each
 * phase installs a Scope that points the entity loader and the error handler at the caller's error
 * list and restores them afterwards. The loader can receive no user pointer, so it finds the list
 * and the permitted folder in gState.
 */
#include "tests/support/XsdValidation.h"

#include <climits>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>

#include <libxml/globals.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/xmlerror.h>
#include <libxml/xmlschemas.h>
#include <libxml/xmlversion.h>

namespace lumo::test {
namespace {

#if LIBXML_VERSION >= 21200
using ErrorPtr = const xmlError*;
#else
using ErrorPtr = xmlErrorPtr;
#endif

namespace fs = std::filesystem;

// The default state, with no list and an empty folder, makes GuardedLoader refuse every load.
struct State {
  std::vector<std::string>* errors = nullptr;
  fs::path allowedDir;  // the schema's own folder: the only place imports may come from
};

// Guards the process-wide entity loader and the current State.
std::mutex gMutex;
State gState;

// Receives libxml2's structured errors; user is the error vector given at registration. Warnings
// are dropped, so they cannot make a valid document fail.
void Collect(void* user, ErrorPtr e) {
  auto* out = static_cast<std::vector<std::string>*>(user);
  if (!out || !e || e->level == XML_ERR_WARNING) return;
  std::string text = e->message ? e->message : "unknown error";
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  if (e->line > 0) text = "line " + std::to_string(e->line) + ": " + text;
  out->push_back(std::move(text));
}

// Loads only local files inside the schema's folder; everything else is refused and reported.
xmlParserInputPtr GuardedLoader(const char* url, const char* id, xmlParserCtxtPtr ctxt) {
  std::string where = url ? url : "";
  std::string path = where;
  if (path.rfind("file://", 0) == 0) path.erase(0, 7);
  bool allowed = false;
  if (!path.empty() && path.find("://") == std::string::npos && !gState.allowedDir.empty()) {
    std::error_code ec;
    const fs::path full = fs::weakly_canonical(fs::path(path), ec);
    if (!ec) {
      // Both paths are canonical, so links and ".." are resolved before the comparison. With the
      // folder /s, /s/a.xsd gives a.xsd and passes, while /x/a.xsd gives ../x/a.xsd and is
      // refused.
      const auto rel = full.lexically_relative(gState.allowedDir);
      allowed = !rel.empty() && *rel.begin() != "..";
    }
  }
  if (!allowed) {
    if (gState.errors) gState.errors->push_back("refused to load \"" + where + "\"");
    return nullptr;
  }
  return xmlNoNetExternalEntityLoader(path.c_str(), id, ctxt);
}

struct SchemaDeleter {
  void operator()(xmlSchemaPtr s) const { xmlSchemaFree(s); }
};
// Owns the compiled schemas, keyed by canonical path, so different spellings of one path share an
// entry. Access needs gMutex.
std::map<std::string, std::unique_ptr<xmlSchema, SchemaDeleter>> gSchemas;

// Sets the loader, the structured error handler of this thread and the current State for one
// validation, and puts back what was there before.
class Scope {
public:
  // The previous handlers are saved in the initialisers, before the body replaces them. The vector
  // must outlive the Scope.
  Scope(std::vector<std::string>* errors, fs::path dir)
      : savedLoader_(xmlGetExternalEntityLoader()),
        savedHandler_(xmlStructuredError),
        savedContext_(xmlStructuredErrorContext) {
    gState = State{errors, std::move(dir)};
    xmlSetExternalEntityLoader(GuardedLoader);
    xmlSetStructuredErrorFunc(errors, Collect);
  }
  ~Scope() {
    xmlSetStructuredErrorFunc(savedContext_, savedHandler_);
    xmlSetExternalEntityLoader(savedLoader_);
    gState = State{};
  }
  Scope(const Scope&) = delete;
  Scope& operator=(const Scope&) = delete;

private:
  xmlExternalEntityLoader savedLoader_;
  xmlStructuredErrorFunc savedHandler_;
  void* savedContext_;
};

// Returns a pointer that gSchemas owns, so the caller must not free it; null means that errors
// holds the reason. The caller must hold gMutex.
xmlSchemaPtr LoadSchema(const std::string& xsdPath, std::vector<std::string>& errors) {
  std::error_code ec;
  const fs::path full = fs::weakly_canonical(fs::path(xsdPath), ec);
  if (ec || !fs::is_regular_file(full)) {
    errors.push_back("schema file not found: " + xsdPath);
    return nullptr;
  }
  const std::string key = full.string();
  if (auto it = gSchemas.find(key); it != gSchemas.end()) return it->second.get();

  // Ends on return, so it never overlaps the Scope that ValidateXml sets up for the document.
  Scope scope(&errors, full.parent_path());
  xmlSchemaParserCtxtPtr pctxt = xmlSchemaNewParserCtxt(key.c_str());
  if (!pctxt) {
    errors.push_back("cannot read schema: " + xsdPath);
    return nullptr;
  }
  xmlSchemaSetParserStructuredErrors(pctxt, Collect, &errors);
  xmlSchemaPtr schema = xmlSchemaParse(pctxt);
  xmlSchemaFreeParserCtxt(pctxt);
  if (!schema) {
    if (errors.empty()) errors.push_back("schema does not compile: " + xsdPath);
    return nullptr;
  }
  // A schema that compiled with errors is not cached: its reports would be lost on later calls.
  if (!errors.empty()) {
    xmlSchemaFree(schema);
    return nullptr;
  }
  return gSchemas.emplace(key, std::unique_ptr<xmlSchema, SchemaDeleter>(schema)).first->second.get();
}

}  // namespace

std::vector<std::string> ValidateXml(std::string_view document, const std::string& xsdPath) {
  std::lock_guard<std::mutex> lock(gMutex);
  std::vector<std::string> errors;
  // xmlReadMemory takes the length as an int, so a larger size would not survive the cast below.
  if (document.size() > static_cast<std::size_t>(INT_MAX)) return {"the document is too large"};
  xmlSchemaPtr schema = LoadSchema(xsdPath, errors);
  if (!schema) return errors;

  Scope scope(&errors, fs::path());  // the document itself may load nothing
  xmlDocPtr doc = xmlReadMemory(document.data(), static_cast<int>(document.size()), "document.xml",
                                nullptr, XML_PARSE_NONET);
  if (!doc) {
    if (errors.empty()) errors.push_back("the document is not well-formed");
    return errors;
  }
  xmlSchemaValidCtxtPtr vctxt = xmlSchemaNewValidCtxt(schema);
  if (!vctxt) {
    xmlFreeDoc(doc);
    errors.push_back("cannot create a validation context");
    return errors;
  }
  xmlSchemaSetValidStructuredErrors(vctxt, Collect, &errors);
  const int rc = xmlSchemaValidateDoc(vctxt, doc);
  xmlSchemaFreeValidCtxt(vctxt);
  xmlFreeDoc(doc);
  // Zero means valid, a positive code invalid and a negative one an internal failure. The fallback
  // text keeps a failure from returning an empty list, which callers read as valid.
  if (rc != 0 && errors.empty())
    errors.push_back(rc < 0 ? "internal validator error" : "the document is not valid");
  return errors;
}

}  // namespace lumo::test
