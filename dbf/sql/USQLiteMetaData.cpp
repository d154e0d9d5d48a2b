#include "USQLiteMetaData.h"

#include "UDrvConnection.h"
#include "UException.h"
#include "ULiteParserVirtual.h"
#include "USQLiteInfo.h"
#include "USQLiteRecordSet.h"
#include "UStrUtils.h"

namespace {

std::string SqlText(const std::string& s) { return "'" + ReplaceAll(s, "'", "''") + "'"; }

// Splits "NAME(a, b)" into the name and its numbers (-1 when missing).
void SplitType(const std::string& declared, std::string& name, int& a, int& b, int& count) {
    a = b = -1;
    count = 0;
    const size_t open = declared.find('(');
    name = Trim(declared.substr(0, open));
    if (open == std::string::npos) return;
    const size_t close = declared.find(')', open);
    const auto parts = SplitByChar(declared.substr(open + 1, close == std::string::npos ? std::string::npos : close - open - 1), ',');
    count = int(parts.size());
    if (!parts.empty() && !TryStrToInt(Trim(parts[0]), a)) a = -1;
    if (parts.size() > 1 && !TryStrToInt(Trim(parts[1]), b)) b = -1;
}

}  // namespace

std::vector<std::string> TSQLiteMetaData::MetaDataKinds() const {
    return {"Tables", "Columns", "Indexes", "IndexColumns", "Constraints", "ConstraintColumns", "Procedures",
            "ProcedureParameters"};
}

void TSQLiteMetaData::GetData(const std::string& kind, const TRestrictions& r, TMemData& data) {
    if (kind == "Tables") GetTables(r, data);
    else if (kind == "Columns") GetColumns(r, data);
    else if (kind == "Indexes") GetIndexes(r, data);
    else if (kind == "IndexColumns") GetIndexColumns(r, data);
    else if (kind == "Constraints") GetConstraints(r, data, false);
    else if (kind == "ConstraintColumns") GetConstraints(r, data, true);
    else throw Exception("Unsupported metadata kind");
}

TMemData TSQLiteMetaData::Query(const std::string& sql) {
    auto rs = CreateRecordSet();
    rs->SetFetchAll(true);
    rs->SetSQL(sql);
    rs->Open();
    TMemData data;
    rs->ReadAll(data);
    rs->Close();
    return data;
}

void TSQLiteMetaData::GetTables(const TRestrictions& r, TMemData& data) {
    CreateTablesFields(data);
    const std::string table = RestrictionValue(r, "TABLE_NAME");
    std::string condition;
    if (!table.empty())
        condition = "lower(name) " + ComparisonOperator() + " " +
                    SqlText(LowerCase(connection_->SQLInfo().NormalizeName(table, false))) + " AND ";
    std::string types;
    const std::string typeRestriction = LowerCase(RestrictionValue(r, "TABLE_TYPE"));
    if (typeRestriction.empty()) {
        types = "'table', 'view'";
    } else {
        for (const char* allowed : {"table", "view"}) {
            bool selected = false;
            for (const auto& item : SplitByChar(typeRestriction, ','))
                selected = selected || SameText(Trim(item), allowed);
            if (selected) types += std::string(types.empty() ? "" : ", ") + "'" + allowed + "'";
        }
        if (types.empty()) types = "''";
    }
    const TMemData rows = Query("SELECT name, type FROM sqlite_master WHERE " + condition + " lower(type) IN (" + types +
                                ") ORDER BY name");
    for (size_t i = 0; i < rows.Rows.size(); ++i) {
        TRecord& row = data.NewRow();
        data.Set(row, "TABLE_NAME", rows.Value(i, "name"));
        data.Set(row, "TABLE_TYPE", rows.Value(i, "type"));
    }
}

