#!/usr/bin/env python3
"""Schema class generator: turns one compact service description ("lumo-schema 1") into C++.

Output, under <out>/<service in lower case>/:
  <Service>Schema.h          every class of the service, its accessors and the registration entry
  <Service>Schema_<k>.cpp    k = 0 .. shards-1: the class descriptions, property and value tables
  <Service>Calls.inc         LUMO_SCHEMA_CALL(name, request class, response class) per call
Files are rewritten only when their content changes; the stamp file is touched on every run.

The description is checked first; any fault stops the run with "file:line: error: what".

Description lines (one entry per line; indented lines are the properties of the entry above):
  # lumo-schema 1
  service <Name> prefix=<P> arrays=listed|paired [ns=<uri>] [base=<id>] [order=sorted]
          [head=<A>,<B>] [arraywalk=calls,<A>,...] [request=<class>] [response=<class>]
  counts <key>=<n> ...          keys: classes registered builtin simple enum values open closed
                                record derived element call array properties attributed
                                (properties: declared ones; attributed: classes naming attributes)
  builtin <name> <id> <CoreClass>
  simple <name> <id> : <parent>          then "  @<attr> <Type>" lines
  enum <name> <id> open|closed <value> ...
  record <name> <id> [: <parent>]        then "  [@]<prop> <Type>[[]]" lines ("[]": array of Type)
  element <name> <id> : <parent>
  call <Name> <rt> <r> <st> <s> [: <reqbase> <respbase>]   then "  > prop T" / "  < prop T" lines
  call <Name> <req> <resp> [: <reqbase> <respbase>]        (two-class shape: <Name>Request/Response)
  call <Name> = <RequestClass> <ResponseClass>             (classes declared by their own lines)
  array <Element> <id>                  (arrays=listed only)
  unit <Name>                           later entries belong to that unit: registered after the rest
"""

import argparse
import os
import re
import sys

KINDS = {"builtin", "simple", "enum", "record", "element", "call", "array", "unit"}

CORE_VALUE_CLASSES = {
    "TXWSDLString", "TXWSDLAnyURI", "TXWSDLToken", "TXWSDLBoolean", "TXWSDLInt", "TXWSDLInteger",
    "TXWSDLPositiveInt", "TXWSDLPositiveInteger", "TXWSDLLong", "TXWSDLSingle", "TXWSDLFloat",
    "TXWSDLDouble", "TXWSDLDecimal", "TXWSDLDateTime", "TXWSDLDuration", "TXWSDLTime", "TXWSDLDate",
    "TXWSDLBase64Binary",
}

COUNT_KEYS = ("classes", "registered", "builtin", "simple", "enum", "values", "open", "closed",
              "record", "derived", "element", "call", "array", "properties", "attributed")

CPP_KEYWORDS = set("""
alignas alignof and and_eq asm auto bitand bitor bool break case catch char char8_t char16_t
char32_t class compl concept const consteval constexpr constinit const_cast continue co_await
co_return co_yield decltype default delete do double dynamic_cast else enum explicit export
extern false float for friend goto if inline int long mutable namespace new noexcept not not_eq
nullptr operator or or_eq private protected public register reinterpret_cast requires return
short signed sizeof static static_assert static_cast struct switch template this thread_local
throw true try typedef typeid typename union unsigned using virtual void volatile wchar_t while
xor xor_eq final override import module
""".split())

# Members a generated class already has: its own, those of the component class and of the
# schema base classes. An accessor must not hide them (records derive from TXWSDLClass, simple
# types from a value class, which adds the value members).
CLASS_MEMBERS = set("""
Meta ClassType ClassName InheritsFrom Owner Name SetName ComponentCount Components
InsertComponent RemoveComponent DestroyComponents FreeNotification RemoveFreeNotification
Notification Designing SetDesigning Destroying classInfo getRTTIID RegisterClass Clear IsNull
Xmlns SetXmlns PropertyIsAttribute SetPropertyAsAttribute SetAttributeAsProperty AttributeNames
ParentClass SetParentClass childCount child setChild CopyFrom ToUnicodeString FromUnicodeString
LoadFromStream LoadFromFile LoadFromZipFile SaveToStream SaveToFile SaveToZipFile
clearChildren raiseIsNull ReserveComponents Attachment attachment setAttachment
reserveComponentsWithPrefix listPrefix listPrefixWords LeavingOwner OwnedComponentDestroying
""".split())
VALUE_MEMBERS = CLASS_MEMBERS | set("""
GetW3CValue SetW3CValue W3CStringValue ValueIsXML SetValueIsXML RaiseIsNull storedText
GetValue SetValue TryGetValue GetGMTValue SetGMTValue GetLocalValue SetLocalValue
AsGMTDateTime AsLocalDateTime TryGetGMTValue TryGetLocalValue Decode Encode AddToDateTime
FromDateTimeDiff EnumValues IsOpen SetEnumArray isValue setValue getEncoding Encoding FileName
SetFileName MimeType SetMimeType Value LoadBinaryFromStream SaveBinaryToStream
LoadBinaryFromFile SaveBinaryToFile LoadFromString SetEncode
""".split())

