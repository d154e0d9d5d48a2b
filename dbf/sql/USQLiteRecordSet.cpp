#include "USQLiteRecordSet.h"

#include <cctype>
#include <cmath>
#include "UException.h"
#include "ULiteDataTypeMapVirtual.h"
#include "UStrUtils.h"
#include "UUnicode.h"
#include "USQLiteCommand.h"
#include "USQLiteConnection.h"
#include "USQLiteInfo.h"
#include "USQLiteTypes.h"

TSQLiteRecordSet::TSQLiteRecordSet() {
    SetFetchAll(false);
    SetRowsPerFetch(25);
}

// The command finalizes its statement when it is destroyed.
TSQLiteRecordSet::~TSQLiteRecordSet() = default;

std::unique_ptr<TDrvCommand> TSQLiteRecordSet::CreateCommand() { return std::make_unique<TSQLiteCommand>(); }

TSQLiteCommand& TSQLiteRecordSet::LiteCommand() { return static_cast<TSQLiteCommand&>(Command()); }

TSQLiteConnection& TSQLiteRecordSet::LiteConnection() {
    auto* c = dynamic_cast<TSQLiteConnection*>(connection_);
    if (!c) throw Exception("Connection is not defined");
    return *c;
}

bool TSQLiteRecordSet::SetProp(int id, const TDacValue& v) {
    switch (id) {
    case prAllAsText: allAsText_ = v.AsBoolean(); return true;
    case prUnknownLengthAsString: unknownLengthAsString_ = v.AsBoolean(); return true;
    case prDetectTypesFromValues: detectTypesFromValues_ = v.AsBoolean(); return true;
    default: return TDrvRecordSet::SetProp(id, v);
    }
}

bool TSQLiteRecordSet::GetProp(int id, TDacValue& v) const {
    switch (id) {
    case prUnknownLengthAsString: v = TDacValue::FromBool(unknownLengthAsString_); return true;
    case prDetectTypesFromValues: v = TDacValue::FromBool(detectTypesFromValues_); return true;
    default: return TDrvRecordSet::GetProp(id, v);
    }
}

void TSQLiteRecordSet::Prepare() {
    TDrvRecordSet::Prepare();
    LiteCommand().SetCommandType();
}

void TSQLiteRecordSet::Close() {
    TSQLiteCommand& cmd = LiteCommand();
    if (cmd.CursorState() > TCursorState::Prepared) cmd.SetCursorState(TCursorState::Prepared);
    TDrvRecordSet::Close();
    if (preparedHere_) {
        cmd.Unprepare();
        preparedHere_ = false;
    }
}

void TSQLiteRecordSet::Execute() {
    TSQLiteCommand& cmd = LiteCommand();
    cmd.RefreshFormats();
    cmd.SetRecordSetExecuting(true);
    preparedHere_ = false;
    try {
        if (!prepared_ && !cmd.IsPrepared()) {
            cmd.Prepare();
            preparedHere_ = true;
        }
        cmd.Execute();
        if (cmd.CommandType() == TCommandType::RowsReturning) {
            cmd.SetCursorState(cmd.LastStepResult() == SQLITE_DONE ? TCursorState::Fetched : TCursorState::Fetching);
        } else if (preparedHere_) {
            cmd.Unprepare();
            preparedHere_ = false;
        }
    } catch (...) {
        if (preparedHere_) cmd.Unprepare();
        preparedHere_ = false;
        cmd.SetRecordSetExecuting(false);
        if (cmd.AfterExecute) cmd.AfterExecute(false);
        throw;
    }
    cmd.SetRecordSetExecuting(false);
    if (cmd.AfterExecute) cmd.AfterExecute(true);
}

bool TSQLiteRecordSet::NoMoreRows() const {
    return !command_ || command_->CursorState() != TCursorState::Fetching;
}

// ---------------------------------------------------------------------------------------
// Field descriptions

int TSQLiteRecordSet::GetDBType(const std::string& name, int&, int&) const { return TLiteConverterManager::GetDBType(name); }

int TSQLiteRecordSet::GetDBTypeOfStorageClass(int storageClass) const {
    return TLiteConverterManager::GetDBTypeOfStorageClass(storageClass);
}

int TSQLiteRecordSet::UnknownDBType() const { return liteUnknown; }

