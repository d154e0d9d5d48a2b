#include "UDacDBReader.h"

#include <fstream>

#include "UDBHelper.h"
#include "UDBKindNames.h"
#include "UDrvConnection.h"
#include "UDrvRecordSet.h"
#include "UException.h"
#include "UFileUtils.h"
#include "UFormat.h"
#include "ULog.h"
#include "UMyIniFile.h"
#include "URttiUtil.h"
#include "USqlExecutor.h"
#include "UStrUtils.h"
#include "UStringHelpers.h"

// ---------------------------------------------------------------------------------------
// Large-object export options

void TBlobUnloadOptions::Assign(const TLobConvertOptions& other) {
    TLobConvertOptions::Assign(other);
    if (const auto* o = dynamic_cast<const TBlobUnloadOptions*>(&other)) {
        ToSeparateFile = o->ToSeparateFile;
        FolderRoot = o->FolderRoot;
        FolderFileCount = o->FolderFileCount;
    }
}

void TBlobUnloadOptions::SaveToFile(const std::string& fileName, const std::string& section) {
    TLobConvertOptions::SaveToFile(fileName, section);
    TIniFile ini(fileName);
    ini.WriteBool(section, "ToSeparateFile", ToSeparateFile);
    ini.WriteString(section, "FolderRoot", FolderRoot);
    ini.WriteInteger(section, "FolderFileCount", FolderFileCount);
}

void TBlobUnloadOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
    TLobConvertOptions::LoadFromFile(fileName, section);
    TMyIniFile ini(ExpandFileName(fileName));
    ToSeparateFile = ini.ReadBool(section, "ToSeparateFile", false);
    FolderRoot = ini.ReadString(section, "FolderRoot", "");
    FolderFileCount = ini.ReadInteger(section, "FolderFileCount", 1000);
}

bool TBlobUnloadOptions::SameAs(TDataConvertModel& other) {
    auto& o = SameAsCast<TBlobUnloadOptions>(other);
    return ToSeparateFile == o.ToSeparateFile && FolderRoot == o.FolderRoot &&
           FolderFileCount == o.FolderFileCount && TLobConvertOptions::SameAs(other);
}

std::string TBlobUnloadOptions::GetExportPath(int recNo) const {
    const int count = FolderFileCount > 0 ? FolderFileCount : 1000;
    const std::string group = FolderRoot + "/" + Format("%.8d", recNo / count);
    if (!ForceDirectories(group)) throw EFileError("Cannot create the folder " + group);
    return group + "/" + Format("%.8d", recNo);
}

// ---------------------------------------------------------------------------------------
// Reader