IDENT = re.compile(r"[A-Za-z_][A-Za-z0-9_]*\Z")
VALUE_IDENT = re.compile(r"[A-Za-z0-9_]+\Z")
MAX_ID = 20000


class SchemaError(Exception):
    def __init__(self, path, line, message):
        super().__init__(f"{path}:{line}: error: {message}")


class Prop:
    def __init__(self, name, type_name, is_array, attribute, line):
        self.name = name
        self.type_name = type_name  # element class when is_array
        self.is_array = is_array
        self.attribute = attribute
        self.line = line
        self.owner = None


class Cls:
    def __init__(self, name, cid, kind, line, unit):
        self.name = name
        self.id = cid
        self.kind = kind          # builtin simple enum record element array
        self.line = line
        self.unit = unit          # None: the service's own unit
        self.parent = None        # name of a generated parent class
        self.core = None          # core base class when there is no generated parent
        self.props = []
        self.values = []
        self.open = False
        self.element = None       # arrays: element class name
        self.call = None          # name of the call this class belongs to
        self.implied = False      # paired arrays: no line of their own


class Call:
    def __init__(self, name, line):
        self.name = name
        self.line = line
        self.request = None       # class carrying the request properties
        self.response = None
        self.request_elem = None  # class the component swaps in
        self.response_elem = None
        self.refs = None          # "call <Name> = <request> <response>": the two class names


class Schema:
    def __init__(self, path):
        self.path = path
        self.service = None
        self.opts = {}
        self.service_line = 0
        self.counts = {}
        self.counts_line = 0
        self.classes = []         # named classes and listed arrays, in file order
        self.by_name = {}
        self.calls = []
        self.arrays = {}          # element name -> array class

    def err(self, line, message):
        return SchemaError(self.path, line, message)

    @property
    def prefix(self):
        return self.opts["prefix"]

    @property
    def paired(self):
        return self.opts["arrays"] == "paired"

    def named(self, unit=False):
        return [c for c in self.classes if c.kind != "array" and (c.unit is not None) == unit]

    def array_name(self, elem):
        return elem + "_Array"


# ------------------------------------------------------------------------------------------
# Parsing

def parse(path):
    s = Schema(path)
    try:
        with open(path, encoding="utf-8") as f:
            lines = f.read().split("\n")
    except OSError as e:
        raise SchemaError(path, 0, f"cannot read the description: {e.strerror}")
    if not lines or lines[0].strip() != "# lumo-schema 1":
        raise s.err(1, 'the first line must be "# lumo-schema 1"')
    unit = None
    current = None     # class (or call) that takes indented property lines
    for no, raw in enumerate(lines, 1):
        text = raw.split("#", 1)[0].rstrip() if not raw.lstrip().startswith("#") else ""
        if not text.strip():
            continue
        if text[0] in " \t":
            if current is None:
                raise s.err(no, "property line outside a record, simple type or call")
            parse_prop(s, current, text.strip(), no)
            continue
        current = None
        words = text.split()
        kind = words[0]
        if kind == "service":
            parse_service(s, words, no)
            continue
        if s.service is None:
            raise s.err(no, 'the "service" line must come before any entry')
        if kind == "counts":
            if s.counts_line:
                raise s.err(no, "second counts line")
            s.counts_line = no
            for w in words[1:]:
                k, eq, v = w.partition("=")
                if not eq or k not in COUNT_KEYS or not v.isdigit():
                    raise s.err(no, f"bad counts item '{w}' (keys: {', '.join(COUNT_KEYS)})")
                s.counts[k] = int(v)
            continue
        if kind not in KINDS:
            raise s.err(no, f"unknown entry kind '{kind}'")
        if kind == "unit":
            if len(words) != 2 or not IDENT.match(words[1]):
                raise s.err(no, "expected: unit <Name>")
            unit = words[1]
            continue
        if kind == "call":
            current = parse_call(s, words, no, unit)
            continue
        current = parse_class(s, kind, words, no, unit)
    if s.service is None:
        raise s.err(len(lines), 'no "service" line')
    if s.paired:
        add_paired_arrays(s)
    resolve_call_refs(s)
    return s


def parse_service(s, words, no):
    if s.service is not None:
        raise s.err(no, "second service line")
    if len(words) < 2 or not IDENT.match(words[1]):
        raise s.err(no, "expected: service <Name> key=value ...")
    s.service = words[1]
    s.service_line = no
    for w in words[2:]:
        k, eq, v = w.partition("=")
        if not eq or k not in ("prefix", "ns", "arrays", "base", "order", "head", "arraywalk",
                               "request", "response"):
            raise s.err(no, f"bad service option '{w}'")
        s.opts[k] = v
    p = s.opts.get("prefix")
    if not p or not IDENT.match(p) or not p.endswith("_") or "_" in p[:-1]:
        raise s.err(no, "prefix=<P> is required: an identifier with one '_', at its end")
    if s.opts.get("arrays") not in ("listed", "paired"):
        raise s.err(no, "arrays=listed or arrays=paired is required")
    if "base" in s.opts and not s.opts["base"].isdigit():
        raise s.err(no, "base=<id> must be a number")
    if s.opts.get("order", "sorted") != "sorted":
        raise s.err(no, "the only order rule is order=sorted")
    s.opts.setdefault("request", "AbstractRequestType")
    s.opts.setdefault("response", "AbstractResponseType")


