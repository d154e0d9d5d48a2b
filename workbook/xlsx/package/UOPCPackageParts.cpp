#include "UOPCPackageParts.h"

#include "UStrUtils.h"
#include "UXLSStream.h"
#include "UXpgWriteXML.h"

const char* const kOPCContentTypesNamespace = "http://schemas.openxmlformats.org/package/2006/content-types";
const char* const kOPCRelationshipsNamespace = "http://schemas.openxmlformats.org/package/2006/relationships";

uint8_t TargetModeFromText(std::string_view text) {
    if (SameText(text, "Internal")) return kTargetModeInternal;
    return kTargetModeExternal;
}

// ---- Relationships ----

void TOPCRelsReader::Load(TXLSStream& stream) {
    Clear();
    Relationships.clear();
    Namespaces.Clear();
    depth_ = 0;
    LoadFromStream(stream);
}

void TOPCRelsReader::TakeAttributes(TOPCRelationship& r) {
    const TXpgXMLAttributeList& a = Attributes();
    for (int i = 0; i < a.Count(); ++i) {
        const std::string_view name = a.Attributes(i);
        if (name == "Id") r.Id = a.Values(i);
        else if (name == "Type") r.Type = a.Values(i);
        else if (name == "Target") r.Target = a.Values(i);
        else if (name == "TargetMode") r.TargetMode = TargetModeFromText(a.Values(i));
        else Errors.Error(TXpgPErrors::xekUnknownAttribute, name, 0);
    }
    if (HasContent()) r.Text = GetContent();
}

// Elements are matched by local name, so a prefixed package namespace reads as well.
void TOPCRelsReader::BeginTag() {
    const int depth = depth_++;
    const std::string_view name = LocalName();
    if (depth == 0) {
        const TXpgXMLAttributeList& a = Attributes();
        for (int i = 0; i < a.Count(); ++i) Namespaces.AddAttribute(a.Attributes(i), a.Values(i));
        if (name == "Relationship") {
            Relationships.emplace_back();
            TakeAttributes(Relationships.back());
        } else if (name != "Relationships") {
            Errors.Error(TXpgPErrors::xekUnknownElement, QName(), 0);
        }
    } else if (depth == 1 && name == "Relationship") {
        Relationships.emplace_back();
        TakeAttributes(Relationships.back());
    } else if (depth == 1) {
        Errors.Error(TXpgPErrors::xekUnknownElement, QName(), 0);
    }
    // Children of a relationship are ignored without a report.
}

void TOPCRelsReader::EndTag() {
    if (depth_ > 0) --depth_;
}

// ---- Content types ----

void TOPCContentTypesReader::Load(TXLSStream& stream) {
    Clear();
    Defaults.clear();
    Overrides.clear();
    Namespaces.Clear();
    depth_ = 0;
    LoadFromStream(stream);
}

void TOPCContentTypesReader::BeginTag() {
    const int depth = depth_++;
    const std::string_view name = LocalName();
    const TXpgXMLAttributeList& a = Attributes();
    if (depth == 0) {
        for (int i = 0; i < a.Count(); ++i) Namespaces.AddAttribute(a.Attributes(i), a.Values(i));
        if (name == "Types") return;
    } else if (depth > 1) {
        return;
    }
    if (name == "Default") {
        TOPCDefaultEntry d;
        for (int i = 0; i < a.Count(); ++i) {
            if (a.Attributes(i) == "Extension") d.Extension = a.Values(i);
            else if (a.Attributes(i) == "ContentType") d.ContentType = a.Values(i);
            else Errors.Error(TXpgPErrors::xekUnknownAttribute, a.Attributes(i), 0);
        }
        Defaults.push_back(std::move(d));
    } else if (name == "Override") {
        TOPCOverrideEntry o;
        for (int i = 0; i < a.Count(); ++i) {
            if (a.Attributes(i) == "PartName") o.PartName = a.Values(i);
            else if (a.Attributes(i) == "ContentType") o.ContentType = a.Values(i);
            else Errors.Error(TXpgPErrors::xekUnknownAttribute, a.Attributes(i), 0);
        }
        Overrides.push_back(std::move(o));
    } else {
        Errors.Error(TXpgPErrors::xekUnknownElement, QName(), 0);
    }
}

void TOPCContentTypesReader::EndTag() {
    if (depth_ > 0) --depth_;
}

// ---- Writing ----

void WriteRelationshipsPart(TXLSStream& out, const std::vector<TOPCRelationship>& rels, const std::string& ns) {
    TXpgWriteXML w;
    w.SetStream(&out);
    if (!ns.empty()) w.AddAttribute("xmlns", ns);
    w.BeginTag("Relationships");
    for (const TOPCRelationship& r : rels) {
        if (r.TargetMode != kTargetModeNone)
            w.AddAttribute("TargetMode", r.TargetMode == kTargetModeInternal ? "Internal" : "External");
        w.AddAttribute("Target", r.Target);
        w.AddAttribute("Type", r.Type);
        w.AddAttribute("Id", r.Id);
        w.SetText(r.Text);
        w.EmptyTag("Relationship");
    }
    w.EndTag();
}

void WriteContentTypesPart(TXLSStream& out, const std::vector<TOPCDefaultEntry>& defaults,
                           const std::vector<TOPCOverrideEntry>& overrides) {
    TXpgWriteXML w;
    w.SetStream(&out);
    w.AddAttribute("xmlns", kOPCContentTypesNamespace);
    w.BeginTag("Types");
    for (const TOPCDefaultEntry& d : defaults) {
        w.AddAttribute("Extension", d.Extension);
        w.AddAttribute("ContentType", d.ContentType);
        w.EmptyTag("Default");
    }
    for (const TOPCOverrideEntry& o : overrides) {
        w.AddAttribute("ContentType", o.ContentType);
        w.AddAttribute("PartName", o.PartName);
        w.EmptyTag("Override");
    }
    w.EndTag();
}