TDacDataType TSQLiteRecordSet::DataTypeOfSQLiteType(int code) const {
    switch (code) {
    case liteInteger:
    case liteInt:
    case liteMediumInt: return TDacDataType::Int32;
    case liteTinyInt:
    case liteSmallInt: return TDacDataType::Int16;
    case liteBigInt:
    case liteUBigInt: return TDacDataType::Int64;
    case liteReal:
    case liteFloat:
    case liteDouble: return TDacDataType::Float;
    case liteNumeric:
    case liteDecimal:
    case liteNumber: {
        const auto* c = dynamic_cast<const TSQLiteConnection*>(connection_);
        if (c && c->EnableFMTBCD()) return TDacDataType::FMTBCD;
        if (c && c->EnableBCD()) return TDacDataType::BCD;
        return TDacDataType::Float;
    }
    case liteMoney: return TDacDataType::Currency;
    case liteBool:
    case liteBit: return TDacDataType::Boolean;
    case liteChar:
    case liteVarChar: return TDacDataType::String;
    case liteText:
    case liteClob: return TDacDataType::Memo;
    case liteBlob: return TDacDataType::Blob;
    case liteBinary:
    case liteVarBinary: return TDacDataType::VarBytes;
    case liteDate: return TDacDataType::Date;
    case liteTime: return TDacDataType::Time;
    case liteDateTime:
    case liteTimestamp: return TDacDataType::DateTime;
    case liteTimestampTZ: return TDacDataType::SQLTimeStampOffset;
    default: return TDacDataType::None;
    }
}

namespace {

std::string ColumnText(const char* p) { return p ? std::string(p) : std::string(); }

// Splits "NAME(length, scale)" into its parts; a missing or bad number gives -1.
void SplitDeclaredType(const std::string& declared, std::string& name, int& length, int& scale) {
    length = scale = -1;
    const size_t open = declared.find('(');
    if (open == std::string::npos) {
        name = Trim(declared);
        return;
    }
    name = Trim(declared.substr(0, open));
    const size_t close = declared.find(')', open);
    const std::string inner = declared.substr(open + 1, close == std::string::npos ? std::string::npos : close - open - 1);
    const auto parts = SplitByChar(inner, ',');
    if (!parts.empty() && !TryStrToInt(Trim(parts[0]), length)) length = -1;
    if (parts.size() > 1 && !TryStrToInt(Trim(parts[1]), scale)) scale = -1;
}

}  // namespace

void TSQLiteRecordSet::CreateFieldDescs() {
    TSQLiteCommand& cmd = LiteCommand();
    if (cmd.CommandType() == TCommandType::NoRows) throw Exception("SQL statement doesn't return rows");
    ClearFields();
    TSQLiteConnection& conn = LiteConnection();
    if (!conn.API().IsMetaDataAPIAvailable()) {
        TTablesInfo tables;
        TSQLiteInfo::Shared().ParseTablesInfo(cmd.SQL(), tables);
        for (const auto& t : tables) AddTable(t);
    }
    sqlite3_stmt* stmt = cmd.Statement();
    const int n = stmt ? conn.API().sqlite3_column_count(stmt) : 0;
    detect_.assign(detectTypesFromValues_ ? size_t(n) : 0, -1);
    for (int i = 0; i < n; ++i) {
        TFieldDesc f;
        DescribeColumn(i, f);
        fields_.push_back(f);
    }
    bool needed = false;
    for (int d : detect_) needed = needed || d == 0;
    if (needed) {
        DetectTypes();
        for (size_t i = 0; i < fields_.size(); ++i) {
            if (detect_[i] <= 0) continue;
            TFieldDesc& f = fields_[i];
            f.DataType = TDacDataType(detect_[i]);
            if (conn.UseUnicode() && f.DataType == TDacDataType::String) f.DataType = TDacDataType::WideString;
            if (f.DataType == TDacDataType::String || f.DataType == TDacDataType::WideString) {
                f.Length = 8192;
                f.Scale = 0;
                if (!unknownLengthAsString_)
                    f.DataType = f.DataType == TDacDataType::String ? TDacDataType::Memo : TDacDataType::WideMemo;
            }
            f.Size = DataTypeSize(f.DataType, f.Length);
        }
    }
    // A table with a key of several columns has no autoincrement column.
    for (auto& f : fields_)
        if (f.TableIndex >= 0 && tables_[size_t(f.TableIndex)].KeyCount > 1) f.IsAutoIncrement = false;
}