void TSQLiteMetaData::GetColumns(const TRestrictions& r, TMemData& data) {
    CreateColumnsFields(data);
    data.AddField("PRIMARY_KEY", TDacDataType::Int32);
    const std::string table = RequiredRestriction(r, "TABLE_NAME");
    const std::string column = RestrictionValue(r, "COLUMN_NAME");
    const TMemData rows = Query("PRAGMA table_info(" + LowerCase(connection_->SQLInfo().QuoteIfNeeded(table)) + ")");
    for (size_t i = 0; i < rows.Rows.size(); ++i) {
        const std::string name = rows.Value(i, "name").AsString();
        if (!column.empty() && !SameText(name, column)) continue;
        TRecord& row = data.NewRow();
        data.Set(row, "TABLE_NAME", TDacValue::FromString(table));
        data.Set(row, "COLUMN_NAME", TDacValue::FromString(name));
        data.Set(row, "POSITION", TDacValue::FromInt(rows.Value(i, "cid").AsInt64() + 1));
        std::string typeName;
        int a, b, count;
        SplitType(rows.Value(i, "type").AsString(), typeName, a, b, count);
        data.Set(row, "DATA_TYPE", TDacValue::FromString(typeName));
        if (count == 1 && a >= 0) data.Set(row, "DATA_LENGTH", TDacValue::FromInt(a));
        if (count >= 2) {
            if (a >= 0) data.Set(row, "DATA_PRECISION", TDacValue::FromInt(a));
            if (b >= 0) data.Set(row, "DATA_SCALE", TDacValue::FromInt(b));
        }
        data.Set(row, "NULLABLE", TDacValue::FromInt(1 - rows.Value(i, "notnull").AsInt64()));
        data.Set(row, "DEFAULT_VALUE", rows.Value(i, "dflt_value"));
        data.Set(row, "PRIMARY_KEY", TDacValue::FromInt(rows.Value(i, "pk").AsInt64()));
    }
}

void TSQLiteMetaData::GetIndexes(const TRestrictions& r, TMemData& data) {
    CreateIndexesFields(data);
    const std::string table = RequiredRestriction(r, "TABLE_NAME");
    const std::string index = RestrictionValue(r, "INDEX_NAME");
    const TMemData rows = Query("PRAGMA index_list(" + LowerCase(connection_->SQLInfo().QuoteIfNeeded(table)) + ")");
    for (size_t i = 0; i < rows.Rows.size(); ++i) {
        const std::string name = rows.Value(i, "name").AsString();
        if (!index.empty() && name != index) continue;
        TRecord& row = data.NewRow();
        data.Set(row, "TABLE_NAME", TDacValue::FromString(table));
        data.Set(row, "INDEX_NAME", TDacValue::FromString(name));
        data.Set(row, "UNIQUE", TDacValue::FromInt(rows.Value(i, "unique").AsInt64()));
    }
}

void TSQLiteMetaData::GetIndexColumns(const TRestrictions& r, TMemData& data) {
    CreateIndexColumnsFields(data);
    const std::string table = RequiredRestriction(r, "TABLE_NAME");
    const std::string index = RestrictionValue(r, "INDEX_NAME");
    const std::string unique = RestrictionValue(r, "UNIQUE");
    const TSQLInfo& info = connection_->SQLInfo();
    const TMemData indexes = Query("PRAGMA index_list(" + info.QuoteIfNeeded(table) + ")");
    for (size_t i = 0; i < indexes.Rows.size(); ++i) {
        const std::string name = indexes.Value(i, "name").AsString();
        if (!index.empty() && name != index) continue;
        const std::string u = indexes.Value(i, "unique").AsString();
        const bool isUnique = u == "1" || PosText("unique", u) != std::string::npos;
        if (unique == "1" ? !isUnique : (unique.empty() || unique == "0") ? isUnique : true) continue;
        const TMemData columns = Query("PRAGMA index_info(" + info.QuoteIfNeeded(name) + ")");
        for (size_t k = 0; k < columns.Rows.size(); ++k) {
            TRecord& row = data.NewRow();
            data.Set(row, "TABLE_NAME", TDacValue::FromString(table));
            data.Set(row, "INDEX_NAME", TDacValue::FromString(name));
            data.Set(row, "COLUMN_NAME", columns.Value(k, "name"));
            data.Set(row, "COLUMN_POSITION", TDacValue::FromInt(columns.Value(k, "seqno").AsInt64() + 1));
            data.Set(row, "SORT_ORDER", TDacValue::FromString("ASC"));
        }
    }
}

