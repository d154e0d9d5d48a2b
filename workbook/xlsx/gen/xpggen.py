#!/usr/bin/env python3
"""Generates the C++ element classes of one XML vocabulary from its schema table.

Usage: xpggen.py TABLE.xpg OUTDIR
Writes OUTDIR/<unit>.h and OUTDIR/<unit>.cpp. The table format is described in
workbook/xlsx/schema/README.md. Every name hash written in the table (#N) is checked
against the byte sum of the name; a mismatch, an unknown class or kind, or two members
of one class with the same field name stops the build with a message naming the line.
"""
import os
import re
import sys

CPP_KEYWORDS = {
    "alignas", "alignof", "and", "asm", "auto", "bool", "break", "case", "catch", "char",
    "class", "const", "continue", "default", "delete", "do", "double", "else", "enum",
    "explicit", "export", "extern", "false", "float", "for", "friend", "goto", "if", "inline",
    "int", "long", "mutable", "namespace", "new", "not", "operator", "or", "private",
    "protected", "public", "register", "return", "short", "signed", "sizeof", "static",
    "struct", "switch", "template", "this", "throw", "true", "try", "typedef", "typeid",
    "typename", "union", "unsigned", "using", "virtual", "void", "volatile", "while", "xor",
}

ATTR_KINDS = {
    # kind: (C++ type, default when none is given, converter expression with {v})
    "text": ("std::string", '""', "{v}"),
    "int": ("int32_t", "0", "XPGStrToInt({v})"),
    "int64": ("int64_t", "0", "XPGStrToInt64({v})"),
    "hex": ("int32_t", "0", "XPGHexToInt({v})"),
    "color": ("int32_t", "0", "XPGStrToColor({v})"),
    "real": ("double", "0", "XPGStrToReal({v})"),
    "date": ("TDateTime", "0", "XmlStrToDateTime({v})"),
    "bool": ("bool", "false", "XPGStrToBool({v})"),
    "boolprop": ("bool", "false", "XPGStrToBoolProp({v})"),
    "strlist": ("TStringXpgList", None, None),
    "enum": ("uint8_t", "0", None),
    # 0 false, 1 true ("true", "1", "t" in any case), 2 not given
    "tribool": ("uint8_t", "2", "uint8_t(XPGStrToBool({v}) ? 1 : 0)"),
    # as tribool, but a text other than "false", "0" and "f" is true (a schema default of true)
    "triboolprop": ("uint8_t", "2", "uint8_t(XPGStrToBoolProp({v}) ? 1 : 0)"),
    # a number or the name of a shape guide (ST_AdjCoordinate, ST_AdjAngle)
    "adj": ("TXPGAdjValue", None, None),
}

# Default word of integer attributes and texts: the value a part did not give.
UNSET = "unset"

# The kinds a text-only child may be read as (`text NAME KIND`), and the value list that keeps
# a repeating one (`textlist NAME KIND`).
CONTENT_KINDS = ("text", "int", "int64", "real", "bool", "date")
CONTENT_LISTS = {
    "text": "TStringXpgList",
    "int64": "TInt64XpgList",
    "real": "TExtendedXpgList",
    "bool": "TBooleanXpgList",
    "date": "TTDateTimeXpgList",
}


class TableError(Exception):
    pass


def byte_sum(name):
    return sum(name.encode("utf-8")) & 0xFFFFFFFF


def field_name(xml_name):
    n = xml_name.replace(":", "_").replace("-", "_").replace(".", "_")
    if n in CPP_KEYWORDS:
        n += "_"
    return n


def split_qname(name):
    if ":" in name:
        p, l = name.split(":", 1)
        return p, l
    return "", name


class Enum:
    def __init__(self, st, prefix, values, line):
        self.st, self.prefix, self.values, self.line = st, prefix, values, line
        self.cname = "XPGEnum_" + st[3:] if st.startswith("ST_") else "XPGEnum_" + st

    def ordinal(self, value, where):
        if value == "absent":
            return 255
        if value.isdigit():
            return int(value)
        low = [v.lower() for v in self.values]
        if value.lower() not in low:
            raise TableError("%s: %r is no value of %s" % (where, value, self.st))
        return low.index(value.lower())


class Attr:
    def __init__(self, name, kind, default, enum, opts, line):
        self.name, self.kind, self.default, self.enum, self.opts, self.line = (
            name, kind, default, enum, opts, line)
        self.field = field_name(name)


class Child:
    # kind: elem (one owned object), list (repeating), text (text-only child kept as a
    # string), textlist (text-only repeating child kept as a list of strings), item (one
    # reused object handed to an event when the child closes), group (an embedded element
    # group), grouplist (one group object per child it takes), pairs (children recorded as
    # name=value texts), ref (a pointer to an object outside the tree)
    def __init__(self, kind, name, cls, opts, line):
        self.kind, self.name, self.cls, self.opts, self.line = kind, name, cls, opts, line
        self.field = field_name(name)

    @property
    def value_kind(self):
        return self.opts.get("kind", "text")

    @property
    def lazy(self):
        # made when its element is first met: a member of a type that holds itself
        return self.kind == "elem" and bool(self.opts.get("lazy"))


class Class:
    def __init__(self, name, flags, line):
        self.name, self.flags, self.line = name, flags, line
        self.attrs, self.children = [], []
        self.cname = "T" + name
        self.extern = None  # (C++ namespace, header) of a class another unit generates

    @property
    def own_text(self):
        return "text" in self.flags

    @property
    def is_root(self):
        return "root" in self.flags

    @property
    def opaque(self):
        # content of another vocabulary (an extension): child elements are skipped unread
        return "opaque" in self.flags

    @property
    def is_group(self):
        # an element group: no element of its own, it answers null for names it does not know
        return "group" in self.flags

    @property
    def open(self):
        # children the table does not name are skipped with their content, unreported
        return "open" in self.flags

    @property
    def quiet(self):
        # attributes the table does not name are ignored, unreported
        return "quiet" in self.flags

    @property
    def keeps_any(self):
        # every child element is kept as read (TXPGAnyElement) in the field Items
        return "any" in self.flags