void TSQLiteRecordSet::DescribeColumn(int i, TFieldDesc& f) {
    TSQLiteConnection& conn = LiteConnection();
    TSQLite3API& api = conn.API();
    sqlite3_stmt* stmt = LiteCommand().Statement();
    f.FieldNo = i + 1;
    f.ActualFieldNo = i;
    f.Name = conn.DecodeText(ColumnText(api.sqlite3_column_name(stmt, i)));
    std::string declared;
    std::string origin;
    if (api.IsMetaDataAPIAvailable()) {
        origin = conn.DecodeText(ColumnText(api.sqlite3_column_origin_name(stmt, i)));
        const std::string table = ColumnText(api.sqlite3_column_table_name(stmt, i));
        const std::string database = ColumnText(api.sqlite3_column_database_name(stmt, i));
        if (!table.empty()) {
            TTableInfo t;
            t.TableName = conn.QuoteNameIfNeeded(conn.DecodeText(table));
            t.FullName = database.empty() ? t.TableName : conn.QuoteNameIfNeeded(database) + "." + t.TableName;
            f.TableIndex = AddTable(t);
            const char* type = nullptr;
            int notNull = 0, primaryKey = 0, autoInc = 0;
            if (api.sqlite3_table_column_metadata(conn.Handle(), database.empty() ? nullptr : database.c_str(),
                                                  table.c_str(), conn.EncodeText(origin.empty() ? f.Name : origin).c_str(),
                                                  &type, nullptr, &notNull, &primaryKey, &autoInc) == SQLITE_OK) {
                declared = TSQLiteInfo::Shared().UnQuote(UpperCase(ColumnText(type)));
                f.IsKey = primaryKey != 0;
                if (f.IsKey) ++tables_[size_t(f.TableIndex)].KeyCount;
                f.IsAutoIncrement = autoInc != 0 || (f.IsKey && declared == "INTEGER");
                f.Required = notNull != 0;
            }
        }
    }
    if (allAsText_) {
        f.DataType = TDacDataType::WideMemo;
        f.Length = f.Scale = 0;
        f.Fixed = false;
    } else {
        if (declared.empty()) declared = UpperCase(ColumnText(api.sqlite3_column_decltype(stmt, i)));
        int length = -1, scale = -1, dbType;
        if (!declared.empty()) {
            std::string name;
            SplitDeclaredType(declared, name, length, scale);
            dbType = GetDBType(name, length, scale);
        } else if (!origin.empty()) {
            dbType = UnknownDBType();
        } else {
            // An expression's integer may need all 64 bits (sums, counts, row ids).
            const int storage = api.sqlite3_column_type(stmt, i);
            dbType = GetDBTypeOfStorageClass(storage);
            if (dbType == liteInteger) dbType = liteBigInt;
        }
        f.DBType = dbType;
        DataTypeOfColumn(dbType, length, scale, f);
    }
    f.Size = DataTypeSize(f.DataType, f.Length);
    f.ActualName = origin.empty() ? f.Name : origin;
    if (detectTypesFromValues_) {
        const bool keep = (f.TableIndex >= 0 && !declared.empty()) || IsTextDataType(f.DataType);
        detect_[size_t(i)] = keep ? -1 : 0;
    }
}