void TSQLiteMetaData::GetConstraints(const TRestrictions& r, TMemData& data, bool columns) {
    if (columns)
        CreateConstraintColumnsFields(data);
    else
        CreateConstraintsFields(data);
    const std::string table = RequiredRestriction(r, "TABLE_NAME");
    const std::string constraint = RestrictionValue(r, "CONSTRAINT_NAME");
    const TMemData rows = Query("SELECT sql FROM sqlite_master WHERE Lower(name) = '" +
                                ReplaceAll(LowerCase(table), "'", "''") + "' AND type = 'table'");
    if (rows.Rows.empty()) return;
    const std::string sql = rows.Value(0, "sql").AsString();
    if (sql.empty()) return;
    TTableMembers members;
    ParseTableMembers(sql, table, members);
    static const char* const kinds[] = {"PRIMARY KEY", "UNIQUE", "CHECK", "FOREIGN KEY"};
    for (const auto& c : members.Constraints) {
        if (!columns) {
            TRecord& row = data.NewRow();
            data.Set(row, "TABLE_NAME", TDacValue::FromString(table));
            data.Set(row, "CONSTRAINT_NAME", TDacValue::FromString(c.Name));
            data.Set(row, "CONSTRAINT_TYPE", TDacValue::FromString(kinds[c.Kind]));
            continue;
        }
        if (!constraint.empty() && c.Name != constraint) continue;
        for (size_t k = 0; k < c.Columns.size(); ++k) {
            TRecord& row = data.NewRow();
            data.Set(row, "TABLE_NAME", TDacValue::FromString(table));
            data.Set(row, "CONSTRAINT_NAME", TDacValue::FromString(c.Name));
            data.Set(row, "COLUMN_NAME", TDacValue::FromString(members.Columns[size_t(c.Columns[k].FieldNo)].Name));
            data.Set(row, "COLUMN_POSITION", TDacValue::FromInt(int64_t(k) + 1));
        }
    }
}

// ---------------------------------------------------------------------------------------
// Table definition parser

namespace {

class TMembersReader {
public:
    TMembersReader(const std::string& sql, TTableMembers& members) : parser_(sql), members_(members) {}

    void Read() {
        if (!parser_.ToLexem(lxLeftBracket)) return;
        int code = Next();
        // Column definitions.
        for (;;) {
            if (code == lcEnd || code == lxRightBracket) return;
            if (IsConstraintStart(Lower())) break;
            if (code == lcIdent || parser_.IsKeywordCode(code)) {
                code = ReadColumn();
                if (code == lxComma) {
                    code = Next();
                    continue;
                }
                return;
            }
            code = Next();
        }
        // Table constraints.
        while (code != lcEnd) {
            code = ReadConstraint();
            if (code != lxComma) return;
            code = Next();
        }
    }

private:
    static bool IsConstraintStart(const std::string& w) {
        return w == "constraint" || w == "primary" || w == "foreign" || w == "check" || w == "unique";
    }

    int Next() { return code_ = parser_.GetNext(lexem_); }
    std::string Lower() const { return LowerCase(lexem_); }

    // Reads one column; returns the "," or ")" (or end) that ended it.
    int ReadColumn() {
        TColumnInfo col;
        col.Name = TSQLiteInfo::Shared().UnQuote(lexem_);
        members_.Columns.push_back(col);
        const int index = int(members_.Columns.size()) - 1;
        auto C = [&]() -> TColumnInfo& { return members_.Columns[size_t(index)]; };
        bool typeOpen = true, notSeen = false;
        int depth = 0;
        int code = Next();
        for (;;) {
            if (code == lcEnd) return code;
            if (depth == 0 && (code == lxComma || code == lxRightBracket)) return code;
            const std::string w = Lower();
            if (code == lxLeftBracket) {
                ++depth;
            } else if (code == lxRightBracket) {
                --depth;
            } else if (w == "primary" || w == "unique") {
                typeOpen = false;
                TConstraintInfo c;
                c.Kind = w == "primary" ? ckIndex : ckUnique;
                c.Columns.push_back({index, C().Name, false});
                members_.Constraints.push_back(c);
                if (w == "primary") {
                    if (LowerCase(C().TypeName) == "integer") C().IsAutoIncrement = true;
                    Next();          // KEY
                    code = Next();   // counts only as punctuation
                    if (code == lcEnd || code == lxComma || code == lxRightBracket) return code;
                    if (code == lxLeftBracket) ++depth;
                }
                code = Next();
                continue;
            } else if (w == "not" && code != lcIdent) {
                notSeen = true;
                typeOpen = false;
                code = Next();
                continue;
            } else if (w == "null" && code != lcString) {
                C().NotNull = notSeen;
                typeOpen = false;
                code = Next();
                continue;
            } else if (w == "default" && code != lcIdent) {
                typeOpen = false;
                code = Next();
                if (code == lcEnd) return code;
                C().DefaultValue = lexem_;
                code = Next();
                continue;
            } else if ((w == "foreign" || w == "check" || w == "autoincrement") && code != lcString) {
                typeOpen = false;
                code = Next();
                continue;
            }
            if (typeOpen) {
                if ((code == lcIdent || parser_.IsKeywordCode(code)) && code != lxLeftBracket && code != lxRightBracket) {
                    if (!C().TypeName.empty()) C().TypeName += ' ';
                    C().TypeName += lexem_;
                    if (SameText(C().TypeName, "autoinc")) C().IsAutoIncrement = true;
                } else {
                    C().TypeName += lexem_;
                }
            }
            code = Next();
        }
    }

