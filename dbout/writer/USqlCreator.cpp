#include "USqlCreator.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "UCodePage.h"
#include "UDBFDateFormatParser.h"
#include "UDBKindNames.h"
#include "UDBObjectFactory.h"
#include "UException.h"
#include "ULog.h"
#include "UStrUtils.h"

namespace {

const std::string kCrLf = "\r\n";

bool IsDateType(TFieldType t) {
    return t == ftDate || t == ftTime || t == ftDateTime || t == ftTimeStamp || t == ftTimeStampOffset;
}

bool IsNumericType(TFieldType t) {
    return t == ftSmallint || t == ftInteger || t == ftWord || t == ftFloat || t == ftCurrency || t == ftBCD ||
           t == ftAutoInc || t == ftLargeint || t == ftShortint;
}

bool IsIntegerType(TFieldType t) {
    return t == ftSmallint || t == ftInteger || t == ftWord || t == ftAutoInc || t == ftLargeint || t == ftShortint;
}

bool IsLobType(TFieldType t) {
    return t == ftVarBytes || t == ftBlob || t == ftGraphic || t == ftOraBlob || t == ftMemo || t == ftFmtMemo ||
           t == ftOraClob || t == ftWideMemo;
}

// "'&" → "&", CR and LF → blanks.
std::string CleanLiteral(const std::string& text) {
    if (text.find_first_of("'\r\n") == std::string::npos) return text;
    std::string s = ReplaceAll(text, "'&", "&");
    std::replace(s.begin(), s.end(), '\r', ' ');
    std::replace(s.begin(), s.end(), '\n', ' ');
    return s;
}

bool Contains(const std::string& s, std::string_view part) { return s.find(part) != std::string::npos; }

}  // namespace

// --- template ---------------------------------------------------------------------------------

void TSqlTemplate::AddText(const std::string& text) {
    if (text.empty()) return;
    if (!segments_.empty() && segments_.back().Column < 0) segments_.back().Text += text;
    else segments_.push_back({text, -1});
}

void TSqlTemplate::AddSlot(int column, const std::string& placeholder) { segments_.push_back({placeholder, column}); }

std::string TSqlTemplate::Text() const {
    std::string result;
    for (const auto& s : segments_) result += s.Text;
    return result;
}

std::string TSqlTemplate::Fill(const std::function<std::string(int)>& fill) const {
    std::string result;
    for (const auto& s : segments_) result += s.Column < 0 ? s.Text : fill(s.Column);
    return result;
}

// --- names ------------------------------------------------------------------------------------

std::string NextUniqueName(const std::string& name, int width, int digits) {
    const size_t keep = size_t(std::max(0, width - digits));
    std::string kept = name.substr(0, std::min(keep, name.size()));
    int number = 1;
    if (name.size() > keep) {
        const std::string tail = name.substr(keep);
        int n;
        if (!tail.empty() && tail[0] == '_' && TryStrToInt(tail.substr(1), n)) number = n + 1;
    }
    char digitsText[16];
    std::snprintf(digitsText, sizeof digitsText, "%03d", number);
    return kept + "_" + digitsText;
}

// --- creator ----------------------------------------------------------------------------------

TSqlCreator::TSqlCreator(const TFormatSettings& fs) : helper_(std::make_unique<TDBHelper>()), numberParser_(fs) {}

TSqlCreator::~TSqlCreator() = default;

void TSqlCreator::SetTableStruct(TTableStruct* tableStruct) {
    tableStruct_ = tableStruct;
    ForgetColumnClasses();
    helper_ = TDBObjectFactory::CreateDBHelper(tableStruct_->DBType());
    // Numbers are read with the settings of the conversion the structure belongs to.
    numberParser_ = TNumberFormatParser(tableStruct_->Settings());
}

std::string TSqlCreator::FieldName(int column) const { return tableStruct_->FieldNames[column]; }