void TSQLiteRecordSet::DataTypeOfColumn(int dbType, int length, int scale, TFieldDesc& f) {
    const TSQLiteConnection& conn = LiteConnection();
    TDacDataType t = DataTypeOfDBType(dbType);
    if (t == TDacDataType::None) t = TDacDataType::String;
    if (t == TDacDataType::VarBytes && length <= 0) t = TDacDataType::Blob;
    if (t == TDacDataType::String &&
        (length > 8000 || (length > 254 && !LongStrings()) || (length < 0 && !unknownLengthAsString_)))
        t = TDacDataType::Memo;
    if (conn.UseUnicode()) {
        if (t == TDacDataType::String) t = TDacDataType::WideString;
        if (t == TDacDataType::Memo) t = TDacDataType::WideMemo;
    }
    f.Fixed = dbType == liteChar;
    if (length < 0) length = 0;
    if (scale < 0) scale = 0;
    if (!conn.UseUnicode() && (t == TDacDataType::String || t == TDacDataType::WideString ||
                               t == TDacDataType::FixedChar || t == TDacDataType::FixedWideChar))
        length *= conn.CharLength();
    if (t == TDacDataType::FMTBCD) {
        if (length > 32 || length <= 0) length = 32;
        if (scale > length) scale = length;
    } else if (t == TDacDataType::BCD) {
        if (length > 18 || length <= 0) length = 18;
        if (scale > 4) scale = 4;
    } else if (t == TDacDataType::String || t == TDacDataType::WideString) {
        if (length <= 0) length = 8192;
        if (!FlatBuffers() && length >= 32)
            t = t == TDacDataType::String ? TDacDataType::ExtString : TDacDataType::ExtWideString;
    } else if (t == TDacDataType::VarBytes && !FlatBuffers() && length >= 32) {
        t = TDacDataType::ExtVarBytes;
    }
    f.DataType = t;
    f.Length = length;
    f.Scale = scale;
}

void TSQLiteRecordSet::DetectTypes() {
    TSQLiteConnection& conn = LiteConnection();
    TSQLite3API& api = conn.API();
    sqlite3_stmt* stmt = LiteCommand().Statement();
    if (LiteCommand().CursorState() == TCursorState::Fetching || LiteCommand().LastStepResult() == SQLITE_ROW) {
        for (;;) {
            for (size_t i = 0; i < detect_.size(); ++i) {
                if (detect_[i] < 0) continue;
                TDacDataType t;
                switch (api.sqlite3_column_type(stmt, int(i))) {
                case SQLITE_INTEGER: t = TDacDataType::Int64; break;
                case SQLITE_FLOAT: t = TDacDataType::Float; break;
                case SQLITE_BLOB: t = TDacDataType::Blob; break;
                default: t = TDacDataType::String;
                }
                if (detect_[i] == 0) detect_[i] = int(t);
                else if (detect_[i] != int(t)) detect_[i] = int(TDacDataType::String);
            }
            const int rc = api.sqlite3_step(stmt);
            if (rc == SQLITE_DONE) break;
            if (rc != SQLITE_ROW) conn.CheckResult(rc);
        }
    }
    api.sqlite3_reset(stmt);
    const int rc = api.sqlite3_step(stmt);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) conn.CheckResult(rc);
}

// ---------------------------------------------------------------------------------------
// Rows

int TSQLiteRecordSet::FetchBlock(std::vector<TRecord>& block) {
    TSQLiteCommand& cmd = LiteCommand();
    TSQLiteConnection& conn = LiteConnection();
    int count = 0;
    while (count < RowsPerFetch() && cmd.CursorState() == TCursorState::Fetching) {
        block.emplace_back(fields_.size());
        if (allAsText_)
            ReadRowAsText(block.back());
        else
            ReadRow(block.back());
        ++count;
        const int rc = conn.API().sqlite3_step(cmd.Statement());
        if (rc == SQLITE_DONE) {
            cmd.SetCursorState(TCursorState::Fetched);
        } else if (rc != SQLITE_ROW) {
            cmd.SetCursorState(TCursorState::Fetched);
            conn.CheckResult(rc);
        }
    }
    return count;
}

