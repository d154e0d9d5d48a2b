// UOPCPackageParts.h — readers and writers of the package's own XML parts: the relationships
// parts ("%s/_rels/%s.rels") and the content-types part "[Content_Types].xml".
// Both read with the streaming XML reader; unknown names go to the error collector (row 0)
// and never fail the parse.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "UXpgReadXML.h"
#include "UXpgValueLists.h"
#include "UXpgXmlUtils.h"

// Target modes of a relationship: the ordinals of "sttmExternal" and "sttmInternal".
constexpr uint8_t kTargetModeExternal = 0;
constexpr uint8_t kTargetModeInternal = 1;
constexpr uint8_t kTargetModeNone = 255;

// The ordinal of a TargetMode text ("External", "Internal", any case); 0 for anything else.
uint8_t TargetModeFromText(std::string_view text);

struct TOPCRelationship {
    uint8_t TargetMode = kTargetModeNone;  // 255 when not given
    std::string Target;
    std::string Type;
    std::string Id;
    std::string Text;  // the element's text, when it has one
};

struct TOPCDefaultEntry {
    std::string Extension;
    std::string ContentType;
};

struct TOPCOverrideEntry {
    std::string ContentType;
    std::string PartName;
};

// Reads a relationships part: Relationships with Relationship children (or a lone
// Relationship as the document element). Attributes of the document element are kept as
// namespace declarations name="value".
class TOPCRelsReader : public TXpgReadXML {
public:
    void Load(TXLSStream& stream);

    std::vector<TOPCRelationship> Relationships;
    TStringXpgList Namespaces;
    TXpgPErrors Errors;

protected:
    void BeginTag() override;
    void EndTag() override;

private:
    void TakeAttributes(TOPCRelationship& r);
    int depth_ = 0;
};

// Reads "[Content_Types].xml": Types with Default and Override children.
class TOPCContentTypesReader : public TXpgReadXML {
public:
    void Load(TXLSStream& stream);

    std::vector<TOPCDefaultEntry> Defaults;
    std::vector<TOPCOverrideEntry> Overrides;
    TStringXpgList Namespaces;
    TXpgPErrors Errors;

protected:
    void BeginTag() override;
    void EndTag() override;

private:
    int depth_ = 0;
};

// Writes a relationships part; `ns` (when not empty) is declared as the default namespace.
void WriteRelationshipsPart(TXLSStream& out, const std::vector<TOPCRelationship>& rels, const std::string& ns);
// Writes a content-types part: defaults first, then overrides, each in the order given.
void WriteContentTypesPart(TXLSStream& out, const std::vector<TOPCDefaultEntry>& defaults,
                           const std::vector<TOPCOverrideEntry>& overrides);

extern const char* const kOPCContentTypesNamespace;
extern const char* const kOPCRelationshipsNamespace;