TSqlCreator::TColumnClass TSqlCreator::ColumnClass(int column) {
    const int count = tableStruct_->FieldNames.Count();
    if (columnClasses_.size() != size_t(count)) {
        columnClasses_.clear();
        columnTypes_.clear();
        for (int c = 0; c < count; ++c) {
            const std::string& field = tableStruct_->FieldNames[c];
            columnTypes_.push_back(GetColumnFieldType(c));
            if (IsDateColumn(field)) columnClasses_.push_back(ccDate);
            else if (GetColumnFieldType(c) == ftBoolean) columnClasses_.push_back(ccBoolean);
            else if (IsNumberColumn(field)) columnClasses_.push_back(ccNumber);
            else columnClasses_.push_back(ccText);
        }
        dateMemos_.assign(size_t(count), TDateMemo());
    }
    return columnClasses_.at(size_t(column));
}

void TSqlCreator::ForgetColumnClasses() {
    columnClasses_.clear();
    columnTypes_.clear();
    dateMemos_.clear();
}

namespace {

// `value` (0 or more) in decimal digits, zero-padded to `width`, as "%0*d" writes it.
void AppendDigits(std::string& out, int value, int width) {
    char buf[16];
    int n = 0;
    do {
        buf[n++] = char('0' + value % 10);
        value /= 10;
    } while (value > 0 && n < int(sizeof buf));
    for (int k = n; k < width; ++k) out += '0';
    while (n > 0) out += buf[--n];
}

// `x` as a field with `decimals` digits after the point keeps it: its shortest decimal text,
// rounded half away from zero. Numbers too large for such a field come back unchanged.
double RoundAsStored(double x, int decimals) {
    if (!std::isfinite(x) || std::fabs(x) >= 1e15) return x;
    char buf[400];
    const auto r = std::to_chars(buf, buf + sizeof buf, std::fabs(x), std::chars_format::fixed);
    if (r.ec != std::errc()) return x;
    std::string text(buf, r.ptr);
    const size_t point = text.find('.');
    if (point == std::string::npos || text.size() - point - 1 <= size_t(decimals)) return x;
    bool up = text[point + 1 + size_t(decimals)] >= '5';
    text.resize(point + 1 + size_t(decimals));
    if (decimals == 0) text.pop_back();
    for (size_t i = text.size(); up && i-- > 0;) {
        if (text[i] == '.') continue;
        if (text[i] < '9') {
            ++text[i];
            up = false;
        } else {
            text[i] = '0';
        }
    }
    if (up) text.insert(text.begin(), '1');
    double rounded = 0;
    std::from_chars(text.data(), text.data() + text.size(), rounded);
    return x < 0 ? -rounded : rounded;
}

}  // namespace

void TSqlCreator::CheckUpdateKey() const {
    const std::string mode = LowerCase(tableStruct_->ImportMode);
    if (mode != "update" && mode != "upsert") return;
    const std::string key = UpperCase(Trim(tableStruct_->UpdateKey));
    for (const auto& f : tableStruct_->FieldNames.Items())
        if (UpperCase(f) == key) return;
    throw Exception("update key " + tableStruct_->UpdateKey + " is not among the fields");
}

void TSqlCreator::Prepare() {
    TTableStruct& ts = *tableStruct_;
    CheckUpdateKey();
    keyColumn_ = -1;
    const std::string mode = LowerCase(ts.ImportMode);
    if (mode == "update" || mode == "upsert")
        for (int c = 0; c < ts.FieldNames.Count(); ++c)
            if (UpperCase(ts.FieldNames[c]) == UpperCase(Trim(ts.UpdateKey))) {
                keyColumn_ = c;
                break;
            }
    ts.DateParser().ResetTranslationCache();
    ForgetColumnClasses();

    paramNames_.clear();
    for (const auto& field : ts.FieldNames.Items()) {
        std::string name = MakeParamName(field);
        while (std::find(paramNames_.begin(), paramNames_.end(), name) != paramNames_.end())
            name = NextUniqueName(name, 30, 4);
        paramNames_.push_back(name);
    }

    dateColumns_.Clear();
    numberColumns_.Clear();
    lobColumns_.Clear();
    if (!ts.FieldTypes.empty()) {
        for (const auto& field : ts.FieldNames.Items()) {
            const auto it = ts.FieldTypes.find(field);
            if (it == ts.FieldTypes.end()) continue;
            if (IsDateType(it->second)) dateColumns_.Add(field);
            else if (IsNumericType(it->second)) numberColumns_.Add(field);
            else if (IsLobType(it->second)) lobColumns_.Add(field);
        }
    } else {
        for (int i = 0; i < ts.DataFormats.Count(); ++i) dateColumns_.Add(ts.DataFormats.Names(i));
        numberColumns_ = sourceNumberColumns_.IsEmpty() ? ts.NumericColumns : sourceNumberColumns_;
    }

    numberFormats_.assign(paramNames_.size(), nfUndefined);

    paramExpressions_.clear();
    for (int c = 0; c < int(paramNames_.size()); ++c) {
        const std::string field = FieldName(c);
        const std::string dbType = ts.DBFieldTypes.Values(field);
        const std::string plain = dbType.empty() ? ":" + paramNames_[c] : helper_->GetParamExpression(paramNames_[c], dbType);
        if (IsLobColumn(field))
            paramExpressions_.push_back(dbType.empty() ? ":" + paramNames_[c]
                                                       : helper_->GetSpecialParamExpression(paramNames_[c], dbType));
        else if (IsDateColumn(field)) {
            paramExpressions_.push_back(plain);
            paramExpressions_.back() = DateParamExpression(c);
        } else
            paramExpressions_.push_back(plain);
    }
}