namespace {

bool Contains(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

bool IsLargeObject(TDacDataType t) {
    return t == TDacDataType::Blob || t == TDacDataType::Memo || t == TDacDataType::WideMemo;
}

// A field name as part of a file name: path separators become "_".
std::string FileNamePart(std::string name) {
    for (char& ch : name)
        if (ch == '/' || ch == '\\') ch = '_';
    if (name == "." || name == "..") name = "_";
    return name;
}

}  // namespace

TDacDBReader::TDacDBReader() { SourceKind = "Query"; }

TDacDBReader::~TDacDBReader() = default;

void TDacDBReader::SetConnection(TDrvConnection* connection, const std::string& providerName) {
    connection_ = connection;
    providerName_ = providerName;
    recordCounting_ = true;
    const std::string name = MakeDBClassName(providerName, "DBHelper");
    helper_ = TRttiUtil::IsRegistered(name) ? CreateObjectAs<TDBHelper>(name) : std::make_unique<TDBHelper>();
    NewQuery();
}

void TDacDBReader::SetFetchRows(int n) {
    fetchRows_ = n > 0 ? n : 1;
    if (query_) query_->SetRowsPerFetch(fetchRows_);
}

void TDacDBReader::NewQuery() {
    if (!connection_) throw Exception("TDacDBReader: no connection");
    query_ = connection_->CreateRecordSet();
    query_->SetConnection(connection_);
    query_->SetFetchAll(false);
    query_->SetRowsPerFetch(fetchRows_);
}

void TDacDBReader::RunScript(const std::string& sql) {
    try {
        const std::vector<std::string> statements = SplitSqlScript(sql);
        if (statements.empty()) throw Exception("No SQL statement to run");
        for (size_t i = 0; i + 1 < statements.size(); ++i) connection_->ExecuteSQL(statements[i]);
        query_->SetSQL(statements.back());
        query_->Open();
    } catch (const std::exception& e) {
        TLog::GlobalLogger().Debug("Script Error: " + sql + "\r\n" + e.what());
        TLog::GetLogger("cmdline").Error("Run sql error: " + sql + "\r\n" + e.what());
        throw;
    }
}

void TDacDBReader::ReadFieldNames() {
    if (!FieldNames.IsEmpty() || !query_ || !query_->Active()) return;
    for (const auto& f : query_->Fields()) FieldNames.Add(f.Name);
}

int TDacDBReader::CountRecords(const std::string& sql) {
    // Only a statement that gave rows is run again to be counted.
    const bool gaveRows = query_ && query_->Active() && !query_->Fields().empty();
    if (helper_->NeedQueryRecCount(sql) && recordCounting_ && gaveRows) {
        try {
            // The rows of the statement that gives them, walked in a cursor of its own.
            const std::vector<std::string> statements = SplitSqlScript(sql);
            auto rs = connection_->CreateRecordSet();
            rs->SetConnection(connection_);
            rs->SetFetchAll(false);
            rs->SetRowsPerFetch(1000);
            rs->SetSQL(statements.empty() ? sql : statements.back());
            rs->Open();
            int count = 0;
            for (; !rs->Eof(); rs->Next()) ++count;
            rs->Close();
            return count;
        } catch (const std::exception&) {
            // The count query below answers instead.
        }
    }
    try {
        auto rs = connection_->CreateRecordSet();
        rs->SetConnection(connection_);
        rs->SetSQL("select count(1) from (" + sql + ") a");
        rs->Open();
        const int count = rs->Eof() ? -1 : int(rs->Value(0).AsInt64());
        rs->Close();
        return count;
    } catch (const std::exception& e) {
        TLog::GlobalLogger().Debug("count query error: " + sql + "\r\n" + e.what());
        return -1;
    }
}

void TDacDBReader::Open() {
    TLog::GlobalLogger().Debug("TDacDBReader.Open, SQL: " + QueryText);
    const std::string lower = LowerCase(QueryText);
    recordCounting_ = !(Contains(lower, " pivot") || Contains(lower, " unpivot"));
    NewQuery();
    RunScript(QueryText);
    ReadFieldNames();
    RecordCount = CountRecords(QueryText);
    recNo_ = 1;
}

void TDacDBReader::OpenFirst(int n) {
    if (SourceKind != "Table") {
        Open();
        return;
    }
    (void)n;
    const std::string sql = helper_->GetOpenFirstSql(QueryText);
    TLog::GlobalLogger().Debug("TDacDBReader.OpenFirst, SQL: " + sql);
    NewQuery();
    try {
        RunScript(sql);
    } catch (const std::exception& e) {
        if (Trim(e.what()) == "Invalid expression") {
            try {
                RunScript(sql);
            } catch (const std::exception&) {
            }
        }
    }
    ReadFieldNames();
    RecordCount = CountRecords(sql);
    recNo_ = 1;
}

void TDacDBReader::Close() {
    FieldNames.Clear();
    if (query_) query_->Close();
    RecordCount = 0;
}

void TDacDBReader::GotoIndex(int index) {
    TLog::GlobalLogger().Debug(Format("TDacDBReader.GotoIndex, param index: %d, self index: %d, RecNo: %d", index,
                                      recNo_, recNo_));
    if (index == recNo_) return;
    if (!query_) throw Exception("Query is nil");
    if (!query_->Active()) throw Exception("Query is not active");
    if (index < recNo_) Open();  // the cursor reads forward only: start again
    while (recNo_ < index) {
        if (query_->Eof()) throw Exception("Query is end");
        Next();
    }
}

bool TDacDBReader::HasNext() { return query_ && query_->Active() && !query_->Eof(); }

void TDacDBReader::Next() {
    ++recNo_;
    if (query_ && query_->Active()) query_->Next();
}

std::string TDacDBReader::GetFieldName(int index) {
    if (query_ && query_->Active()) {
        if (index < 0 || size_t(index) >= query_->Fields().size())
            throw Exception(Format("Field index %d out of range", index));
        return query_->Fields()[size_t(index)].Name;
    }
    if (index < 0 || index >= FieldNames.Count()) throw Exception(Format("Field index %d out of range", index));
    return FieldNames[index];
}

std::string TDacDBReader::GetValue(int index) { return FieldText(index, false); }

std::string TDacDBReader::FilteredValue(int index) { return FieldText(index, true); }

std::string TDacDBReader::FieldText(int index, bool exportLobs) {
    if (!query_ || !query_->Active()) throw Exception("Query is not active");
    if (index < 0 || size_t(index) >= query_->Fields().size())
        throw Exception(Format("Field index %d out of range", index));
    const TFieldDesc& field = query_->Fields()[size_t(index)];
    const TDacValue& value = query_->Value(index);
    if (field.DataType == TDacDataType::Bytes || field.DataType == TDacDataType::VarBytes)
        return BytesToHex(value.Text());
    auto* unload = dynamic_cast<TBlobUnloadOptions*>(lobOptions_);
    if (exportLobs && unload && unload->ToSeparateFile && IsLargeObject(field.DataType) && !value.IsNull()) {
        const std::string fileName = unload->GetExportPath(recNo_) + "." + FileNamePart(field.Name) + ".blob";
        std::ofstream out(fileName, std::ios::binary | std::ios::trunc);
        const std::string& bytes = value.Text();
        out.write(bytes.data(), std::streamsize(bytes.size()));
        out.close();
        if (!out) throw EFileError("Cannot write the file " + fileName);
        return fileName;
    }
    return value.AsString();
}