def parse_id(s, text, no):
    if not text.isdigit():
        raise s.err(no, f"class ID '{text}' is not a number")
    v = int(text)
    if v >= MAX_ID:
        raise s.err(no, f"class ID {v} is out of range (IDs are 0 to {MAX_ID - 1})")
    return v


def add_class(s, c):
    if not IDENT.match(c.name):
        raise s.err(c.line, f"class name '{c.name}' is not an identifier")
    if c.name in s.by_name:
        raise s.err(c.line, f"class {c.name} is declared twice (first at line "
                    f"{s.by_name[c.name].line})")
    s.by_name[c.name] = c
    s.classes.append(c)
    return c


def parse_class(s, kind, words, no, unit):
    if kind == "array":
        if s.paired:
            raise s.err(no, "array lines are implied with arrays=paired")
        if len(words) != 3:
            raise s.err(no, "expected: array <Element> <id>")
        c = Cls(s.array_name(words[1]), parse_id(s, words[2], no), "array", no, unit)
        c.element = words[1]
        if words[1] in s.arrays:
            raise s.err(no, f"second array of {words[1]} (first at line "
                        f"{s.arrays[words[1]].line})")
        s.arrays[words[1]] = c
        return add_class(s, c)
    if len(words) < 3:
        raise s.err(no, f"expected: {kind} <name> <id> ...")
    c = Cls(words[1], parse_id(s, words[2], no), kind, no, unit)
    rest = words[3:]
    if kind == "builtin":
        if len(rest) != 1 or rest[0] not in CORE_VALUE_CLASSES:
            raise s.err(no, "expected: builtin <name> <id> <core value class>, one of "
                        + ", ".join(sorted(CORE_VALUE_CLASSES)))
        c.core = rest[0]
    elif kind == "enum":
        if not rest or rest[0] not in ("open", "closed"):
            raise s.err(no, "expected: enum <name> <id> open|closed <value> ...")
        c.open = rest[0] == "open"
        c.values = rest[1:]
        c.core = "TXWSDLEnum"
    else:
        if rest:
            if len(rest) != 2 or rest[0] != ":":
                raise s.err(no, f"expected: {kind} <name> <id> [: <parent>]")
            c.parent = rest[1]
        elif kind in ("simple", "element"):
            raise s.err(no, f"a {kind} needs a parent: {kind} <name> <id> : <parent>")
        else:
            c.core = "TXWSDLClass"
    return add_class(s, c)


def parse_call(s, words, no, unit):
    if len(words) > 2 and words[2] == "=":
        return parse_call_ref(s, words, no)
    head, sep, bases = " ".join(words[1:]).partition(":")
    ids = head.split()
    if len(ids) not in (3, 5) or (sep and len(bases.split()) != 2):
        raise s.err(no, "expected: call <Name> <rt> <r> <st> <s> [: <reqbase> <respbase>] "
                    "or call <Name> <req> <resp> [: ...]")
    name = ids[0]
    if not IDENT.match(name):
        raise s.err(no, f"call name '{name}' is not an identifier")
    if "Request" in name:
        raise s.err(no, f"call name {name} contains \"Request\": the call name taken from the "
                    "request class name would be cut short")
    req_base, resp_base = bases.split() if sep else (s.opts["request"], s.opts["response"])
    call = Call(name, no)
    nums = [parse_id(s, x, no) for x in ids[1:]]
    if len(nums) == 4:
        rt = add_class(s, Cls(name + "RequestType", nums[0], "record", no, unit))
        r = add_class(s, Cls(name + "Request", nums[1], "element", no, unit))
        st = add_class(s, Cls(name + "ResponseType", nums[2], "record", no, unit))
        sp = add_class(s, Cls(name + "Response", nums[3], "element", no, unit))
        rt.parent, r.parent, st.parent, sp.parent = req_base, rt.name, resp_base, st.name
        call.request, call.request_elem, call.response, call.response_elem = rt, r, st, sp
    else:
        r = add_class(s, Cls(name + "Request", nums[0], "record", no, unit))
        sp = add_class(s, Cls(name + "Response", nums[1], "record", no, unit))
        r.parent, sp.parent = req_base, resp_base
        call.request = call.request_elem = r
        call.response = call.response_elem = sp
    for c in (call.request, call.request_elem, call.response, call.response_elem):
        c.call = name
    if any(c.name == name for c in s.calls):
        raise s.err(no, f"call {name} is declared twice")
    s.calls.append(call)
    return call


def parse_call_ref(s, words, no):
    # The classes are declared on lines of their own, anywhere in the file; resolved later.
    if len(words) != 5:
        raise s.err(no, "expected: call <Name> = <request class> <response class>")
    name = words[1]
    if not IDENT.match(name):
        raise s.err(no, f"call name '{name}' is not an identifier")
    if any(c.name == name for c in s.calls):
        raise s.err(no, f"call {name} is declared twice")
    call = Call(name, no)
    call.refs = (words[3], words[4])
    s.calls.append(call)
    return None  # no property lines: they belong to the classes' own entries