std::string TSqlCreator::DateParamExpression(int column) const {
    const TTableStruct& ts = *tableStruct_;
    const std::string field = FieldName(column);
    const std::string dbType = ts.DBFieldTypes.Values(field);
    const std::string plain = dbType.empty() ? ":" + paramNames_[column] : helper_->GetParamExpression(paramNames_[column], dbType);
    if (!helper_->NeedStringToDateFunction()) return plain;
    const auto it = ts.FieldTypes.find(field);
    const TFieldType type = it == ts.FieldTypes.end() || ts.FieldTypes.empty() ? ftDateTime : it->second;
    const std::string mask = tableStruct_->DateParser().TranslateFieldMask(ts.DataFormats.Values(field), type);
    const std::string trimmed = LowerCase(Trim(mask));
    if (trimmed.empty() || trimmed == "auto detect") return plain;
    if (Contains(mask, "ParamName")) return ReplaceAll(mask, "ParamName", ":" + paramNames_[column]);
    return helper_->GetStringToDateFunction(type) + "(:" + paramNames_[column] + ",'" + mask + "')";
}

std::string TSqlCreator::GetFullTableName() const {
    return helper_->GetQualifiedName(tableStruct_->Schema, tableStruct_->TableName);
}

std::string TSqlCreator::GetTruncateSql() const { return "truncate table " + GetFullTableName(); }

std::string TSqlCreator::GetDeleteSql() const { return "delete from " + GetFullTableName(); }

TSqlTemplate TSqlCreator::GetInsertTemplate() const {
    TSqlTemplate t;
    t.AddText("insert into " + GetFullTableName() + " (" + helper_->JoinQuotedNames(tableStruct_->FieldNames.Items()) +
              ") " + kCrLf + "  values (");
    for (int c = 0; c < int(paramExpressions_.size()); ++c) {
        if (c) t.AddText(",");
        const std::string& expr = paramExpressions_[c];
        const std::string placeholder = ":" + paramNames_[c];
        const size_t p = expr.find(placeholder);
        if (p == std::string::npos) {
            t.AddText(expr);
            continue;
        }
        t.AddText(expr.substr(0, p));
        t.AddSlot(c, placeholder);
        t.AddText(expr.substr(p + placeholder.size()));
    }
    t.AddText(") ");
    return t;
}

TSqlTemplate TSqlCreator::GetUpdateTemplate() const {
    const std::string key = UpperCase(tableStruct_->UpdateKey);
    TSqlTemplate set, where;
    set.AddText("update " + GetFullTableName() + " set ");
    bool first = true;
    for (int c = 0; c < int(paramExpressions_.size()); ++c) {
        const std::string field = FieldName(c);
        const std::string& expr = paramExpressions_[c];
        const std::string placeholder = ":" + paramNames_[c];
        const size_t p = expr.find(placeholder);
        auto addExpr = [&](TSqlTemplate& t) {
            if (p == std::string::npos) return t.AddText(expr);
            t.AddText(expr.substr(0, p));
            t.AddSlot(c, placeholder);
            t.AddText(expr.substr(p + placeholder.size()));
        };
        if (UpperCase(field) != key) {
            if (!first) set.AddText(",");
            first = false;
            set.AddText(helper_->QuoteName(field) + "=");
            addExpr(set);
        } else {
            where.AddText("where " + helper_->QuoteName(field) + "=");
            addExpr(where);
            where.AddText(" ");
        }
    }
    set.AddText(kCrLf);
    for (const auto& s : where.Segments()) s.Column < 0 ? set.AddText(s.Text) : set.AddSlot(s.Column, s.Text);
    return set;
}