class Unit:
    def __init__(self):
        self.externs = []  # classes of other units (Class objects with extern set)
        self.name = None
        self.doc_class = None
        self.doc_header = None
        self.comment = ""
        self.cpp_namespace = None  # C++ namespace of the classes, for units whose schema
        # type names repeat those of another unit (CT_Color is in more than one vocabulary)
        self.enums = []
        self.classes = []
        self.pending = set()
        self.namespaces = []  # (canonical prefix, URI)
        self.skipped = []  # (class, member, member class) left out until their tables land
        self.lazy = False  # elem members are made when first met unless marked eager
        self.enum_fallback_default = False  # a bad enumeration text keeps the default
        self.split = False  # one .cpp per table file
        self.local_fields = False  # element members are named by local name, prefix dropped


def parse_table(path, unit=None):
    if unit is None:
        unit = Unit()
        unit.files = []
    unit.files.append(path)
    this_file = os.path.basename(path)
    cur = None
    with open(path, encoding="utf-8") as f:
        lines = f.read().splitlines()
    i = 0
    while i < len(lines):
        raw = lines[i]
        lineno = i + 1
        i += 1
        text = raw.split(";", 1)[0].rstrip()
        # a line ending in "\" continues on the next one
        while text.endswith("\\") and i < len(lines):
            text = text[:-1] + " " + lines[i].split(";", 1)[0].strip()
            i += 1
        if not text.strip():
            continue
        where = "%s:%d" % (os.path.basename(path), lineno)
        words = text.split()
        indented = raw[:1].isspace()
        head = words[0]
        try:
            if not indented:
                cur = None
                if head == "include":
                    parse_table(os.path.join(os.path.dirname(path), words[1]), unit)
                elif head == "unit":
                    unit.name = words[1]
                elif head == "namespace":
                    unit.cpp_namespace = words[1]
                elif head == "comment":
                    unit.comment = text.split(None, 1)[1]
                elif head == "doc":
                    unit.doc_class, unit.doc_header = words[1], words[2]
                elif head == "ns":
                    unit.namespaces.append(("" if words[1] == "-" else words[1], words[2]))
                elif head == "uses":
                    # classes generated by another unit: uses NAMESPACE HEADER CT_A CT_B ...
                    for name in words[3:]:
                        x = Class(name, set(), where)
                        x.extern = (words[1], words[2])
                        x.cname = "%s::T%s" % (words[1], name)
                        unit.externs.append(x)
                elif head == "pending":
                    unit.pending.update(words[1:])
                elif head == "lazy":
                    unit.lazy = True
                elif head == "split":
                    unit.split = True
                elif head == "localfields":
                    unit.local_fields = True
                elif head == "badenum":
                    if words[1:] != ["default"]:
                        raise TableError("badenum takes only 'default'")
                    unit.enum_fallback_default = True
                elif head == "enum":
                    unit.enums.append(Enum(words[1], words[2], words[3:], where))
                elif head == "class":
                    cur = Class(words[1], set(words[2:]), where)
                    cur.file = this_file
                    unit.classes.append(cur)
                else:
                    raise TableError("unknown directive %r" % head)
            else:
                if cur is None:
                    raise TableError("member outside a class")
                if head == "attr":
                    name, kind = words[1], words[2]
                    rest = words[3:]
                    enum = None
                    if kind == "enum":
                        enum = rest[0]
                        rest = rest[1:]
                    elif kind not in ATTR_KINDS:
                        raise TableError("unknown attribute kind %r" % kind)
                    default = None
                    opts = {}
                    for w in rest:
                        if w.startswith("#"):
                            opts["hash"] = int(w[1:])
                        elif "=" in w:
                            k, v = w.split("=", 1)
                            opts[k] = v
                        elif default is None:
                            default = w
                        else:
                            raise TableError("unexpected %r" % w)
                    cur.attrs.append(Attr(name, kind, default, enum, opts, where))
                elif head == "group":
                    # the field is named after the group without its EG_ prefix
                    g = words[1]
                    fname = g[3:] if g.startswith("EG_") else g
                    cur.children.append(Child("group", fname, g, {}, where))
                elif head == "grouplist":
                    cur.children.append(Child("grouplist", words[1], words[2], {}, where))
                elif head == "pairs":
                    cur.children.append(Child("pairs", words[1], None, {"names": words[2:]}, where))
                elif head == "ref":
                    cur.children.append(Child("ref", words[1], None, {"ctype": words[2]}, where))
                elif head in ("elem", "list", "text", "textlist", "item"):
                    name = words[1]
                    rest = words[2:]
                    cls = None
                    if head in ("elem", "list", "item"):
                        cls = rest[0]
                        rest = rest[1:]
                    opts = {}
                    for w in rest:
                        if head == "text" and (w == UNSET or re.match(r"-?[0-9]+$", w)):
                            opts["default"] = w
                        elif head in ("text", "textlist") and w in CONTENT_KINDS:
                            if head == "textlist" and w not in CONTENT_LISTS:
                                raise TableError("no value list of kind %r" % w)
                            opts["kind"] = w
                        elif w.startswith("#"):
                            opts["hash"] = int(w[1:])
                        elif w.startswith("set:"):
                            k, v = w[4:].split("=", 1)
                            opts.setdefault("set", []).append((k, v))
                        elif "=" in w:
                            k, v = w.split("=", 1)
                            opts[k] = v
                        else:
                            opts[w] = True
                    cur.children.append(Child(head, name, cls, opts, where))
                else:
                    raise TableError("unknown member kind %r" % head)
        except (IndexError, ValueError) as e:
            raise TableError("%s: malformed line (%s)" % (where, e))
        except TableError as e:
            if str(e).startswith(where):
                raise
            raise TableError("%s: %s" % (where, e))
    return unit