def resolve_call_refs(s):
    for call in s.calls:
        refs = call.refs
        if refs is None:
            continue
        got = []
        for n in refs:
            c = s.by_name.get(n)
            if c is None or c.kind not in ("record", "element"):
                raise s.err(call.line, f"call {call.name}: {n} is not a record of this "
                            "description")
            got.append(c)
        rq, rs = got
        # The engine takes the call name from the request class: the text before "Request",
        # the first letter's case aside.
        stem = rq.name.split("Request", 1)[0]
        if "Request" not in rq.name or stem[:1].lower() + stem[1:] != \
                call.name[:1].lower() + call.name[1:]:
            raise s.err(call.line, f"call {call.name}: the request class {rq.name} would give "
                        f"the call name '{stem}'")
        call.request = call.request_elem = rq
        call.response = call.response_elem = rs
        rq.call = call.name
        rs.call = rs.call or call.name  # a response class may serve several calls


def parse_prop(s, target, text, no):
    words = text.split()
    if isinstance(target, Call):
        if not words or words[0] not in (">", "<"):
            raise s.err(no, "a call's property lines start with '>' (request) or '<' (response)")
        cls = target.request if words[0] == ">" else target.response
        words = words[1:]
    else:
        cls = target
        if cls.kind not in ("record", "simple"):
            raise s.err(no, f"a {cls.kind} has no property lines")
    if len(words) != 2:
        raise s.err(no, "expected a property: [@]<name> <Type> or [@]<name> <Type>[]")
    name, type_name = words
    attribute = name.startswith("@")
    if attribute:
        name = name[1:]
    is_array = type_name.endswith("[]")
    if is_array:
        type_name = type_name[:-2]
    if not IDENT.match(name):
        raise s.err(no, f"property name '{name}' is not an identifier")
    if not IDENT.match(type_name):
        raise s.err(no, f"property type '{words[1]}' is not a class name")
    if cls.kind == "simple" and not attribute:
        raise s.err(no, f"simple type {cls.name} can only carry attributes ('@{name}')")
    p = Prop(name, type_name, is_array, attribute, no)
    p.owner = cls
    cls.props.append(p)


def add_paired_arrays(s):
    for c in list(s.classes):
        a = Cls(s.array_name(c.name), c.id + 1, "array", c.line, c.unit)
        a.element = c.name
        a.implied = True
        if a.name in s.by_name:
            raise s.err(c.line, f"class {a.name} clashes with the array of {c.name}")
        if a.id >= MAX_ID:
            raise s.err(c.line, f"the array of {c.name} would take class ID {a.id}, out of "
                        f"range (IDs are 0 to {MAX_ID - 1})")
        s.by_name[a.name] = a
        s.arrays[c.name] = a
        s.classes.append(a)


# ------------------------------------------------------------------------------------------
# Derived facts

def ancestors(s, c):
    """Generated ancestors of c, nearest first."""
    out = []
    while c.parent is not None:
        c = s.by_name[c.parent]
        out.append(c)
    return out


def all_props(s, c):
    """Flattened property list: ancestors' first, each in declaration order."""
    chain = [c] + ancestors(s, c)
    out = []
    for k in reversed(chain):
        out.extend(k.props)
    return out


def core_base(s, c):
    while c.parent is not None:
        c = s.by_name[c.parent]
    return c.core


def prop_class(s, p):
    return s.arrays[p.type_name] if p.is_array else s.by_name[p.type_name]


def first_slot(s, c):
    return sum(len(a.props) for a in ancestors(s, c))


def id_order(classes):
    return sorted(classes, key=lambda c: c.id)


def registration_order(s):
    named = id_order(s.named())
    used = {}
    for c in s.classes:
        for p in c.props:
            if p.is_array:
                used.setdefault(p.type_name, True)
    seen = set()
    arrays = []

    def take(elem):
        if elem not in seen:
            seen.add(elem)
            arrays.append(s.arrays[elem])

    for c in named:
        for p in c.props:
            if p.is_array:
                take(p.type_name)
        if s.paired and c.name in used:
            take(c.name)
    if not s.paired:  # every listed array is registered, also one no property holds
        for a in id_order([a for a in s.classes if a.kind == "array" and a.unit is None]):
            take(a.element)
    # The units' own classes come last, in line order, then their arrays.
    unit = [c for c in s.classes if c.unit is not None and c.kind != "array"]
    unit_arrays = [a for a in s.classes if a.kind == "array" and a.unit is not None
                   and a.element not in seen and (not s.paired or a.element in used)]
    return named + arrays + unit + unit_arrays


# ------------------------------------------------------------------------------------------
# Checks

def check(s, against):
    check_references(s)
    check_inheritance(s)
    check_names(s)
    check_ids(s, against)
    check_values(s)
    check_clashes(s)
    check_cycles(s)
    check_layout(s)
    if s.opts.get("order"):
        check_sorted(s)
    if s.opts.get("arraywalk"):
        check_array_walk(s)
    check_counts(s)