std::string TSqlCreator::GetInsertSql() const { return GetInsertTemplate().Text(); }

std::string TSqlCreator::GetInsertParamsSql() {
    Prepare();
    if (tableStruct_->DBType() != "MsSql") return GetInsertSql();
    const auto saved = paramExpressions_;
    for (size_t c = 0; c < paramExpressions_.size(); ++c) paramExpressions_[c] = ":" + paramNames_[c];
    std::string sql = GetInsertSql();
    paramExpressions_ = saved;
    return sql;
}

std::string TSqlCreator::GetUpdateSql() const {
    CheckUpdateKey();
    return GetUpdateTemplate().Text();
}

std::string TSqlCreator::GetUpsertSql() const {
    CheckUpdateKey();
    TStringList expressions;
    for (const auto& e : paramExpressions_) expressions.Add(e);
    return helper_->GetUpsertSql(tableStruct_->Schema, tableStruct_->TableName, tableStruct_->UpdateKey,
                                 tableStruct_->FieldNames, expressions);
}

TSqlTemplate TSqlCreator::GetStatementTemplate() {
    Prepare();
    const std::string mode = LowerCase(tableStruct_->ImportMode);
    if (mode == "update") return GetUpdateTemplate();
    if (mode == "upsert") {
        TSqlTemplate t;
        t.AddText(GetUpsertSql());
        return t;
    }
    return GetInsertTemplate();
}

std::string TSqlCreator::GetStatementSql() { return GetStatementTemplate().Text(); }

std::string TSqlCreator::GetParamName(int column) const { return paramNames_.at(size_t(column)); }

std::string TSqlCreator::GetParamExpression(int column) const { return paramExpressions_.at(size_t(column)); }

TFieldType TSqlCreator::GetColumnFieldType(int column) const {
    const auto it = tableStruct_->FieldTypes.find(FieldName(column));
    return it == tableStruct_->FieldTypes.end() ? ftUnknown : it->second;
}

std::string TSqlCreator::GetFieldDBType(int column) const { return tableStruct_->DBFieldTypes.Values(FieldName(column)); }

bool TSqlCreator::IsDateColumn(const std::string& field) const { return dateColumns_.IndexOf(field) >= 0; }
bool TSqlCreator::IsNumberColumn(const std::string& field) const { return numberColumns_.IndexOf(field) >= 0; }
bool TSqlCreator::IsLobColumn(const std::string& field) const { return lobColumns_.IndexOf(field) >= 0; }
bool TSqlCreator::HasLobColumns() const { return !lobColumns_.IsEmpty(); }

bool TSqlCreator::IsNullIfValue(const std::string& field, const std::string& text) const {
    const int i = tableStruct_->NullIfs.IndexOfName(field);
    return i >= 0 && UpperCase(text) == UpperCase(tableStruct_->NullIfs.ValueFromIndex(i));
}

bool TSqlCreator::IsNullDateText(const std::string& text) {
    static const char* const kTexts[] = {"",           "-",          "--",          "null",
                                         "1899-12-31", "1899-12-31 00:00:00", "1900-01-01",
                                         "1900-01-01 00:00:00", "0000-00-00 00:00:00.0", "00-00-0000",
                                         "0/0/0 0:0:0.0"};
    if (SameText(text, "null") || SameText(text, "N/A")) return true;
    for (const char* t : kTexts)
        if (text == t) return true;
    return false;
}

std::string TSqlCreator::ParseNumber(int column, const std::string& text, const std::string& target) {
    TNumberFormat& format = numberFormats_.at(size_t(column));
    if (format == nfUndefined) {
        format = numberParser_.GetNumberFormat(text);
        TLog::GlobalLogger().Debug("In TSqlCreator.ParseNumber, " + FieldName(column) + " => " +
                                   NumberFormatName(format));
    }
    return numberParser_.Normalize(text, format, target);
}

