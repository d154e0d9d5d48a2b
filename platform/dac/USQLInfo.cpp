#include "USQLInfo.h"

#include <cctype>

#include "UStrUtils.h"

bool TSQLInfo::IsQuoted(const std::string& name) const {
    return name.size() > 1 && name.front() == LeftQuote() && name.back() == RightQuote();
}

bool TSQLInfo::QuotesNeeded(const std::string& name) const {
    if (name.empty()) return true;
    const unsigned char first = name[0];
    if (!(std::isalpha(first) && first < 0x80) && first != '_') return true;
    for (unsigned char c : name)
        if (!((std::isalnum(c) && c < 0x80) || c == '_' || c == '$')) return true;
    return false;
}

std::string TSQLInfo::Quote(const std::string& name) const {
    const std::string close(1, RightQuote());
    return std::string(1, LeftQuote()) + ReplaceAll(name, close, close + close) + close;
}

std::string TSQLInfo::UnQuote(const std::string& name) const {
    if (!IsQuoted(name)) return name;
    const std::string close(1, name.back());
    return ReplaceAll(name.substr(1, name.size() - 2), close + close, close);
}

std::string TSQLInfo::QuoteIfNeeded(const std::string& name) const {
    return QuotesNeeded(name) ? Quote(name) : name;
}

std::vector<std::string> TSQLInfo::SplitParts(const std::string& name) const {
    std::vector<std::string> parts;
    std::string cur;
    char close = 0;
    const auto parser = CreateParser(std::string());
    for (char c : name) {
        if (close) {
            cur += c;
            if (c == close) close = 0;
        } else if (c == '.') {
            parts.push_back(cur);
            cur.clear();
        } else {
            if (c == LeftQuote() || parser->IsQuote(c)) close = c == LeftQuote() ? RightQuote() : parser->CloseQuote(c);
            cur += c;
        }
    }
    parts.push_back(cur);
    return parts;
}

std::string TSQLInfo::NormalizeName(const std::string& name, bool quote) const {
    std::string result;
    for (const auto& part : SplitParts(name)) {
        if (!result.empty()) result += '.';
        const std::string bare = UnQuote(part);
        result += quote ? QuoteIfNeeded(bare) : bare;
    }
    return result;
}

void TSQLInfo::SplitObjectName(const std::string& name, TSQLObjName& parts) const {
    parts = TSQLObjName();
    auto list = SplitParts(name);
    const size_t n = list.size();
    parts.Name = UnQuote(list[n - 1]);
    if (n >= 2) parts.Schema = UnQuote(list[n - 2]);
    if (n >= 3) {
        std::string catalog;
        for (size_t i = 0; i + 2 < n; ++i) catalog += (i ? "." : "") + list[i];
        parts.Catalog = UnQuote(catalog);
    }
}

std::unique_ptr<TSQLParser> TSQLInfo::CreateParser(const std::string& text) const {
    return std::make_unique<TSQLParser>(text);
}

namespace {

// Reads the table list of one FROM up to its end; `depth` counts the parentheses opened by
// nested table lists.
class TTablesReader {
public:
    TTablesReader(const TSQLInfo& info, TSQLParser& parser, TTablesInfo& tables)
        : info_(info), parser_(parser), tables_(tables) {}

    // Called after FROM. Returns the code that ended the list (not consumed for clauses).
    int ReadList() {
        int code = Next();
        for (;;) {
            if (code == lcEnd || code == lxRightBracket || code == lxSemicolon || parser_.IsClauseLexem(code) ||
                code == lxLIMIT || code == lxWHERE)
                return code;
            if (IsJoinWord(code) || code == lxComma) {
                code = Next();
                continue;
            }
            if (code == lxLeftBracket) {
                code = Next();
                if (code == lxSELECT || code == lxWITH) {
                    SkipToClose();
                } else {
                    // A nested table list; the current token starts it.
                    pending_ = code;
                    ReadList();
                }
                code = Next();
                code = SkipElement(code);
                continue;
            }
            if (code == lcIdent || parser_.IsKeywordCode(code)) {
                code = ReadName(code);
                code = SkipElement(code);
                continue;
            }
            code = Next();
        }
    }

private:
    static bool IsJoinWord(int code) {
        return code == lxFULL || code == lxINNER || code == lxJOIN || code == lxLEFT || code == lxOUTER ||
               code == lxRIGHT;
    }

    int Next() {
        if (pending_ != lcEnd) {
            const int c = pending_;
            pending_ = lcEnd;
            lexem_ = pendingLexem_.empty() ? lexem_ : pendingLexem_;
            return c;
        }
        return parser_.GetNext(lexem_);
    }

    void SkipToClose() {
        int depth = 1;
        while (depth > 0) {
            const int c = parser_.GetNext(lexem_);
            if (c == lcEnd) return;
            if (c == lxLeftBracket) ++depth;
            if (c == lxRightBracket) --depth;
        }
    }

    // Skips to the end of the element: the next ",", join word, ")" or clause keyword;
    // parentheses (ON conditions with calls) are skipped whole.
    int SkipElement(int code) {
        for (;;) {
            if (code == lcEnd || code == lxComma || IsJoinWord(code) || code == lxRightBracket ||
                code == lxSemicolon || parser_.IsClauseLexem(code) || code == lxLIMIT)
                return code;
            if (code == lxLeftBracket) SkipToClose();
            code = Next();
        }
    }

    int ReadName(int code) {
        std::string name = lexem_;
        code = Next();
        while (code == lxPoint) {
            code = Next();
            if (code != lcIdent && !parser_.IsKeywordCode(code)) break;
            name += "." + lexem_;
            code = Next();
        }
        if (code == lxLeftBracket) {
            // A table-valued function: not a table.
            SkipToClose();
            return Next();
        }
        std::string alias;
        if (code == lxAS) code = Next();
        if ((code == lcIdent || parser_.IsKeywordCode(code)) && !IsJoinWord(code) && code != lxON &&
            !parser_.IsClauseLexem(code) && code != lxLIMIT) {
            alias = lexem_;
            code = Next();
        }
        TTableInfo t;
        t.TableName = info_.NormalizeName(name, true);
        t.TableAlias = alias.empty() ? std::string() : info_.NormalizeName(alias, true);
        for (const auto& e : tables_)
            if (e.TableName == t.TableName && e.TableAlias == t.TableAlias) return code;
        tables_.push_back(t);
        return code;
    }

    const TSQLInfo& info_;
    TSQLParser& parser_;
    TTablesInfo& tables_;
    std::string lexem_;
    int pending_ = lcEnd;
    std::string pendingLexem_;
};

}  // namespace

void TSQLInfo::ParseTablesInfo(const std::string& sql, TTablesInfo& tables) const {
    tables.clear();
    auto parser = CreateParser(sql);
    std::string lexem;
    for (;;) {
        int code = parser->GetNext(lexem);
        if (code == lcEnd) break;
        if (code != lxFROM) continue;
        TTablesReader reader(*this, *parser, tables);
        reader.ReadList();
    }
    for (auto& t : tables) t.FullName = t.TableName;
}
