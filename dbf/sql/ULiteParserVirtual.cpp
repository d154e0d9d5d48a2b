#include "ULiteParserVirtual.h"

const TKeywordTable& TLiteParser::LiteKeywords() {
    static const TKeywordTable table = [] {
        TKeywordTable t = CommonKeywords();
        const std::pair<const char*, int> own[] = {
            {"ALTER", lxALTER}, {"CREATE", lxCREATE}, {"PRAGMA", lxPRAGMA}, {"TRIGGER", lxTRIGGER},
            {"DROP", lxDROP}, {"DEFAULT", lxDEFAULT}, {"INDEX", lxINDEX}, {"FOREIGN", lxFOREIGN},
            {"TABLE", lxTABLE}, {"FIELD", lxFIELD}, {"ADD", lxADD}, {"UNIQUE", lxUNIQUE},
            {"ORDER", lxORDER}, {"DATE", lxDATE}, {"TYPE", lxTYPE}, {"CHECK", lxCHECK}, {"USER", lxUSER},
        };
        for (const auto& [name, code] : own) t[name] = code;
        return t;
    }();
    return table;
}

bool TLiteParser::IsClauseLexem(int code) const { return TSQLParser::IsClauseLexem(code) || code == lxLIMIT; }