std::string TSqlCreator::ConvertDateValue(const std::string& field, const std::string& text) {
    TTableStruct& ts = *tableStruct_;
    const std::string mask = ts.DataFormats.Values(field);
    if (auto* dbf = dynamic_cast<TDBFDateFormatParser*>(&ts.DateParser())) {
        const auto it = ts.FieldTypes.find(field);
        const TFieldType type = it == ts.FieldTypes.end() ? ftDateTime : it->second;
        return dbf->ConvertForField(text, mask, type);
    }
    return ts.DateParser().ConvertValue(text, mask);
}

std::string TSqlCreator::ConvertColumnDate(int column, const std::string& text) {
    const std::string& field = tableStruct_->FieldNames[column];
    if (!dynamic_cast<TDBFDateFormatParser*>(&tableStruct_->DateParser())) return ConvertDateValue(field, text);
    TDateMemo& memo = dateMemos_.at(size_t(column));
    std::string mask = tableStruct_->DataFormats.Values(field);
    if (mask != memo.Mask || memo.Values.size() >= kDateMemoSize) {
        memo.Values.clear();
        memo.Mask = std::move(mask);
    }
    const auto known = memo.Values.find(text);
    if (known != memo.Values.end()) return known->second;
    std::string converted = ConvertDateValue(field, text);
    memo.Values.emplace(text, converted);
    return converted;
}

TDateTime TSqlCreator::ParseDateValue(int column, const std::string& text) {
    TTableStruct& ts = *tableStruct_;
    const std::string field = FieldName(column);
    std::string mask = ts.DataFormats.Values(field);
    if (mask.empty()) {
        mask = ts.DateParser().DetectMask(text);
        ts.DataFormats.SetValue(field, mask);
    }
    return ts.DateParser().ParseDateTime(text, mask);
}

TSqlValue TSqlCreator::ClassifyValue(int column, const std::string& text, const std::string& target) {
    static const TFormatSettings kUsEnglish = TFormatSettings::UsEnglish();
    static const std::string kNull = "null";
    const std::string& field = tableStruct_->FieldNames[column];
    const std::string& working = IsNullIfValue(field, text) ? kNull : text;
    const TColumnClass columnClass = ColumnClass(column);
    if (columnClass == ccDate) {
        const std::string cleaned = CleanLiteral(working);
        if (IsNullDateText(LowerCase(Trim(cleaned)))) return {TSqlValue::Null, {}};
        return {TSqlValue::Date, ConvertColumnDate(column, cleaned)};
    }
    if (columnClass == ccBoolean) {
        const std::string r = LowerCase(Trim(working));
        if (r.empty() || r == "null" || r == "n/a") return {TSqlValue::Null, {}};
        const std::string n = ParseNumber(column, Trim(working), target);
        double d;
        if (!TryStrToFloat(n, d, kUsEnglish) && !TryStrToFloat(n, d, TFormatSettings::FromLocale()))
            throw EConvertError("'" + text + "' is not a valid boolean");
        if (Contains(LowerCase(tableStruct_->DBType()), "postgres")) return {TSqlValue::Boolean, d != 0 ? "True" : "False"};
        return {TSqlValue::Boolean, std::to_string(static_cast<long long>(d))};
    }
    if (columnClass == ccNumber) {
        std::string cleaned = CleanLiteral(working);
        const std::string r = LowerCase(Trim(cleaned));
        if (r.empty() || r == "null" || r == "n/a" || r == "na" || r == "nan" || r == "-" || r == "--")
            return {TSqlValue::Null, {}};
        const size_t open = r.find('(');
        if (open != std::string::npos) {
            // An accounting negative: "(1,234.50)" is -1234.50.
            const size_t close = r.find(')', open);
            cleaned = "-" + Trim(r.substr(open + 1, close == std::string::npos ? std::string::npos : close - open - 1));
        }
        return {TSqlValue::Number, ParseNumber(column, cleaned, target)};
    }
    // A text arrives as it stands ("'&" is no special sequence in a DBF table).
    if (working != kNull) return {TSqlValue::Text, working};
    return {TSqlValue::Null, {}};
}