    // Reads one table constraint; returns the "," or ")" (or end) after it.
    int ReadConstraint() {
        std::string w = Lower();
        while (code_ != lcEnd && w != "primary" && w != "foreign" && w != "check" && w != "unique") {
            Next();
            w = Lower();
        }
        if (code_ == lcEnd) return lcEnd;
        TConstraintInfo c;
        c.Kind = w == "primary" ? ckIndex : w == "unique" ? ckUnique : w == "foreign" ? ckForeignKey : ckCheck;
        if (!parser_.ToLexem(lxLeftBracket)) return lcEnd;
        const size_t start = parser_.CurrPos();
        int depth = 1;
        int code = Next();
        while (code != lcEnd && depth > 0) {
            if (code == lxLeftBracket) {
                ++depth;
            } else if (code == lxRightBracket) {
                if (--depth == 0) {
                    if (c.Kind == ckCheck) c.Expression = Trim(parser_.Text().substr(start, parser_.PrevPos() - start));
                    break;
                }
            } else {
                const std::string name = LowerCase(TSQLiteInfo::Shared().UnQuote(lexem_));
                int found = -1;
                for (size_t i = 0; i < members_.Columns.size() && found < 0; ++i)
                    if (LowerCase(members_.Columns[i].Name) == name) found = int(i);
                if (found >= 0) {
                    code = Next();
                    c.Columns.push_back({found, members_.Columns[size_t(found)].Name, Lower() == "desc"});
                    if (code == lxRightBracket || code == lxLeftBracket || code == lcEnd) continue;
                }
            }
            code = Next();
        }
        members_.Constraints.push_back(c);
        // The rest of the constraint (REFERENCES …, ON DELETE …).
        depth = 0;
        code = Next();
        while (code != lcEnd) {
            if (code == lxLeftBracket) ++depth;
            else if (code == lxRightBracket) {
                if (depth == 0) return code;
                --depth;
            } else if (code == lxComma && depth == 0) {
                return code;
            }
            code = Next();
        }
        return code;
    }

    TLiteParser parser_;
    TTableMembers& members_;
    std::string lexem_;
    int code_ = lcEnd;
};

}  // namespace

void TSQLiteMetaData::ParseTableMembers(const std::string& sql, const std::string& tableName, TTableMembers& members) {
    members.Columns.clear();
    members.Constraints.clear();
    TMembersReader(sql, members).Read();
    // Types carry their length and scale apart: "varchar(254)" → "varchar", 254.
    for (auto& col : members.Columns) {
        std::string name;
        int a, b, count;
        SplitType(col.TypeName, name, a, b, count);
        col.TypeName = name;
        col.Length = count >= 1 && a > 0 ? a : 0;
        col.Scale = count >= 2 ? b : -1;
    }
    const std::string table = LowerCase(tableName);
    for (auto& c : members.Constraints) {
        switch (c.Kind) {
        case ckIndex: c.Name = "pk_" + table; break;
        case ckUnique: c.Name = "u_" + table; break;
        case ckCheck: c.Name = "c_" + table; break;
        case ckForeignKey: c.Name = "fk_" + table; break;
        }
        if (c.Kind != ckIndex)
            for (const auto& ic : c.Columns) c.Name += "_" + LowerCase(members.Columns[size_t(ic.FieldNo)].Name);
        if (c.Kind == ckIndex && c.Columns.size() == 1) {
            auto& col = members.Columns[size_t(c.Columns[0].FieldNo)];
            if (col.TypeName == "integer") col.IsAutoIncrement = true;
        }
    }
}
