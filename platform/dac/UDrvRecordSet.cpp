#include "UDrvRecordSet.h"

#include "UDrvCommand.h"
#include "UException.h"
#include "UStrUtils.h"

void TMemData::AddField(const std::string& name, TDacDataType type, int length) {
    TFieldDesc f;
    f.Name = name;
    f.ActualName = name;
    f.DataType = type;
    f.Length = length;
    f.Size = DataTypeSize(type, length);
    f.FieldNo = int(Fields.size()) + 1;
    f.ActualFieldNo = int(Fields.size());
    Fields.push_back(f);
}

int TMemData::FieldIndex(const std::string& name) const {
    for (size_t i = 0; i < Fields.size(); ++i)
        if (SameText(Fields[i].Name, name)) return int(i);
    return -1;
}

const TDacValue& TMemData::Value(size_t row, const std::string& name) const {
    const int i = FieldIndex(name);
    if (i < 0) throw Exception("Field " + name + " not found");
    if (row >= Rows.size()) throw Exception("Row index out of range");
    return Rows[row][size_t(i)];
}

TRecord& TMemData::NewRow() {
    Rows.emplace_back(Fields.size(), TDacValue::Null());
    return Rows.back();
}

void TMemData::Set(TRecord& row, const std::string& name, const TDacValue& value) const {
    const int i = FieldIndex(name);
    if (i < 0) throw Exception("Field " + name + " not found");
    row[size_t(i)] = value;
}

int DataTypeSize(TDacDataType type, int length) {
    switch (type) {
    case TDacDataType::String:
    case TDacDataType::FixedChar:
    case TDacDataType::Guid: return length + 1;
    case TDacDataType::WideString:
    case TDacDataType::FixedWideChar: return (length + 1) * 2;
    case TDacDataType::Int8:
    case TDacDataType::UInt8: return 1;
    case TDacDataType::Int16:
    case TDacDataType::UInt16:
    case TDacDataType::Boolean: return 2;
    case TDacDataType::Int32:
    case TDacDataType::UInt32:
    case TDacDataType::Single: return 4;
    case TDacDataType::Extended: return 10;
    case TDacDataType::FMTBCD: return 34;
    case TDacDataType::SQLTimeStamp: return 16;
    case TDacDataType::SQLTimeStampOffset: return 20;
    case TDacDataType::Bytes: return length;
    case TDacDataType::VarBytes: return length + 2;
    default: return 8;
    }
}

TDrvRecordSet::TDrvRecordSet() = default;

TDrvRecordSet::~TDrvRecordSet() = default;

void TDrvRecordSet::SetConnection(TDrvConnection* connection) {
    connection_ = connection;
    if (command_) command_->SetConnection(connection);
}

TDrvCommand& TDrvRecordSet::Command() {
    if (!command_) {
        command_ = CreateCommand();
        command_->SetConnection(connection_);
    }
    return *command_;
}

void TDrvRecordSet::SetSQL(const std::string& text) {
    if (active_) Close();
    if (prepared_) Unprepare();
    Command().SetSQL(text);
}

TParamDescs& TDrvRecordSet::Params() { return Command().Params(); }

void TDrvRecordSet::Prepare() {
    Command().Prepare();
    prepared_ = true;
}

void TDrvRecordSet::Unprepare() {
    if (command_) command_->Unprepare();
    prepared_ = false;
}

void TDrvRecordSet::Execute() { Command().Execute(); }

void TDrvRecordSet::Open() {
    if (!OpenIfRows()) throw Exception("SQL statement doesn't return rows");
}

bool TDrvRecordSet::OpenIfRows() {
    if (active_) Close();
    Execute();
    if (Command().CommandType() != TCommandType::RowsReturning) {
        if (!prepared_) Command().Unprepare();
        return false;
    }
    CreateFieldDescs();
    active_ = true;
    block_.clear();
    pos_ = 0;
    if (fetchAll_) {
        while (!NoMoreRows()) {
            BeforeFetch();
            FetchBlock(block_);
            AfterFetch();
        }
    } else {
        FetchNextBlock();
    }
    return true;
}

void TDrvRecordSet::FetchNextBlock() {
    block_.clear();
    pos_ = 0;
    while (block_.empty() && !NoMoreRows()) {
        BeforeFetch();
        const int n = FetchBlock(block_);
        AfterFetch();
        if (n == 0) break;
    }
}

void TDrvRecordSet::Reopen() {
    Close();
    Open();
}

void TDrvRecordSet::Close() {
    active_ = false;
    block_.clear();
    pos_ = 0;
}

int TDrvRecordSet::FieldIndex(const std::string& name) const {
    for (size_t i = 0; i < fields_.size(); ++i)
        if (SameText(fields_[i].Name, name)) return int(i);
    return -1;
}

void TDrvRecordSet::Next() {
    if (pos_ < block_.size()) ++pos_;
    if (pos_ >= block_.size() && !fetchAll_ && active_ && !NoMoreRows()) FetchNextBlock();
}

const TRecord& TDrvRecordSet::Row() const {
    if (Eof()) throw Exception("No current record");
    return block_[pos_];
}

const TDacValue& TDrvRecordSet::Value(int field) const {
    const TRecord& row = Row();
    if (field < 0 || size_t(field) >= row.size()) throw Exception("Field index out of range");
    return row[size_t(field)];
}

const TDacValue& TDrvRecordSet::Value(const std::string& name) const {
    const int i = FieldIndex(name);
    if (i < 0) throw Exception("Field " + name + " not found");
    return Value(i);
}

void TDrvRecordSet::ReadAll(TMemData& data) {
    data.Fields = fields_;
    data.Rows.clear();
    while (!Eof()) {
        data.Rows.push_back(Row());
        Next();
    }
}

int TDrvRecordSet::AddTable(const TTableInfo& table) {
    for (size_t i = 0; i < tables_.size(); ++i)
        if (tables_[i].TableName == table.TableName) return int(i);
    tables_.push_back(table);
    return int(tables_.size()) - 1;
}

bool TDrvRecordSet::SetProp(int, const TDacValue&) { return false; }

bool TDrvRecordSet::GetProp(int, TDacValue&) const { return false; }