bool TSqlCreator::NeedsExactText(const std::string& number) {
    int digits = 0;
    bool leading = true;
    for (char ch : number) {
        if (ch < '0' || ch > '9') {
            if (ch == 'e' || ch == 'E') break;
            continue;
        }
        if (leading && ch == '0') continue;
        leading = false;
        ++digits;
    }
    return digits > 15;
}

TTextNeed TSqlCreator::TextNeedOf(int column) {
    if (!tableStruct_ || column < 0 || column >= tableStruct_->FieldNames.Count() || column == keyColumn_)
        return tnAlways;
    // A value to be compared with a null-if text is compared as the cell shows it.
    if (tableStruct_->NullIfs.IndexOfName(tableStruct_->FieldNames[column]) >= 0) return tnAlways;
    switch (ColumnClass(column)) {
    case ccDate: return tnUnlessDate;
    case ccNumber:
    case ccBoolean: return tnUnlessNumber;
    default: return tnAlways;
    }
}

TSqlValue TSqlCreator::ClassifyCell(int column, const TCellValue& cell, const std::string& target) {
    if (column == keyColumn_) return ClassifyKey(column, cell, target);
    return ClassifyCellValue(column, cell, target);
}

TSqlValue TSqlCreator::ClassifyKey(int column, const TCellValue& cell, const std::string& target) {
    static const TFormatSettings kUsEnglish = TFormatSettings::UsEnglish();
    TSqlValue v = ClassifyCellValue(column, cell, target);
    if (v.Kind == TSqlValue::Text) {
        // Character fields pad their values with blanks: a stored key never ends in one.
        v.Value.erase(v.Value.find_last_not_of(' ') + 1);
        std::string bytes;
        try {
            // A text the code page cannot hold stays as it is: no stored key equals it.
            if (keyForm_.CodePage > 0 && TryUtf8ToCodePage(v.Value, keyForm_.CodePage, bytes))
                v.Value = CodePageToUtf8(bytes, keyForm_.CodePage);
        } catch (const Exception&) {
        }
        if (v.Value.empty()) v.Kind = TSqlValue::Null;
    } else if (v.Kind == TSqlValue::Number && keyForm_.Decimals >= 0) {
        double d = v.StoredNumber;
        if (v.Stored || (!NeedsExactText(v.Value) && TryStrToFloat(v.Value, d, kUsEnglish))) {
            v.Stored = true;
            v.StoredNumber = RoundAsStored(d, keyForm_.Decimals);
            v.Value.clear();
        }
    }
    if (v.Kind == TSqlValue::Null)
        throw EConvertError("The key field " + FieldName(column) +
                            " is empty: a row without its key cannot be matched to a record");
    return v;
}

bool TSqlCreator::IsPlainBooleanCell(int column, const TCellValue& cell) {
    if (cell.Kind != ckBoolean || ColumnClass(column) != ccBoolean) return false;
    if (numberFormats_.at(size_t(column)) == nfUndefined) return false;
    if (tableStruct_->NullIfs.IndexOfName(tableStruct_->FieldNames[column]) >= 0) return false;
    const std::string& shown = cell.Shown();
    return shown == "TRUE" || shown == "FALSE";
}

TSqlValue TSqlCreator::BooleanValue(bool value) const {
    if (Contains(LowerCase(tableStruct_->DBType()), "postgres")) return {TSqlValue::Boolean, value ? "True" : "False"};
    return {TSqlValue::Boolean, value ? "1" : "0"};
}

TSqlValue TSqlCreator::ClassifyCellValue(int column, const TCellValue& cell, const std::string& target) {
    if (IsPlainBooleanCell(column, cell)) return BooleanValue(cell.Shown() == "TRUE");
    if (!cell.HasNumber()) return ClassifyValue(column, cell.Shown(), target);
    const TColumnClass columnClass = ColumnClass(column);
    if (columnClass == ccText || (columnClass == ccDate && cell.Kind != ckDate))
        return ClassifyValue(column, cell.Shown(), target);
    // The cell's text is made only for a field that has a null-if text to compare it with.
    const std::string& field = tableStruct_->FieldNames[column];
    if (tableStruct_->NullIfs.IndexOfName(field) >= 0 && IsNullIfValue(field, cell.Shown()))
        return {TSqlValue::Null, {}};
    if (columnClass == ccDate) return DateCellValue(columnTypes_[size_t(column)], cell);
    if (!std::isfinite(cell.Number)) throw EConvertError("'" + cell.Shown() + "' is not a valid number");
    if (columnClass == ccBoolean) return BooleanValue(cell.Number != 0);
    // Every digit the double holds, rounded only by the field: an integer field has no
    // decimals, so half away from zero.
    TSqlValue v{TSqlValue::Number, {}};
    v.Stored = true;
    v.StoredNumber = IsIntegerType(columnTypes_[size_t(column)]) ? std::round(cell.Number) : cell.Number;
    return v;
}