namespace {

// The text cut to at most `length` code points (no cut for a length of 0 or less).
std::string CutText(std::string text, int length) {
    if (length > 0 && text.size() > size_t(length)) {
        const size_t at = Utf8Offset(text, size_t(length));
        if (at < text.size()) text.resize(at);
    }
    return text;
}

double JulianToDateTime(double jd) { return jd - 2415018.5; }

struct TFormatOrder {
    char Fields[3] = {0, 0, 0};
    int Count = 0;
};

// The order of the fields of a format ("yyyy-mm-dd" → y m d; "hh:nn:ss" → h n s).
TFormatOrder FormatOrder(const std::string& format, bool time) {
    TFormatOrder o;
    char prev = 0;
    for (char c : LowerCase(format)) {
        char k = c;
        if (time && k == 'm') k = 'n';
        const bool field = time ? (k == 'h' || k == 'n' || k == 's') : (k == 'y' || k == 'm' || k == 'd');
        if (field && k != prev && o.Count < 3) o.Fields[o.Count++] = k;
        prev = field ? k : 0;
    }
    return o;
}

bool Numbers(const std::string& text, std::vector<int>& out) {
    out.clear();
    size_t i = 0;
    while (i < text.size()) {
        if (std::isdigit((unsigned char)text[i])) {
            int v = 0;
            size_t digits = 0;
            while (i < text.size() && std::isdigit((unsigned char)text[i])) {
                if (++digits > 9) return false;
                v = v * 10 + (text[i++] - '0');
            }
            out.push_back(v);
        } else {
            ++i;
        }
    }
    return true;
}

bool ReadDatePart(const std::string& text, const std::string& format, TDateTime& out) {
    std::vector<int> n;
    const TFormatOrder o = FormatOrder(format, false);
    if (!Numbers(text, n) || n.size() != size_t(o.Count) || o.Count != 3) return false;
    int y = 0, m = 0, d = 0;
    for (int k = 0; k < 3; ++k) {
        if (o.Fields[k] == 'y') y = n[size_t(k)];
        if (o.Fields[k] == 'm') m = n[size_t(k)];
        if (o.Fields[k] == 'd') d = n[size_t(k)];
    }
    return TryEncodeDate(y, m, d, out);
}

bool ReadTimePart(const std::string& text, const std::string& format, TDateTime& out) {
    std::vector<int> n;
    const TFormatOrder o = FormatOrder(format, true);
    if (!Numbers(text, n) || n.size() < 2 || n.size() > size_t(o.Count)) return false;
    int h = 0, mi = 0, s = 0;
    for (size_t k = 0; k < n.size(); ++k) {
        if (o.Fields[k] == 'h') h = n[k];
        if (o.Fields[k] == 'n') mi = n[k];
        if (o.Fields[k] == 's') s = n[k];
    }
    return TryEncodeTime(h, mi, s, 0, out);
}

}  // namespace

TDateTime TSQLiteRecordSet::ReadDateTimeText(const std::string& input, TDacDataType type, bool nativeDate,
                                             const std::string& dateFormat, char dateSeparator,
                                             const std::string& timeFormat, char timeSeparator, int* msecOut) {
    std::string text = Trim(input);
    if (msecOut) *msecOut = 0;
    if (text.size() < 2) return 0;
    int count = 0;
    char last = 0, beforeLast = 0;
    for (size_t i = text.size() - 1; i >= 1; --i) {
        const char c = text[i];
        if (c == ',' || c == '-' || c == '.' || c == '/' || c == ':') {
            ++count;
            if (count == 1) last = c;
            else if (count == 2) beforeLast = c;
        }
    }
    TDateTime value = 0;
    std::string fraction;
    if (count >= 2) {
        if (last == '.' && beforeLast == timeSeparator) {
            const size_t dot = text.rfind('.');
            fraction = text.substr(dot + 1, 4);
            text.resize(dot);
        }
        // The date part, a blank (or "T"), the time part; a text of a time alone has the time
        // separator and no date separator.
        std::string datePart, timePart;
        const size_t gap = text.find_first_of(" T");
        if (gap != std::string::npos) {
            datePart = text.substr(0, gap);
            timePart = Trim(text.substr(gap + 1));
        } else if (text.find(timeSeparator) != std::string::npos && text.find(dateSeparator) == std::string::npos) {
            timePart = text;
        } else {
            datePart = text;
        }
        TDateTime d = 0, t = 0;
        if (!datePart.empty() && !ReadDatePart(datePart, dateFormat, d)) return 0;
        if (!timePart.empty() && !ReadTimePart(timePart, timeFormat, t)) return 0;
        value = d + (d < 0 ? -t : t);
    } else if (count == 1) {
        double number;
        if (!TryStrToFloat(text, number, TFormatSettings::UsEnglish()))
            throw EConvertError("'" + text + "' is not a valid floating point value");
        value = nativeDate ? JulianToDateTime(number) : number;
    } else {
        int64_t number;
        if (!TryStrToInt64(text, number)) {
            double d;
            if (!TryStrToFloat(text, d, TFormatSettings::UsEnglish())) return 0;
            number = int64_t(d);
        }
        value = nativeDate ? 25569.0 + double(number) / 86400.0 : double(number);
    }
    if (type == TDacDataType::Date) value = std::trunc(value);
    if (type == TDacDataType::Time) value = std::fabs(value - std::trunc(value));
    if (!fraction.empty() && (type == TDacDataType::Time || type == TDacDataType::DateTime ||
                              type == TDacDataType::SQLTimeStamp)) {
        bool digits = true;
        for (char c : fraction) digits = digits && std::isdigit((unsigned char)c);
        if (digits) {
            if (fraction.size() < 3) fraction.append(3 - fraction.size(), '0');
            int ms = std::stoi(fraction);
            if (fraction.size() == 4) ms = (ms + 5) / 10;
            if (msecOut) *msecOut = ms;
            value += (value < 0 ? -1 : 1) * double(ms) / double(kMSecsPerDay);
        }
    }
    return value;
}