def check_references(s):
    for c in s.classes:
        if c.parent is not None:
            par = s.by_name.get(c.parent)
            if par is None or par.kind == "array":
                raise s.err(c.line, f"class {c.name} derives from {c.parent}, which is not a "
                            "class of this description")
            if c.kind == "simple" and par.kind not in ("builtin", "simple"):
                raise s.err(c.line, f"simple type {c.name} must derive from a built-in wrapper "
                            f"or a simple type, not the {par.kind} {par.name}")
            if c.kind == "record" and par.kind not in ("record", "element"):
                raise s.err(c.line, f"record {c.name} must derive from a record, not the "
                            f"{par.kind} {par.name}")
        if c.kind == "array":
            e = s.by_name.get(c.element)
            if e is None or e.kind == "array":
                raise s.err(c.line, f"array of {c.element}: no such class in this description")
        for p in c.props:
            t = s.by_name.get(p.type_name)
            if t is None or t.kind == "array":
                raise s.err(p.line, f"property {c.name}.{p.name} has the class {p.type_name}, "
                            "which is not a class of this description")
            if p.is_array and p.type_name not in s.arrays:
                raise s.err(p.line, f"property {c.name}.{p.name} is an array of {p.type_name}, "
                            "but no array line declares it")


def check_inheritance(s):
    for c in s.classes:
        seen = {c.name}
        k = c
        while k.parent is not None:
            if k.parent in seen:
                raise s.err(c.line, f"class {c.name} derives from itself (through {k.name})")
            seen.add(k.parent)
            k = s.by_name[k.parent]


def check_names(s):
    # The registry looks names up ignoring case; C++ names must not collide either.
    folded = {}
    for c in s.classes:
        key = c.name.lower()
        if key in folded:
            o = folded[key]
            raise s.err(c.line, f"class {c.name} and class {o.name} (line {o.line}) differ only "
                        "in letter case: the class registry would confuse them")
        folded[key] = c
    extra = {}
    for c in s.classes:
        if c.kind == "array":
            extra[c.element + "_Enumerator"] = c
        if c.kind == "enum":
            extra[c.name + "_Enum"] = c
    for n, c in extra.items():
        if n in s.by_name:
            raise s.err(s.by_name[n].line, f"class {n} clashes with the generated name of "
                        f"{c.name} (line {c.line})")


def check_ids(s, against):
    ids = {}
    for c in s.classes:
        if c.id in ids:
            o = ids[c.id]
            raise s.err(c.line, f"duplicate class ID {c.id}: {c.name} and {o.name} "
                        f"(line {o.line})")
        ids[c.id] = c
    for other in against:
        for c in other.classes:
            mine = ids.get(c.id)
            if mine is not None:
                raise s.err(mine.line, f"duplicate class ID {c.id}: {mine.name} and "
                            f"{other.prefix}{c.name} of {other.path}:{c.line}")


def check_values(s):
    for c in s.classes:
        if c.kind != "enum":
            continue
        if not c.values:
            raise s.err(c.line, f"code list {c.name} has no values")
        folded = {}
        for v in c.values:
            if not VALUE_IDENT.match(v):
                raise s.err(c.line, f"code list {c.name}: value '{v}' is not made of letters, "
                            "digits and '_' (set_<value> would be no identifier)")
            if v.lower() in folded:
                raise s.err(c.line, f"code list {c.name}: value '{v}' repeats "
                            f"'{folded[v.lower()]}' ignoring case")
            folded[v.lower()] = v


def prop_key(name):
    n = name[1:] if name.startswith("_") else name
    return n.lower()


def check_clashes(s):
    # The reader finds a property by its XML name ignoring case; C++ needs distinct accessors.
    for c in s.classes:
        seen = {}
        spelled = {}
        for p in all_props(s, c):
            k = prop_key(p.name)
            if k in seen:
                o = seen[k]
                where = "" if o.owner is c else f"inherited from {o.owner.name}, "
                line = p.line if p.owner is c else c.line
                raise s.err(line, f"class {c.name}: property {p.name} clashes with {o.name} "
                            f"({where}line {o.line}) ignoring case and one leading '_'")
            seen[k] = p
            m = member(s, p)
            if m in spelled:
                o = spelled[m]
                raise s.err(p.line, f"class {c.name}: properties {o.name} (line {o.line}) and "
                            f"{p.name} would both have the accessor {m}()")
            spelled[m] = p


def check_cycles(s):
    # Construction builds one child per non-array property, inherited ones included.
    state = {}
    path = []

    def visit(c):
        state[c.name] = 1
        for p in all_props(s, c):
            if p.is_array:
                continue
            t = s.by_name[p.type_name]
            path.append((c, p))
            if state.get(t.name) == 1:
                start = next(i for i, (k, _) in enumerate(path) if k is t)
                steps = " -> ".join(f"{k.name}.{q.name}" for k, q in path[start:])
                raise s.err(path[start][1].line, f"construction cycle through non-array "
                            f"properties: {steps} -> {t.name}")
            if t.name not in state:
                visit(t)
            path.pop()
        state[c.name] = 2

    for c in s.classes:
        if c.name not in state and c.kind != "array":
            visit(c)