def check_unit(unit):
    if not unit.name or not unit.doc_class:
        raise TableError("the table needs 'unit' and 'doc' lines")
    enums = {}
    for e in unit.enums:
        if e.st in enums:
            raise TableError("%s: enumeration %s twice" % (e.line, e.st))
        # The lookup prefix is "st" and the initials of the words after ST_.
        words = re.findall(r"[A-Z][a-z0-9]*|[0-9]+", e.st[3:])
        want = "st" + "".join(w[0] for w in words).lower()
        if want != e.prefix:
            raise TableError("%s: prefix of %s is %s, table says %s" % (e.line, e.st, want, e.prefix))
        low = [v.lower() for v in e.values]
        if len(set(low)) != len(low):
            raise TableError("%s: duplicate value in %s" % (e.line, e.st))
        if len(e.values) > 254:
            raise TableError("%s: too many values in %s" % (e.line, e.st))
        enums[e.st] = e
    classes = {}
    for c in unit.classes:
        if c.name in classes:
            raise TableError("%s: class %s twice" % (c.line, c.name))
        if c.opaque and c.children:
            raise TableError("%s: opaque class %s has children" % (c.line, c.name))
        if c.keeps_any and c.children:
            raise TableError("%s: class %s keeps any element and has children" % (c.line, c.name))
        if c.is_group and (c.attrs or c.is_root):
            raise TableError("%s: group %s has attributes" % (c.line, c.name))
        classes[c.name] = c
    for x in unit.externs:
        if x.name in classes:
            raise TableError("%s: class %s is both used and defined" % (x.line, x.name))
        classes[x.name] = x
    for c in unit.classes:
        fields = {}
        kept = []
        if unit.local_fields:
            for ch in c.children:
                if ch.kind in ("elem", "list", "text", "textlist", "item"):
                    ch.field = field_name(split_qname(ch.name)[1])
        for a in c.attrs:
            if a.kind == "enum":
                if a.enum not in enums:
                    raise TableError("%s: unknown enumeration %s" % (a.line, a.enum))
                a.enum_obj = enums[a.enum]
                a.ordinal = enums[a.enum].ordinal(a.default or "0", a.line)
                if "unknown" in a.opts:
                    a.unknown = enums[a.enum].ordinal(a.opts["unknown"], a.line)
                else:
                    a.unknown = a.ordinal if unit.enum_fallback_default else 0
            if a.default == UNSET and a.kind != "int":
                raise TableError("%s: only an integer can be unset" % a.line)
            if "hash" in a.opts and a.opts["hash"] != byte_sum(a.name):
                raise TableError("%s: hash of %s is %d, table says %d" % (
                    a.line, a.name, byte_sum(a.name), a.opts["hash"]))
            if a.field in fields:
                raise TableError("%s: field %s twice in %s" % (a.line, a.field, c.name))
            fields[a.field] = a
        for ch in c.children:
            if "hash" in ch.opts and ch.opts["hash"] != byte_sum(ch.name):
                raise TableError("%s: hash of %s is %d, table says %d" % (
                    ch.line, ch.name, byte_sum(ch.name), ch.opts["hash"]))
            if ch.cls is not None and ch.cls not in classes:
                if ch.cls in unit.pending:
                    unit.skipped.append((c.name, ch.name, ch.cls))
                    continue
                raise TableError("%s: unknown class %s" % (ch.line, ch.cls))
            if ch.cls is not None:
                ch.cls_obj = classes[ch.cls]
                wants_group = ch.kind in ("group", "grouplist")
                if wants_group != ch.cls_obj.is_group:
                    raise TableError("%s: %s is %san element group" % (
                        ch.line, ch.cls, "not " if wants_group else ""))
            if ch.kind == "elem" and unit.lazy and not ch.opts.get("eager"):
                ch.opts["lazy"] = True
            if ch.kind == "text" and "default" in ch.opts and ch.value_kind != "int":
                raise TableError("%s: only an integer text takes a default" % ch.line)
            if ch.kind == "pairs":
                for n in ch.opts["names"]:
                    if "#" in n:
                        raise TableError("%s: pairs take names only" % ch.line)
            for k, v in ch.opts.get("set", []):
                target = [a for a in ch.cls_obj.attrs if a.field == k]
                if not target:
                    raise TableError("%s: %s has no attribute %s" % (ch.line, ch.cls, k))
            if ch.field in fields:
                # a child kept in the same field as an earlier one (the text of "v" matched
                # both by first letter and by name) must agree in kind
                prev = fields[ch.field]
                if not isinstance(prev, Child) or prev.kind != ch.kind or prev.cls != ch.cls:
                    raise TableError("%s: field %s twice in %s" % (ch.line, ch.field, c.name))
                ch.alias = True
            else:
                ch.alias = False
                fields[ch.field] = ch
            kept.append(ch)
        c.children = kept
        for f in fields:
            if f in ("Text",):
                raise TableError("%s: field name %s is reserved" % (c.line, f))
    unit.enum_map = enums
    unit.class_map = classes


def cstr(s):
    return '"' + s.replace("\\", "\\\\").replace('"', '\\"') + '"'