TDacValue TSQLiteRecordSet::ReadDateTime(int column, TDacDataType type) {
    TSQLiteCommand& cmd = LiteCommand();
    TSQLiteConnection& conn = LiteConnection();
    const std::string text = conn.DecodeText(ColumnText((const char*)conn.API().sqlite3_column_text(cmd.Statement(), column)));
    // An empty text is no date (a DBF date field that is NOT NULL reads so when blank).
    if (Trim(text).empty()) return TDacValue::Null();
    return TDacValue::FromDateTime(ReadDateTimeText(text, type, conn.NativeDate(), cmd.DateFormatText(), cmd.DateSeparator(),
                                                    cmd.TimeFormatText(), cmd.TimeSeparator()));
}

void TSQLiteRecordSet::ReadRow(TRecord& record) {
    TSQLiteConnection& conn = LiteConnection();
    TSQLite3API& api = conn.API();
    sqlite3_stmt* stmt = LiteCommand().Statement();
    for (size_t i = 0; i < fields_.size(); ++i) {
        const TFieldDesc& f = fields_[i];
        const int col = f.ActualFieldNo;
        const int storage = col < 0 ? SQLITE_NULL : api.sqlite3_column_type(stmt, col);
        if (storage == SQLITE_NULL) {
            record[i] = TDacValue::Null();
            continue;
        }
        const auto text = [&] { return conn.DecodeText(ColumnText((const char*)api.sqlite3_column_text(stmt, col))); };
        const auto bytes = [&] {
            const void* p = api.sqlite3_column_blob(stmt, col);
            const int n = api.sqlite3_column_bytes(stmt, col);
            return p && n > 0 ? std::string(static_cast<const char*>(p), size_t(n)) : std::string();
        };
        TDacValue v;
        switch (f.DataType) {
        case TDacDataType::String:
        case TDacDataType::ExtString:
        case TDacDataType::WideString:
        case TDacDataType::ExtWideString:
        case TDacDataType::FixedChar:
        case TDacDataType::FixedWideChar: v = TDacValue::FromString(CutText(text(), f.Length)); break;
        case TDacDataType::Int8: v = TDacValue::FromInt(int8_t(api.sqlite3_column_int(stmt, col))); break;
        case TDacDataType::UInt8: v = TDacValue::FromInt(uint8_t(api.sqlite3_column_int(stmt, col))); break;
        case TDacDataType::Int16: v = TDacValue::FromInt(int16_t(api.sqlite3_column_int(stmt, col))); break;
        case TDacDataType::UInt16: v = TDacValue::FromInt(uint16_t(api.sqlite3_column_int(stmt, col))); break;
        case TDacDataType::Int32: v = TDacValue::FromInt(api.sqlite3_column_int(stmt, col)); break;
        case TDacDataType::Int64:
        case TDacDataType::UInt64: v = TDacValue::FromInt(api.sqlite3_column_int64(stmt, col)); break;
        case TDacDataType::UInt32: v = TDacValue::FromInt(uint32_t(api.sqlite3_column_int64(stmt, col))); break;
        case TDacDataType::Single: v = TDacValue::FromFloat(float(api.sqlite3_column_double(stmt, col))); break;
        case TDacDataType::Float: v = TDacValue::FromFloat(api.sqlite3_column_double(stmt, col)); break;
        case TDacDataType::Currency: v = TDacValue::FromCurrency(api.sqlite3_column_double(stmt, col)); break;
        case TDacDataType::Extended:
            v = TDacValue::FromFloat(storage == SQLITE_INTEGER ? double(api.sqlite3_column_int64(stmt, col))
                                                               : api.sqlite3_column_double(stmt, col));
            break;
        case TDacDataType::BCD:
            // Four decimal places, as the BCD representation keeps them.
            v = TDacValue::FromCurrency(storage == SQLITE_INTEGER
                                            ? double(api.sqlite3_column_int64(stmt, col))
                                            : std::nearbyint(api.sqlite3_column_double(stmt, col) * 10000.0) / 10000.0);
            break;
        case TDacDataType::FMTBCD:
            // The decimal text, exact as stored.
            if (storage == SQLITE_INTEGER)
                v = TDacValue::FromString(std::to_string(api.sqlite3_column_int64(stmt, col)));
            else if (storage == SQLITE_TEXT)
                v = TDacValue::FromString(Trim(text()));
            else
                v = TDacValue::FromString(FloatToStr(api.sqlite3_column_double(stmt, col), TFormatSettings::UsEnglish()));
            break;
        case TDacDataType::Date:
        case TDacDataType::Time:
        case TDacDataType::DateTime:
        case TDacDataType::SQLTimeStamp: v = ReadDateTime(col, f.DataType); break;
        case TDacDataType::SQLTimeStampOffset: v = TDacValue::FromString(text()); break;
        case TDacDataType::Boolean: v = TDacValue::FromBool(api.sqlite3_column_int64(stmt, col) != 0); break;
        case TDacDataType::Bytes: {
            std::string b = bytes();
            if (f.Size > 0 && b.size() > size_t(f.Size)) b.resize(size_t(f.Size));
            v = TDacValue::FromBytes(b);
            break;
        }
        case TDacDataType::VarBytes:
        case TDacDataType::ExtVarBytes: {
            std::string b = bytes();
            if (f.Length > 0 && b.size() > size_t(f.Length)) b.resize(size_t(f.Length));
            v = TDacValue::FromBytes(b);
            break;
        }
        case TDacDataType::Blob: v = TDacValue::FromBytes(bytes()); break;
        case TDacDataType::Memo:
        case TDacDataType::WideMemo: v = TDacValue::FromString(text()); break;
        case TDacDataType::Guid:
            v = storage == SQLITE_TEXT ? TDacValue::FromString(CutText(text(), f.Length)) : TDacValue::Null();
            break;
        default: v = TDacValue::FromString(text());
        }
        record[i] = v;
    }
}