def check_layout(s):
    named = id_order(s.named())
    if not named:
        raise s.err(s.service_line, "the description declares no class")
    base = int(s.opts.get("base", named[0].id))
    step = 2 if s.paired else 1
    for i, c in enumerate(named):
        want = base + step * i
        if c.id != want:
            rule = "base + 2n for named classes" if s.paired else "base, base + 1, ... for " \
                "named classes"
            raise s.err(c.line, f"class {c.name} has ID {c.id} where the numbering "
                        f"(arrays={s.opts['arrays']}: {rule}) expects {want}")
    if not s.paired:
        arrays = [a for a in s.classes if a.kind == "array" and a.unit is None]
        nxt = named[-1].id + 1
        for a in arrays:
            if a.id != nxt:
                raise s.err(a.line, f"array {a.name} has ID {a.id} where the numbering "
                            f"(arrays=listed: arrays follow the named classes in line order) "
                            f"expects {nxt}")
            nxt += 1


def sorted_sequence(s, named):
    """Built-in wrappers, then the head classes, then the others by name ignoring case, each
    class's unplaced ancestors (within the unit) placed first, nearest the root first."""
    placed = []
    done = set()

    def place(c):
        if c.name in done:
            return
        par = s.by_name.get(c.parent) if c.parent else None
        if par is not None and par.unit == c.unit:
            place(par)
        done.add(c.name)
        placed.append(c)

    for c in named:
        if c.kind == "builtin":
            place(c)
    for h in [x for x in s.opts.get("head", "").split(",") if x]:
        if h not in s.by_name:
            raise s.err(s.service_line, f"head={h}: no such class")
        place(s.by_name[h])
    for c in sorted(named, key=lambda k: k.name.lower()):
        place(c)
    return placed


def check_sorted(s):
    named = id_order(s.named())
    want = sorted_sequence(s, named)
    for got, exp in zip(named, want):
        if got is not exp:
            raise s.err(got.line, f"class {got.name} (ID {got.id}) breaks the ID sort rule "
                        f"(by name ignoring case, parents first): {exp.name} "
                        f"(line {exp.line}) belongs at this ID")


def check_array_walk(s):
    order = []
    seen = set()

    def walk(c):
        for p in c.props:
            if p.is_array and p.type_name not in seen:
                seen.add(p.type_name)
                order.append(s.arrays[p.type_name])

    tokens = s.opts["arraywalk"].split(",")
    visited = set()
    for t in tokens:
        if t == "calls":
            for call in sorted(s.calls, key=lambda k: k.name):
                if call.request.unit is None:
                    walk(call.request)
                    walk(call.response)
                    visited.update((call.request.name, call.response.name))
        elif t in s.by_name:
            walk(s.by_name[t])
            visited.add(t)
        else:
            raise s.err(s.service_line, f"arraywalk={s.opts['arraywalk']}: '{t}' is neither "
                        "'calls' nor a class")
    for c in sorted(s.named(), key=lambda k: k.name):
        if c.name not in visited:
            walk(c)
    listed = id_order([a for a in s.classes if a.kind == "array" and a.unit is None])
    for got, exp in zip(listed, order):
        if got is not exp:
            raise s.err(got.line, f"array {got.name} (ID {got.id}) breaks the array-ID walk: "
                        f"{exp.name} (line {exp.line}) is met first and belongs at this ID")


def compute_counts(s):
    main = [c for c in s.classes if c.unit is None]
    named = [c for c in main if c.kind != "array"]
    arrays = [c for c in main if c.kind == "array"]
    call_bases = {k.parent for call in s.calls for k in (call.request, call.response)}
    reg = registration_order(s)
    return {
        "classes": len(main),
        "registered": len([c for c in reg if c.unit is None]),
        "builtin": sum(c.kind == "builtin" for c in named),
        "simple": sum(c.kind == "simple" for c in named),
        "enum": sum(c.kind == "enum" for c in named),
        "values": sum(len(c.values) for c in named),
        "open": sum(c.kind == "enum" and c.open for c in named),
        "closed": sum(c.kind == "enum" and not c.open for c in named),
        "record": sum(c.kind == "record" and c.parent is None and c.call is None
                      and c.name not in call_bases for c in named),
        "derived": sum(c.kind == "record" and c.parent is not None and c.call is None
                       for c in named),
        "element": sum(c.kind == "element" and c.call is None for c in named),
        "call": len([k for k in s.calls if k.request.unit is None]),
        "array": len(arrays),
        "properties": sum(len(c.props) for c in named),
        "attributed": sum(any(p.attribute for p in c.props) for c in named),
    }


def check_counts(s):
    have = compute_counts(s)
    for k, v in s.counts.items():
        if have[k] != v:
            raise s.err(s.counts_line, f"counts: {k}={v}, but the description has {have[k]}")


# ------------------------------------------------------------------------------------------
# C++ output

def member(s, p):
    """Accessor spelling: the property name, with '_' appended to a C++ keyword or to a name the
    class already has from its bases. The property's name string stays exact."""
    taken = CLASS_MEMBERS if core_base(s, p.owner) == "TXWSDLClass" else VALUE_MEMBERS
    return p.name + "_" if p.name in CPP_KEYWORDS or p.name in taken else p.name