def attr_default_expr(a):
    if a.kind == "enum":
        return str(a.ordinal)
    ctype, dflt, _ = ATTR_KINDS[a.kind]
    if a.kind in ("strlist", "adj"):
        return None
    if a.default is None:
        return dflt
    if a.default == UNSET:
        return "kXPGUnset"
    if a.kind in ("tribool", "triboolprop"):
        if a.default not in ("true", "false"):
            raise TableError("%s: boolean default %r" % (a.line, a.default))
        return "1" if a.default == "true" else "0"
    if a.kind == "text":
        return cstr(a.default)
    if a.kind == "bool" or a.kind == "boolprop":
        if a.default not in ("true", "false"):
            raise TableError("%s: boolean default %r" % (a.line, a.default))
        return a.default
    if a.kind == "real":
        if a.default == "nan":
            return "std::numeric_limits<double>::quiet_NaN()"
        float(a.default)
        return a.default if ("." in a.default or "e" in a.default) else a.default + ".0"
    int(a.default)
    return a.default


def set_value_expr(cls, field, value, where):
    a = [x for x in cls.attrs if x.field == field][0]
    if a.kind == "enum":
        return str(a.enum_obj.ordinal(value, where))
    if a.kind in ("bool", "boolprop"):
        return value
    if a.kind == "text":
        return cstr(value)
    return value


def match_expr(name):
    p, l = split_qname(name)
    return "rd_.ElementIs(%s, %s)" % (cstr(p), cstr(l))


def gen_header(unit):
    out = []
    w = out.append
    w("// U%s.h — element classes generated from the schema table %s." % (unit.name, unit.table_name))
    if unit.comment:
        w("// " + unit.comment)
    w("// Generated by workbook/xlsx/gen/xpggen.py at build time; edit the table, not this file.")
    w("#pragma once")
    w('#include "UXPGBase.h"')
    w('#include "UXpgValueLists.h"')
    w("")
    w("#include <cstdint>")
    w("#include <functional>")
    w("#include <limits>")
    w("#include <memory>")
    w("#include <span>")
    w("#include <string>")
    w("#include <vector>")
    w("")
    refs = sorted({ch.opts["ctype"] for c in unit.classes for ch in c.children if ch.kind == "ref"})
    for r in refs:
        if "::" in r:
            ns, name = r.rsplit("::", 1)
            w("namespace %s {\nclass %s;\n}  // namespace %s" % (ns, name, ns))
        else:
            w("class %s;" % r)
    if refs:
        w("")
    used = {}
    for x in unit.externs:
        used.setdefault(x.extern[0], []).append(x.cname.split("::", 1)[1])
    for ns in sorted(used):
        w("namespace %s {" % ns)
        for name in used[ns]:
            w("class %s;" % name)
        w("}  // namespace %s" % ns)
        w("")
    if unit.cpp_namespace:
        w("namespace %s {" % unit.cpp_namespace)
        w("")
    w("class %s;" % unit.doc_class)
    for c in unit.classes:
        w("class %s;" % c.cname)
    w("")
    for c in unit.classes:
        w("using %sXpgList = TXPGList<%s>;" % (c.cname, c.cname))
    w("")
    w("// Enumerations: ordinals of the values, 255 marks an absent optional value.")
    for e in unit.enums:
        w("// %s (lookup prefix %s): %s" % (e.st, e.prefix, ", ".join(
            "%d %s" % (i, v) for i, v in enumerate(e.values))))
    w("")
    w("// The ordinal stored in the enumeration table of this unit for `name`, a lookup prefix")
    w("// followed by a value (\"stuvDouble\"), ignoring ASCII case; 0 when there is none.")
    w("uint8_t %sStrToEnum(std::string_view name);" % unit.name)
    w("// The value name of `ordinal` of the enumeration `st` (schema type name); \"\" when out of range.")
    w("std::string_view %sEnumName(std::string_view st, uint8_t ordinal);" % unit.name)
    w("// The namespaces of this vocabulary with the prefix under which its names are written in")
    w("// the classes; a file may bind them to any prefix.")
    w("std::span<const TXPGNamespace> %sNamespaces();" % unit.name)
    w("")
    for c in unit.classes:
        w("class %s final : public TXPGBase {" % c.cname)
        w("public:")
        w("    explicit %s(TXPGDocBase* doc);" % c.cname)
        w("    ~%s() override;" % c.cname)
        w("    %s(const %s&) = delete;" % (c.cname, c.cname))
        w("    %s& operator=(const %s&) = delete;" % (c.cname, c.cname))
        w("")
        w("    // Back to the state of a new object: flags off, attributes at their defaults,")
        w("    // texts and lists emptied, member objects cleared.")
        w("    void Clear();")
        w("    int CheckAssigned() override;")
        if c.children or c.is_root or c.opaque or c.keeps_any or c.open:
            w("    TXPGBase* HandleElement(TXPGReader& rd_) override;")
        if c.attrs:
            w("    void HandleAttributes(TXPGReader& rd_) override;")
        if any(ch.kind == "item" or (ch.kind == "elem" and ch.opts.get("event")) for ch in c.children):
            w("    void AfterTag() override;")
        w("")
        for a in c.attrs:
            ctype = ATTR_KINDS[a.kind][0]
            d = attr_default_expr(a)
            note = a.name
            if a.kind == "enum":
                note += " (%s)" % a.enum
            if d is None or (a.kind == "text" and a.default is None):
                w("    %s %s;  // %s" % (ctype, a.field, note))
            elif a.kind in ("tribool", "triboolprop"):
                w("    %s %s = %s;  // %s (0 false, 1 true, 2 not given)" % (ctype, a.field, d, note))
            else:
                w("    %s %s = %s;  // %s" % (ctype, a.field, d, note))
        for ch in c.children:
            if ch.alias:
                continue
            if ch.kind == "group":
                w("    std::unique_ptr<%s> %s;  // the group's members" % (ch.cls_obj.cname, ch.field))
            elif ch.kind == "grouplist":
                w("    %sXpgList %s;  // one %s per child it took, in document order" % (
                    ch.cls_obj.cname, ch.field, ch.cls_obj.name))
            elif ch.kind == "pairs":
                w("    TStringXpgList %s;  // name=value of each %s child, in document order" % (
                    ch.field, "/".join(split_qname(n)[1] for n in ch.opts["names"][:3]) + (
                        "/..." if len(ch.opts["names"]) > 3 else "")))
            elif ch.kind == "ref":
                w("    %s* %s = nullptr;  // not owned; set by code, not by the part" % (
                    ch.opts["ctype"], ch.field))
            elif ch.kind == "elem":
                w("    std::unique_ptr<%s> %s;  // <%s>%s" % (ch.cls_obj.cname, ch.field, ch.name,
                                                         ", null until it is met" if ch.lazy else ""))
                ev = ch.opts.get("event")
                if ev and ev.startswith("doc:"):
                    pass
                elif ev:
                    w("    std::function<void(%s&)> %s;  // called once, when <%s> closes" % (
                        ch.cls_obj.cname, ch.opts["event"], ch.name))
            elif ch.kind == "list":
                w("    %s %s;  // <%s>, repeating" % (list_type(ch.cls_obj), ch.field, ch.name))
            elif ch.kind == "item":
                w("    std::unique_ptr<%s> %s;  // <%s>, one object reused for each occurrence" % (
                    ch.cls_obj.cname, ch.field, ch.name))
                ev = ch.opts.get("event")
                if ev and not ev.startswith("doc:"):
                    w("    std::function<void(%s&)> %s;  // called as each <%s> closes" % (
                        ch.cls_obj.cname, ev, ch.name))
            elif ch.kind == "text":
                if ch.value_kind == "text":
                    w("    std::string %s;  // text of <%s>" % (ch.field, ch.name))
                else:
                    ctype = ATTR_KINDS[ch.value_kind][0]
                    w("    %s %s = %s;  // text of <%s> as %s" % (ctype, ch.field, text_default(ch), ch.name,
                                                             ch.value_kind))
            elif ch.kind == "textlist":
                w("    %s %s;  // texts of the <%s> children in order" % (
                    CONTENT_LISTS[ch.value_kind], ch.field, ch.name))
        if c.keeps_any:
            w("    TXPGList<TXPGAnyElement> Items;  // the child elements, as read")
        if c.own_text:
            w("    std::string Text;  // the element's own text")
        if c.is_root:
            w("    TStringXpgList NsList;  // name=\"value\" of each attribute of the document element")
        w("};")
        w("")
    if unit.cpp_namespace:
        w("}  // namespace %s" % unit.cpp_namespace)
    return "\n".join(out) + "\n"


