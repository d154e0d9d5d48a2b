// USQLParser.h — the SQL lexer of the database-access layer: the keywords every SQL dialect
// shares, with their fixed codes, and the keywords that end a clause. Dialects extend it.
#pragma once
#include <set>
#include "UParser.h"

// Codes of the shared SQL keywords.
enum : int {
    lxALL = 100, lxAND, lxAS, lxBEGIN, lxBY, lxCASE, lxCOMMIT, lxDELETE = 108, lxDESC, lxDISTINCT,
    lxELSE, lxEND, lxEXECUTE, lxFETCH, lxFOR, lxFROM, lxFULL, lxGROUP, lxHAVING, lxINNER, lxINSERT,
    lxClause = 122,  // a clause code that no keyword of the shared list carries
    lxINTO = 123, lxIS, lxJOIN, lxLEFT, lxLIMIT, lxLOCK, lxMINUS, lxNOT, lxOFFSET, lxON,
    lxOR = 134, lxORDER, lxOUTER = 137, lxRELEASE = 142, lxRETURNING, lxRIGHT, lxROLLBACK,
    lxSAVEPOINT, lxSELECT, lxSET, lxTHEN, lxTO, lxTRANSACTION, lxUNION, lxUPDATE, lxWHEN, lxWHERE,
    lxWITH, lxVALUES,
};

class TSQLParser : public TParser {
public:
    using TParser::TParser;

    // True for a keyword code that ends a clause (WHERE, GROUP, HAVING, UNION, MINUS, ORDER).
    virtual bool IsClauseLexem(int code) const;

    // The shared keyword list, for dialects that add their own to it.
    static const TKeywordTable& CommonKeywords();

protected:
    const TKeywordTable& Keywords() const override { return CommonKeywords(); }
};