def cpp_string(text):
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


SCHEMA_KIND = {"builtin": "Builtin", "simple": "Simple", "enum": "Enum", "record": "Record",
               "element": "Element", "array": "Array"}


class Gen:
    def __init__(self, s, namespace, export, export_header, shards):
        self.s = s
        self.ns = namespace
        self.export = export
        self.export_header = export_header
        self.shards = shards
        self.P = s.prefix
        self.svc = s.service
        self.reg = registration_order(s)

    def cname(self, c):
        return self.P + c.name

    def base_expr(self, c):
        if c.kind == "array":
            return f"TXWSDLArrayOf<{self.P}{c.element}>"
        if c.parent is not None:
            return self.P + c.parent
        return c.core

    def class_order(self):
        """Named classes with parents before children, then arrays (their element may be any
        class)."""
        s = self.s
        out, done = [], set()

        def place(c):
            if c.name in done:
                return
            if c.parent is not None:
                place(s.by_name[c.parent])
            done.add(c.name)
            out.append(c)

        for c in sorted(s.classes, key=lambda k: (k.kind == "array", k.id)):
            place(c)
        return out

    def header(self, rel_source):
        s, P = self.s, self.P
        L = []
        w = L.append
        w(f"// Generated by tools/schemagen.py from {rel_source}; do not edit.")
        w(f"// Schema classes of the {self.svc} service: data only. Each class has one constant")
        w("// ClassInfo (Meta) and typed accessors over its child slots; the base classes do the")
        w("// work. An accessor is spelled like its property, except that a C++ keyword or a name")
        w("// the base classes already use gets a trailing '_' (a property \"default\" is read")
        w("// with default_()); the property's name in the tables stays exact.")
        w("#pragma once")
        w("#include <span>")
        w("#include <string_view>")
        w("")
        w('#include "core/model/ClassInfo.h"')
        w('#include "core/model/xWSDLIntf.h"')
        w(f'#include "{self.export_header}"')
        w("")
        w(f"namespace {self.ns} {{")
        w("")
        for c in id_order(s.classes):
            w(f"class {self.cname(c)};")
        w("")
        for c in id_order(s.classes):
            if c.kind == "enum":
                w(f"extern {self.export} const std::string_view {P}{c.name}_Enum"
                  f"[{len(c.values)}];")
        w("")
        for c in self.class_order():
            base = self.base_expr(c)
            w(f"class {self.export} {self.cname(c)} : public {base} {{")
            w(f"  LUMO_SCHEMA_CLASS({self.cname(c)}, {base})")
            if c.kind == "enum":
                for i, v in enumerate(c.values):
                    w(f"  void set_{v}() {{ setValue({i}); }}")
                    w(f"  bool is_{v}() const {{ return isValue({i}); }}")
            for p in c.props:
                t = self.cname(prop_class(s, p))
                m = member(s, p)
                w(f"  {t}* {m}() const;")
                w(f"  void {m}({t}* v);")
            w("};")
            if c.kind == "array":
                w(f"using {P}{c.element}_Enumerator = TXWSDLArrayEnumeratorOf<{P}{c.element}>;")
        w("")
        w(f"// Every class that is registered by name, in registration order.")
        w(f"extern {self.export} const ClassInfo* const {self.svc}SchemaClasses[{len(self.reg)}];")
        w(f"// Registers them all with the class registry; later calls do nothing.")
        w(f"{self.export} void Register{self.svc}Schema();")
        w("")
        w(f"}}  // namespace {self.ns}")
        return "\n".join(L) + "\n"

    def class_weight(self, c):
        return (13 if c.kind == "array" else 8) + len(c.props) + len(c.values) // 8

    def shard_of(self):
        classes = id_order(self.s.classes)
        total = sum(self.class_weight(c) for c in classes)
        reg = len(self.reg) // 4  # shard 0 also holds the registration table
        total += reg
        out = {}
        acc = reg
        for c in classes:
            k = min(self.shards - 1, acc * self.shards // max(total, 1))
            out[c.name] = k
            acc += self.class_weight(c)
        return out

    def shard(self, k, shard_of, header_include):
        s, P = self.s, self.P
        L = []
        w = L.append
        w("// Generated by tools/schemagen.py; do not edit.")
        if k == 0:
            w("#include <mutex>")
            w("")
        w(f'#include "{header_include}"')
        w("")
        w(f"namespace {self.ns} {{")
        mine = [c for c in id_order(s.classes) if shard_of[c.name] == k]
        for c in mine:
            n = self.cname(c)
            if c.props:
                w("")
                w(f"namespace detail {{")
                w(f"constexpr PropInfo {n}_Props[] = {{")
                for p in c.props:
                    t = self.cname(prop_class(s, p))
                    w(f"    {{{cpp_string(p.name)}, &{t}::Meta, "
                      f"{'true' if p.attribute else 'false'}}},")
                w("};")
                w("}  // namespace detail")
            if c.kind == "enum":
                w("")
                w(f"constinit const std::string_view {n}_Enum[{len(c.values)}] = {{")
                for i in range(0, len(c.values), 6):
                    w("    " + " ".join(cpp_string(v) + "," for v in c.values[i:i + 6]))
                w("};")
            w("")
            base = self.base_expr(c)
            props = f"detail::{n}_Props" if c.props else "{}"
            values = f"{n}_Enum" if c.kind == "enum" else "{}"
            elem = f"&{P}{c.element}::Meta" if c.kind == "array" else "nullptr"
            w(f"constinit const ClassInfo {n}::Meta{{")
            w(f"    {{{cpp_string(n)}, &{base}::Meta, &schemaCreate<{n}>}},")
            w(f"    {c.id}, SchemaKind::{SCHEMA_KIND[c.kind]}, {props}, {first_slot(s, c)},"
              f" {values}, {'true' if c.open else 'false'}, {elem}, true}};")
            slot = first_slot(s, c)
            for i, p in enumerate(c.props):
                t = self.cname(prop_class(s, p))
                m = member(s, p)
                w(f"{t}* {n}::{m}() const {{ return static_cast<{t}*>(child({slot + i})); }}")
                w(f"void {n}::{m}({t}* v) {{ setChild({slot + i}, v); }}")
        if k == 0:
            w("")
            w(f"constinit const ClassInfo* const {self.svc}SchemaClasses[{len(self.reg)}] = {{")
            for c in self.reg:
                w(f"    &{self.cname(c)}::Meta,")
            w("};")
            w("")
            w(f"void Register{self.svc}Schema() {{")
            w("  static std::once_flag once;")
            w("  std::call_once(once, [] {")
            w(f"    for (const ClassInfo* c : {self.svc}SchemaClasses) TXWSDLClass::RegisterClass(*c);")
            w("  });")
            w("}")
        w("")
        w(f"}}  // namespace {self.ns}")
        return "\n".join(L) + "\n"

    def calls(self):
        L = ["// Generated by tools/schemagen.py; do not edit.",
             f"// The calls of the {self.svc} service in ASCII order of their names:",
             "// LUMO_SCHEMA_CALL(name, request class, response class), defined by the includer.",
             "#ifndef LUMO_SCHEMA_CALL",
             "#error define LUMO_SCHEMA_CALL(name, request, response) before including this list",
             "#endif"]
        for call in sorted(self.s.calls, key=lambda k: k.name):
            L.append(f"LUMO_SCHEMA_CALL({call.name}, {self.cname(call.request_elem)}, "
                     f"{self.cname(call.response_elem)})")
        return "\n".join(L) + "\n"


def write_if_changed(path, text):
    try:
        with open(path, encoding="utf-8") as f:
            if f.read() == text:
                return False
    except OSError:
        pass
    tmp = path + ".tmp"
    with open(tmp, "w", encoding="utf-8") as f:
        f.write(text)
    os.replace(tmp, path)
    return True


def output_names(service, shards):
    names = [f"{service}Schema.h"] + [f"{service}Schema_{k}.cpp" for k in range(shards)]
    return names + [f"{service}Calls.inc"]


def main(argv):
    ap = argparse.ArgumentParser(description="Generate schema classes from a lumo-schema file.")
    ap.add_argument("schema")
    ap.add_argument("--service", help="the service the description must declare")
    ap.add_argument("--out", help="root of the generated tree: files go to <out>/<service>/")
    ap.add_argument("--shards", type=int, default=4)
    ap.add_argument("--namespace", default="lumo")
    ap.add_argument("--export", default="LUMO_EXPORT")
    ap.add_argument("--export-header", default="platform/Export.h")
    ap.add_argument("--against", nargs="*", default=[],
                    help="other descriptions whose class IDs must not be reused")
    ap.add_argument("--stamp", help="file touched after a successful run")
    ap.add_argument("--source-name", help="name of the description in the file comments")
    a = ap.parse_args(argv)
    if a.shards < 1:
        ap.error("--shards must be at least 1")
    try:
        s = parse(a.schema)
        others = []
        for path in a.against:
            if os.path.abspath(path) == os.path.abspath(a.schema):
                continue
            try:
                others.append(parse(path))
            except SchemaError:
                pass  # that description reports its own faults when it is generated
        if a.service is not None and a.service != s.service:
            raise s.err(s.service_line, f"the build expects service {a.service}, the "
                        f"description declares {s.service}")
        check(s, others)
    except SchemaError as e:
        print(e, file=sys.stderr)
        return 1
    if a.out is None:
        return 0
    g = Gen(s, a.namespace, a.export, a.export_header, a.shards)
    sub = s.service.lower()
    d = os.path.join(a.out, sub)
    os.makedirs(d, exist_ok=True)
    names = output_names(s.service, a.shards)
    include = f"gen/{sub}/{names[0]}"
    src = a.source_name or os.path.basename(a.schema)
    shard_of = g.shard_of()
    texts = [g.header(src)] + [g.shard(k, shard_of, include) for k in range(a.shards)]
    texts.append(g.calls())
    for n, t in zip(names, texts):
        write_if_changed(os.path.join(d, n), t)
    if a.stamp:
        with open(a.stamp, "w", encoding="utf-8") as f:
            f.write("")
        os.utime(a.stamp)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