def text_default(ch):
    d = ch.opts.get("default")
    if d is None:
        return ATTR_KINDS[ch.value_kind][1]
    return "kXPGUnset" if d == UNSET else d


def list_type(cls):
    # a class of another unit is only declared here: its list alias is not
    return "TXPGList<%s>" % cls.cname if cls.extern else cls.cname + "XpgList"


def extern_includes(unit, w):
    for header in sorted({x.extern[1] for x in unit.externs}):
        w('#include "%s"' % header)


def used_enums(unit, classes):
    names = {a.enum for c in classes for a in c.attrs if a.kind == "enum"}
    return [e for e in unit.enums if e.st in names]


def gen_enum_lookups(enums, w):
    for e in enums:
        w("constexpr std::string_view k%s[] = {%s};" % (e.cname, ", ".join(cstr(v) for v in e.values)))
    w("")
    for e in enums:
        w("// The ordinal of `text` among the values of %s, or -1." % e.st)
        w("[[maybe_unused]] int Lookup%s(std::string_view text) {" % e.cname)
        w("    return XPGFindEnumValue(k%s, %d, text);" % (e.cname, len(e.values)))
        w("}")
        w("")


def part_name(unit, table_file):
    stem = os.path.splitext(table_file)[0].replace("-", "_").replace(".", "_")
    return "U%s_%s" % (unit.name, stem)


def gen_part_cpp(unit, table_file, classes):
    """The classes of one included table file, for a unit that is split."""
    out = []
    w = out.append
    w("// %s.cpp — generated by workbook/xlsx/gen/xpggen.py from %s; do not edit." % (
        part_name(unit, table_file), table_file))
    w('#include "U%s.h"' % unit.name)
    w('#include "%s"' % unit.doc_header)
    w('#include "UXPGReader.h"')
    extern_includes(unit, w)
    w("")
    w("#include <cmath>")
    w("#include <string_view>")
    w("")
    enums = used_enums(unit, classes)
    if enums:
        w("namespace {")
        w("")
        gen_enum_lookups(enums, w)
        w("}  // namespace")
        w("")
    if unit.cpp_namespace:
        w("namespace %s {" % unit.cpp_namespace)
        w("")
    for c in classes:
        gen_class_cpp(unit, c, w)
    if unit.cpp_namespace:
        w("}  // namespace %s" % unit.cpp_namespace)
    return "\n".join(out) + "\n"


