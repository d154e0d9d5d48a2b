// ULiteParserVirtual.h — the lexer of the SQLite dialect: the shared SQL keywords plus
// SQLite's own, with their fixed codes; names quoted with '"', '[' … ']' or '`'.
#pragma once
#include "USQLParser.h"

enum : int {
    lxALTER = 1000, lxCREATE, lxPRAGMA, lxTRIGGER, lxDROP, lxDEFAULT, lxINDEX, lxFOREIGN, lxTABLE,
    lxFIELD, lxADD, lxUNIQUE, lxDATE, lxTYPE, lxCHECK, lxUSER,
};

class TLiteParser : public TSQLParser {
public:
    using TSQLParser::TSQLParser;

    bool IsQuote(char c) const override { return c == '"' || c == '[' || c == '`'; }
    char CloseQuote(char open) const override { return open == '[' ? ']' : open; }
    // The clause keywords of the shared list, plus LIMIT.
    bool IsClauseLexem(int code) const override;

    static const TKeywordTable& LiteKeywords();

protected:
    const TKeywordTable& Keywords() const override { return LiteKeywords(); }
};