void TSQLiteRecordSet::ReadRowAsText(TRecord& record) {
    TSQLiteConnection& conn = LiteConnection();
    TSQLite3API& api = conn.API();
    sqlite3_stmt* stmt = LiteCommand().Statement();
    for (size_t i = 0; i < fields_.size(); ++i) {
        const int col = fields_[i].ActualFieldNo;
        std::string t;
        switch (api.sqlite3_column_type(stmt, col)) {
        case SQLITE_INTEGER: t = std::to_string(api.sqlite3_column_int64(stmt, col)); break;
        case SQLITE_FLOAT: t = FloatToStr(api.sqlite3_column_double(stmt, col), TFormatSettings::UsEnglish()); break;
        case SQLITE_TEXT:
            t = "'" + ReplaceAll(conn.DecodeText(ColumnText((const char*)api.sqlite3_column_text(stmt, col))), "'", "''") + "'";
            break;
        case SQLITE_BLOB: {
            const auto* p = static_cast<const unsigned char*>(api.sqlite3_column_blob(stmt, col));
            const int n = api.sqlite3_column_bytes(stmt, col);
            static const char hex[] = "0123456789ABCDEF";
            t = "X'";
            for (int k = 0; k < n; ++k) {
                t += hex[p[k] >> 4];
                t += hex[p[k] & 15];
            }
            t += "'";
            break;
        }
        default: t = "NULL";
        }
        record[i] = TDacValue::FromString(t);
    }
}

int TSQLiteRecordSet::FindIdentityField() const {
    for (size_t i = 0; i < fields_.size(); ++i)
        if (fields_[i].IsAutoIncrement || SameText(fields_[i].ActualName, "rowid")) return int(i);
    return -1;
}
