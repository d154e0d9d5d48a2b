#include "USQLParser.h"

const TKeywordTable& TSQLParser::CommonKeywords() {
    static const TKeywordTable table = {
        {"ALL", lxALL}, {"AND", lxAND}, {"AS", lxAS}, {"BEGIN", lxBEGIN}, {"BY", lxBY},
        {"CASE", lxCASE}, {"COMMIT", lxCOMMIT}, {"DELETE", lxDELETE}, {"DESC", lxDESC},
        {"DISTINCT", lxDISTINCT}, {"ELSE", lxELSE}, {"END", lxEND}, {"EXECUTE", lxEXECUTE},
        {"FETCH", lxFETCH}, {"FOR", lxFOR}, {"FROM", lxFROM}, {"FULL", lxFULL}, {"GROUP", lxGROUP},
        {"HAVING", lxHAVING}, {"INNER", lxINNER}, {"INSERT", lxINSERT}, {"INTO", lxINTO},
        {"IS", lxIS}, {"JOIN", lxJOIN}, {"LEFT", lxLEFT}, {"LIMIT", lxLIMIT}, {"LOCK", lxLOCK},
        {"MINUS", lxMINUS}, {"NOT", lxNOT}, {"OFFSET", lxOFFSET}, {"ON", lxON}, {"OR", lxOR},
        {"ORDER", lxORDER}, {"OUTER", lxOUTER}, {"RELEASE", lxRELEASE}, {"RETURNING", lxRETURNING},
        {"RIGHT", lxRIGHT}, {"ROLLBACK", lxROLLBACK}, {"SAVEPOINT", lxSAVEPOINT},
        {"SELECT", lxSELECT}, {"SET", lxSET}, {"THEN", lxTHEN}, {"TO", lxTO},
        {"TRANSACTION", lxTRANSACTION}, {"UNION", lxUNION}, {"UPDATE", lxUPDATE}, {"WHEN", lxWHEN},
        {"WHERE", lxWHERE}, {"WITH", lxWITH}, {"VALUES", lxVALUES},
    };
    return table;
}

bool TSQLParser::IsClauseLexem(int code) const {
    return code == lxWHERE || code == lxGROUP || code == lxHAVING || code == lxUNION || code == lxMINUS ||
           code == lxORDER || code == lxClause;
}
