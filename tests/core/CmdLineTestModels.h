// CmdLineTestModels.h — a session kind for runs of the command line: the fault-planned sheet
// source with a destination that writes a CSV file through the text writer (the file is the
// destination's table name), database factories and logon services that record their calls,
// and a helper that saves a session file.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "EngineTestModels.h"
#include "UDBLogonServices.h"
#include "UStrUtils.h"
#include "UTxtWriter.h"

class TCsvFileDestOptions : public TFaultDestOptions {
public:
    void PrepareDataWriter() override {
        auto writer = std::make_unique<TTxtWriter>();
        writer->SetFileName(DestTable);
        writer->SetEncoding("UTF-8");
        writer->SetWriteHeader(true);
        writer->SetFieldNames(FieldNames);
        SetDataWriter(std::move(writer));
    }
};

class TCsvFileSessionObjectFactory : public TTestSessionObjectFactory {
protected:
    void RegisterTypeClasses() override {
        RegisterSourceTypeClass("Excel", "SourceOptions", "FaultSourceOptions");
        RegisterSourceTypeClass("Excel", "SourceSetChoiceOptions", "FolderChoiceOptions");
        RegisterDestTypeClass("Table", "DestOptions", "CsvFileDestOptions");
        TRttiUtil::RegisterClass("UFaultSourceOptions.TFaultSourceOptions",
                                 [] { return std::unique_ptr<TObject>(new TFaultSourceOptions()); });
        TRttiUtil::RegisterClass("UCsvFileDestOptions.TCsvFileDestOptions",
                                 [] { return std::unique_ptr<TObject>(new TCsvFileDestOptions()); });
        TRttiUtil::RegisterClass<TFolderChoiceOptions>();
    }
};

// Saves a 1-to-1 session from `sheet` (a file of comma-separated rows, names first) to the
// CSV file `target` as `sessionFile`.
inline void SaveCsvSession(TConvertSessionObjectFactory& factory, const std::string& sessionFile,
                           const std::string& sheet, const std::string& target) {
    auto session = factory.NewSession(TConvertTypeOptions::CreateFromConvertType("ExcelToTable"));
    dynamic_cast<TFaultSourceOptions&>(session->SourceSetOptions().SourceOptions()).SetSourceFile(sheet);
    TDestOptions& dest = session->DestSetOptions().DestOptions();
    dest.FieldNames.Add("ID");
    dest.FieldNames.Add("Name");
    dynamic_cast<TCsvFileDestOptions&>(dest).DestTable = target;
    session->SaveToFile(sessionFile);
}

class TFakeDBObjectFactory : public IDBObjectFactory {
public:
    explicit TFakeDBObjectFactory(std::string name) : name_(std::move(name)) {}
    std::string GetDBType() const override { return name_; }
    bool IsConnected() const override { return true; }
    std::string GetServerVersion() const override { return "1"; }
    TDBLogonOption* GetLogonOption() const override { return nullptr; }

private:
    std::string name_;
};

// Installs logon and SQL services that note each call as "cmd:<db>", "ini:<db>:<section>"
// or "sql:<db>:<text>", and restores the empty services afterwards.
class TRecordingLogonServices {
public:
    std::vector<std::string> Calls;
    bool Connects = true;
    std::string LogonError;

    TRecordingLogonServices() {
        TDBLogonServices& s = DBLogonServices();
        s.LogonByCmd = [this](IDBObjectFactory& f, const TStringList&) {
            Calls.push_back("cmd:" + f.GetDBType());
            if (!LogonError.empty()) throw Exception(LogonError);
            return Connects;
        };
        s.LogonByIni = [this](IDBObjectFactory& f, const std::string&, const std::string& section) {
            Calls.push_back("ini:" + f.GetDBType() + ":" + section);
            if (!LogonError.empty()) throw Exception(LogonError);
            return Connects;
        };
        s.ExecuteSql = [this](IDBObjectFactory& f, const std::string& sql) {
            Calls.push_back("sql:" + f.GetDBType() + ":" + Trim(sql));
            return sql.find("FAIL") == std::string::npos;
        };
    }
    ~TRecordingLogonServices() { DBLogonServices() = TDBLogonServices(); }
    std::string Joined() const {
        std::string text;
        for (const auto& c : Calls) text += (text.empty() ? "" : " ") + c;
        return text;
    }
};