def gen_cpp(unit):
    out = []
    w = out.append
    w("// U%s.cpp — generated by workbook/xlsx/gen/xpggen.py from %s; do not edit." % (
        unit.name, unit.table_name))
    w('#include "U%s.h"' % unit.name)
    w('#include "%s"' % unit.doc_header)
    w('#include "UXPGReader.h"')
    extern_includes(unit, w)
    w("")
    w("#include <array>")
    w("#include <cmath>")
    w("#include <string_view>")
    w("")
    w("namespace {")
    w("")
    w("struct TEnumTable {")
    w("    std::string_view St;")
    w("    std::string_view Prefix;")
    w("    const std::string_view* Values;")
    w("    int Count;")
    w("};")
    w("")
    gen_enum_lookups(unit.enums, w)
    w("constexpr TEnumTable kEnums[] = {")
    for e in unit.enums:
        w("    {%s, %s, k%s, %d}," % (cstr(e.st), cstr(e.prefix), e.cname, len(e.values)))
    w("};")
    w("")
    w("}  // namespace")
    w("")
    if unit.cpp_namespace:
        w("namespace %s {" % unit.cpp_namespace)
        w("")
    w("uint8_t %sStrToEnum(std::string_view name) {" % unit.name)
    w("    for (const TEnumTable& e : kEnums) {")
    w("        if (name.size() < e.Prefix.size() || !XPGSameAscii(name.substr(0, e.Prefix.size()), e.Prefix))")
    w("            continue;")
    w("        const int k = XPGFindEnumValue(e.Values, e.Count, name.substr(e.Prefix.size()));")
    w("        if (k >= 0)")
    w("            return uint8_t(k);")
    w("    }")
    w("    return 0;")
    w("}")
    w("")
    w("std::span<const TXPGNamespace> %sNamespaces() {" % unit.name)
    w("    static constexpr TXPGNamespace kNamespaces[] = {")
    for prefix, uri in unit.namespaces:
        w("        {%s, %s}," % (cstr(uri), cstr(prefix)))
    w("    };")
    w("    return kNamespaces;")
    w("}")
    w("")
    w("std::string_view %sEnumName(std::string_view st, uint8_t ordinal) {" % unit.name)
    w("    for (const TEnumTable& e : kEnums)")
    w("        if (e.St == st)")
    w("            return ordinal < e.Count ? e.Values[ordinal] : std::string_view();")
    w("    return {};")
    w("}")
    w("")
    for c in unit.classes:
        if not unit.split or c.file == unit.table_name:
            gen_class_cpp(unit, c, w)
    if unit.cpp_namespace:
        w("}  // namespace %s" % unit.cpp_namespace)
    return "\n".join(out) + "\n"