TSqlValue TSqlCreator::DateCellValue(TFieldType type, const TCellValue& cell) {
    TDateTime dt;
    if (!CellDateTime(cell, dt)) {
        if (!cell.Date1904 && cell.Number >= 60 && cell.Number < 61)
            throw EConvertError("'" + cell.Shown() + "' is 29 February 1900, a day that exists only in spreadsheets");
        throw EConvertError("'" + cell.Shown() + "' is not a valid date: its serial number lies outside the calendar");
    }
    // The time of day to the second, as the fields keep it.
    if (dt >= 0) dt = std::round(dt * 86400.0) / 86400.0;
    const TDateParts p = DecodeDateTime(dt);
    TSqlValue v{TSqlValue::Date, {}};
    AppendDigits(v.Value, p.Year, 4);
    v.Value += '-';
    AppendDigits(v.Value, p.Month, 2);
    v.Value += '-';
    AppendDigits(v.Value, p.Day, 2);
    // The days among the null date texts of IsNullDateText.
    if ((p.Year == 1899 && p.Month == 12 && p.Day == 31) || (p.Year == 1900 && p.Month == 1 && p.Day == 1))
        return {TSqlValue::Null, {}};
    if (type == ftDate) return v;
    v.Value += ' ';
    AppendDigits(v.Value, p.Hour, 2);
    v.Value += ':';
    AppendDigits(v.Value, p.Minute, 2);
    v.Value += ':';
    AppendDigits(v.Value, p.Second, 2);
    return v;
}

std::string TSqlCreator::Literal(const TSqlValue& v) const {
    switch (v.Kind) {
    case TSqlValue::Null: return "null";
    case TSqlValue::Number: {
        if (!v.Stored) return NeedsExactText(v.Value) ? "'" + v.Value + "'" : v.Value;
        // The shortest text that reads back as the same double.
        char buf[32];
        const auto r = std::to_chars(buf, buf + sizeof buf, v.StoredNumber);
        return std::string(buf, r.ptr);
    }
    case TSqlValue::Date: return "'" + v.Value + "'";
    case TSqlValue::Text: return "'" + helper_->QuoteString(v.Value) + "'";
    default: return v.Value;
    }
}

std::string TSqlCreator::LiteralValue(int column, const std::string& text) {
    return Literal(ClassifyValue(column, text, "SQL"));
}

std::string TSqlCreator::LiteralCell(int column, const TCellValue& cell) {
    return Literal(ClassifyCell(column, cell, "SQL"));
}

std::string TSqlCreator::LiteralStatement(const TSqlTemplate& statement, const std::vector<TCellValue>& row) {
    static const TCellValue kNoCell;
    return statement.Fill([&](int column) {
        return LiteralCell(column, size_t(column) < row.size() ? row[size_t(column)] : kNoCell);
    });
}

void TSqlCreator::ReadSourceSample(const TSampleRows& rows) {
    tableStruct_->ReadSourceSampleForToFile(rows);
    for (int i = 0; i < tableStruct_->DataFormats.Count(); ++i) {
        const std::string field = tableStruct_->DataFormats.Names(i);
        if (dateColumns_.IndexOf(field) < 0) dateColumns_.Add(field);
    }
    ForgetColumnClasses();
}

void TSqlCreator::SetSourceFieldTypes(const std::map<std::string, TFieldType>& types) {
    sourceNumberColumns_.Clear();
    for (const auto& [name, type] : types)
        if (IsNumericType(type)) sourceNumberColumns_.Add(name);
    ForgetColumnClasses();
}

void TSqlCreator::ClearFieldFormats() {
    tableStruct_->DataFormats.Clear();
    ForgetColumnClasses();
}