def gen_class_cpp(unit, c, w):
    n = c.cname
    # constructor
    inits = ["TXPGBase(doc)"]
    for ch in c.children:
        if ch.alias:
            continue
        if ch.kind in ("elem", "item", "group") and not ch.lazy:
            inits.append("%s(std::make_unique<%s>(doc))" % (ch.field, ch.cls_obj.cname))
        elif ch.kind in ("list", "grouplist"):
            inits.append("%s(doc)" % ch.field)
    if c.keeps_any:
        inits.append("Items(doc)")
    w("%s::%s(TXPGDocBase* doc)" % (n, n))
    w("    : " + ",\n      ".join(inits) + " {")
    w("    FElementCount = %d;" % len([ch for ch in c.children if not ch.alias and ch.kind != "ref"]))
    w("    FAttributeCount = %d;" % len(c.attrs))
    w("}")
    w("")
    w("%s::~%s() = default;" % (n, n))
    w("")
    # Clear
    w("void %s::Clear() {" % n)
    w("    FAssigned = 0;")
    for a in c.attrs:
        d = attr_default_expr(a)
        if a.kind == "adj":
            w("    %s = TXPGAdjValue();" % a.field)
        elif d is None:
            w("    %s.Clear();" % a.field)
        elif a.kind == "text":
            w("    %s.clear();" % a.field)
        else:
            w("    %s = %s;" % (a.field, d))
    for ch in c.children:
        if ch.alias:
            continue
        if ch.lazy:
            w("    if (%s)" % ch.field)
            w("        %s->Clear();" % ch.field)
        elif ch.kind in ("elem", "item", "group"):
            w("    %s->Clear();" % ch.field)
        elif ch.kind in ("list", "textlist", "grouplist", "pairs"):
            w("    %s.Clear();" % ch.field)
        elif ch.kind == "ref":
            w("    %s = nullptr;" % ch.field)
        elif ch.kind == "text" and ch.value_kind == "text":
            w("    %s.clear();" % ch.field)
        elif ch.kind == "text":
            w("    %s = %s;" % (ch.field, text_default(ch)))
    if c.keeps_any:
        w("    Items.Clear();")
    if c.own_text:
        w("    Text.clear();")
    if c.is_root:
        w("    NsList.Clear();")
    w("}")
    w("")
    # CheckAssigned
    w("int %s::CheckAssigned() {" % n)
    w("    FAssigned = 0;")
    w("    int n_ = 0;")
    w("    bool attrs_ = false, members_ = false;")
    w("    (void)attrs_;")
    w("    (void)members_;")
    for a in c.attrs:
        d = attr_default_expr(a)
        if a.kind == "adj":
            w("    if (%s.Kind != -1) { ++n_; attrs_ = true; }" % a.field)
        elif d is None:
            w("    if (%s.GetCount() != 0) { ++n_; attrs_ = true; }" % a.field)
        elif a.kind == "text":
            w("    if (!%s.empty()) { ++n_; attrs_ = true; }" % a.field)
        else:
            if a.kind == "real" and a.default == "nan":
                w("    if (!std::isnan(%s)) { ++n_; attrs_ = true; }" % a.field)
            else:
                w("    if (%s != %s) { ++n_; attrs_ = true; }" % (a.field, d))
    for ch in c.children:
        if ch.alias:
            continue
        if ch.lazy:
            w("    if (const int k_ = %s ? %s->CheckAssigned() : 0) { n_ += k_; members_ = true; }" % (
                ch.field, ch.field))
        elif ch.kind in ("elem", "item", "group"):
            w("    if (const int k_ = %s->CheckAssigned()) { n_ += k_; members_ = true; }" % ch.field)
        elif ch.kind in ("list", "grouplist"):
            w("    if (const int k_ = %s.CheckAssigned()) { n_ += k_; members_ = true; }" % ch.field)
        elif ch.kind == "pairs":
            w("    if (const int k_ = %s.GetCount()) { n_ += k_; members_ = true; }" % ch.field)
        elif ch.kind == "textlist":
            w("    if (%s.GetCount() != 0) { ++n_; members_ = true; }" % ch.field)
        elif ch.kind == "ref":
            w("    if (%s != nullptr) { ++n_; members_ = true; }" % ch.field)
        elif ch.value_kind == "text":
            w("    if (!%s.empty()) { ++n_; members_ = true; }" % ch.field)
        else:
            w("    if (%s != %s) { ++n_; members_ = true; }" % (ch.field, text_default(ch)))
    if c.keeps_any:
        w("    if (const int k_ = Items.CheckAssigned()) { n_ += k_; members_ = true; }")
    w("    if (attrs_) FAssigned |= 2;")
    w("    if (members_) FAssigned |= 1;")
    if c.own_text:
        w("    if (!Text.empty()) { FAssigned |= 4; ++n_; }")
    w("    return n_;")
    w("}")
    w("")
    if c.opaque:
        w("TXPGBase* %s::HandleElement(TXPGReader& rd_) {" % c.cname)
        w("    rd_.SkipContent();")
        w("    return this;")
        w("}")
        w("")
    elif c.keeps_any:
        w("TXPGBase* %s::HandleElement(TXPGReader& rd_) {" % c.cname)
        w("    TXPGAnyElement* x_ = Items.Add();")
        w("    x_->QName.assign(rd_.QName());")
        w("    x_->Text = rd_.Content();")
        w("    x_->FAssigned = 8;")
        w("    return x_;")
        w("}")
        w("")
    elif c.children or c.is_root or c.open:
        gen_handle_element(unit, c, w)
    if c.attrs:
        gen_handle_attributes(unit, c, w)
    items = [ch for ch in c.children if ch.kind == "item"]
    watched = [ch for ch in c.children if ch.kind == "elem" and ch.opts.get("event")]
    if items or watched:
        w("void %s::AfterTag() {" % n)
        for ch in watched:
            # flag 16 marks the event as fired: the owner becomes current again after each
            # later child too, and the member keeps its met flag
            ev = ch.opts["event"]
            w("    if (%s(%s->FAssigned & 24) == 8) {" % ("%s && " % ch.field if ch.lazy else "", ch.field))
            w("        %s->FAssigned |= 16;" % ch.field)
            if ev.startswith("doc:"):
                w("        %s* d_ = static_cast<%s*>(FDoc);" % (unit.doc_class, unit.doc_class))
                w("        if (d_ != nullptr && d_->%s)" % ev[4:])
                w("            d_->%s(*%s);" % (ev[4:], ch.field))
            else:
                w("        if (%s)" % ev)
                w("            %s(*%s);" % (ev, ch.field))
            w("    }")
        for ch in items:
            ev = ch.opts.get("event")
            w("    if (%s->FAssigned != 0) {" % ch.field)
            if ev and ev.startswith("doc:"):
                w("        %s* d_ = static_cast<%s*>(FDoc);" % (unit.doc_class, unit.doc_class))
                w("        if (d_ != nullptr && d_->%s)" % ev[4:])
                w("            d_->%s(*%s);" % (ev[4:], ch.field))
            elif ev:
                w("        if (%s) {" % ev)
                w("            %s(*%s);" % (ev, ch.field))
                if ch.opts.get("clearafter"):
                    w("            %s->Clear();" % ch.field)
                w("        }")
            w("    }")
            w("    %s->FAssigned = 0;" % ch.field)
        w("}")
        w("")


def child_action(unit, ch, w, indent):
    pad = " " * indent
    if ch.kind in ("text", "textlist"):
        value = "rd_.Content()"
        if ch.value_kind != "text":
            value = ATTR_KINDS[ch.value_kind][2].format(v=value)
        if ch.kind == "text" and ch.value_kind == "text":
            w(pad + "rd_.ContentInto(%s);" % ch.field)
        elif ch.kind == "text":
            w(pad + "%s = %s;" % (ch.field, value))
        else:
            w(pad + "%s.Add(%s);" % (ch.field, value))
        w(pad + "return this;")
        return
    if ch.kind == "list":
        w(pad + "TXPGBase* x_ = %s.Add();" % ch.field)
        target = "static_cast<%s*>(x_)" % ch.cls_obj.cname
    else:
        if ch.lazy:
            w(pad + "if (!%s)" % ch.field)
            w(pad + "    %s = std::make_unique<%s>(FDoc);" % (ch.field, ch.cls_obj.cname))
        w(pad + "%s* x_ = %s.get();" % (ch.cls_obj.cname, ch.field))
        if ch.kind == "item" and not ch.opts.get("noclear"):
            w(pad + "x_->Clear();")
        elif ch.opts.get("clear"):
            w(pad + "x_->Clear();")
        target = "x_"
    for k, v in ch.opts.get("set", []):
        w(pad + "%s->%s = %s;" % (target, k, set_value_expr(ch.cls_obj, k, v, ch.line)))
    if ch.cls_obj.own_text:
        w(pad + "if (rd_.HasContent())")
        w(pad + "    %s->Text = rd_.Content();" % target)
    w(pad + "x_->FAssigned = 8;")
    w(pad + "return x_;")


def gen_handle_element(unit, c, w):
    w("TXPGBase* %s::HandleElement(TXPGReader& rd_) {" % c.cname)
    if c.is_root:
        w("    rd_.AppendAttributesAsText(NsList);")
    first = [ch for ch in c.children if "first" in ch.opts]
    for ch in first:
        w("    if (rd_.LocalBeginsWith('%s')) {" % ch.opts["first"])
        child_action(unit, ch, w, 8)
        w("    }")
    named = [ch for ch in c.children if ch.kind in ("elem", "list", "text", "textlist", "item")
             and "first" not in ch.opts and not ch.opts.get("unreached")]
    pairs = [(n, ch) for ch in c.children if ch.kind == "pairs" for n in ch.opts["names"]]
    if named or pairs:
        groups = {}
        for ch in named:
            groups.setdefault(byte_sum(ch.name), []).append((ch.name, ch))
        for n, ch in pairs:
            groups.setdefault(byte_sum(n), []).append((n, ch))
        w("    switch (rd_.HashA()) {")
        for h in sorted(groups):
            w("    case %d:" % h)
            for name, ch in groups[h]:
                w("        if (%s) {" % match_expr(name))
                if ch.kind == "pairs":
                    # the value is the first attribute, whatever its name; the element's own
                    # attributes and content go nowhere else
                    w("            if (rd_.AttrCount() > 0)")
                    w("                %s.Add(%s + rd_.Attr(0).Value);" % (
                        ch.field, cstr(split_qname(name)[1] + "=")))
                    w("            rd_.SkipContent();")
                    w("            return this;")
                else:
                    child_action(unit, ch, w, 12)
                w("        }")
            w("        break;")
        w("    }")
    for ch in c.children:
        if ch.kind == "group":
            w("    if (TXPGBase* g_ = %s->HandleElement(rd_))" % ch.field)
            w("        return g_;")
        elif ch.kind == "grouplist":
            # a new group object is kept only when it takes the element
            w("    {")
            w("        %s* g_ = %s.Add();" % (ch.cls_obj.cname, ch.field))
            w("        if (TXPGBase* r_ = g_->HandleElement(rd_))")
            w("            return r_;")
            w("        %s.RemoveLast();" % ch.field)
            w("    }")
    if c.is_group:
        w("    return nullptr;")
    elif c.open:
        w("    rd_.SkipContent();")
        w("    return this;")
    else:
        w("    rd_.UnknownElement();")
        w("    return this;")
    w("}")
    w("")


def gen_handle_attributes(unit, c, w):
    w("void %s::HandleAttributes(TXPGReader& rd_) {" % c.cname)
    w("    for (int i_ = 0; i_ < rd_.AttrCount(); ++i_) {")
    w("        const TXPGAttr& at_ = rd_.Attr(i_);")
    groups = {}
    for a in c.attrs:
        groups.setdefault(byte_sum(a.name), []).append(a)
    w("        switch (at_.HashA) {")
    for h in sorted(groups):
        w("        case %d:" % h)
        for a in groups[h]:
            p, l = split_qname(a.name)
            w("            if (at_.Is(%s, %s)) {" % (cstr(p), cstr(l)))
            if a.kind == "enum":
                e = a.enum_obj
                w("                const int k_ = Lookup%s(at_.Value);" % e.cname)
                w("                if (k_ >= 0) {")
                w("                    %s = uint8_t(k_);" % a.field)
                w("                } else {")
                w("                    %s = %d;" % (a.field, a.unknown))
                w("                    rd_.InvalidValue(at_);")
                w("                }")
            elif a.kind == "text":
                w("                %s = at_.Value;" % a.field)
            elif a.kind == "strlist":
                w("                %s.SetDelimitedText(at_.Value);" % a.field)
            elif a.kind == "adj":
                w("                XPGStrToAdj(at_.Value, %s);" % a.field)
            else:
                w("                %s = %s;" % (a.field, ATTR_KINDS[a.kind][2].format(v="at_.Value")))
            w("                continue;")
            w("            }")
        w("            break;")
    w("        }")
    if c.quiet:
        w("        (void)rd_;")
    else:
        w("        rd_.UnknownAttribute(at_);")
    w("    }")
    w("}")
    w("")


def write_if_changed(path, text):
    try:
        with open(path, encoding="utf-8") as f:
            if f.read() == text:
                return
    except FileNotFoundError:
        pass
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


def main(argv):
    if len(argv) != 3:
        sys.stderr.write("usage: xpggen.py TABLE.xpg OUTDIR\n")
        return 2
    table, outdir = argv[1], argv[2]
    try:
        unit = parse_table(table)
        unit.table_name = os.path.basename(table)
        check_unit(unit)
        header = gen_header(unit)
        cpp = gen_cpp(unit)
        parts = []
        if unit.split:
            # every included table file gets its .cpp, even one without classes, so that the
            # build's list of outputs follows the list of files
            for f in unit.files[1:]:
                name = os.path.basename(f)
                classes = [c for c in unit.classes if c.file == name]
                parts.append((part_name(unit, name) + ".cpp", gen_part_cpp(unit, name, classes)))
    except TableError as e:
        sys.stderr.write("xpggen: %s\n" % e)
        return 1
    os.makedirs(outdir, exist_ok=True)
    write_if_changed(os.path.join(outdir, "U" + unit.name + ".h"), header)
    write_if_changed(os.path.join(outdir, "U" + unit.name + ".cpp"), cpp)
    for name, text in parts:
        write_if_changed(os.path.join(outdir, name), text)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
