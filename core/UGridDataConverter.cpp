#include "UGridDataConverter.h"

#include "UDBExportSettings.h"
#include "UDestOptions.h"
#include "UException.h"
#include "ULog.h"
#include "UStrUtils.h"
#include "UUnicode.h"

namespace {

void LogDebug(const std::string& text) {
    TLog::GlobalLogger().Debug(text);
}

}  // namespace

bool TGridDataConverter::NTo1Run() const {
    return item_->DestOptions() && item_->DestOptions()->NTo1Run;
}

void TGridDataConverter::Init() {
    reader_ = nullptr;
    writer_ = nullptr;
    badFileCreator_ = nullptr;
    fieldCount_ = 0;
    if (!item_) throw Exception("TGridDataConverter.Init: no convert item");
    LogDebug("TGridDataConverter.Init ConvertItem.Prepare");
    item_->Prepare();
    LogDebug("TGridDataConverter.Init DataReader");
    reader_ = item_->Reader();
    LogDebug("TGridDataConverter.Init DataWriter");
    writer_ = item_->Writer();
    LogDebug("TGridDataConverter.Init BadFileCreator");
    badFileCreator_ = item_->BadFileCreator();
    errorsToAllow_ = item_->GetErrorsToAllow();
    status_->SourceDescription = reader_->GetSourceDescription();
    status_->TargetDescription = writer_->GetTargetDescription();
    LogDebug("TGridDataConverter.SetupNeedDebugOnRecordLevel: -1");
    LogDebug("TGridDataConverter.Init DataReader.Open");
    reader_->Open();
    LogDebug("TGridDataConverter.Init ConvertItem.DoAfterDataReaderOpen");
    item_->DoAfterDataReaderOpen();
    LogDebug("TGridDataConverter.Init BadFileCreator.StartCreate");
    if (badFileCreator_) badFileCreator_->ResetContent();
    fieldCount_ = reader_->GetFieldCount();
}

bool TGridDataConverter::ShouldSkip() {
    return reader_->GetRecordCount() == 0 && TDBExportSettings::NotCreateEmptyExportFile();
}

void TGridDataConverter::CalcTotalRows() {
    status_->TotalRows = reader_->GetRecordCount();
    LogDebug("CalcTotalRows: " + std::to_string(status_->TotalRows));
}

void TGridDataConverter::StartConvert() {
    TIterativeConverter::StartConvert();
    try {
        // In an N-to-1 run the first item that gets here starts the writer for the whole run.
        if (!NTo1Run() || !startedWriter_) {
            LogDebug("TGridDataConverter.StartConvert DataWriter.BeforeWork");
            writer_->BeforeWork();
            startedWriter_ = writer_;
        }
        LogDebug("TGridDataConverter.StartConvert DataReader.GotoIndex");
        if (!reader_->IsTotalUnknown() && reader_->GetRecordCount() > 0) reader_->GotoIndex(1);
        LogDebug("TGridDataConverter.StartConvert Done");
    } catch (const std::exception& e) {
        HandleException(e);
        throw Exception(ExceptionMessage(e));
    }
}

void TGridDataConverter::Next() {
    try {
        reader_->Next();
    } catch (const std::exception& e) {
        ReadError(e);
    }
}

void TGridDataConverter::ConvertOneRecord() {
    writer_->NewRecord();
    for (int i = 0; i < fieldCount_; ++i) {
        try {
            reader_->FilteredCell(i, cell_);
        } catch (const std::exception& e) {
            LogDebug("TGridDataConverter.ConvertOneRecord DataReader.FilteredValue(" + std::to_string(i) + ")");
            ReadError(e);
            return;
        }
        try {
            writer_->SetCell(i, cell_);
        } catch (const std::exception& e) {
            LogDebug("TGridDataConverter.ConvertOneRecord DataWriter.SetValue(" + std::to_string(i) + ")");
            SetValueError(e, i, cell_.Text);
            return;
        }
    }
    try {
        writer_->Write();
    } catch (const EInOutError&) {
        // The disk refused the table's data: the item fails, no later row can be written.
        throw;
    } catch (const std::exception& e) {
        if (status_->ErrorCount < 20)
            LogDebug("TGridDataConverter.ConvertOneRecord DataWriter.Write " + reader_->GetPositionText() + ": " +
                     ExceptionMessage(e));
        else if (status_->ErrorCount == 20)
            LogDebug("TGridDataConverter.ConvertOneRecord DataWriter.Write Error Count>20");
        WriteError(e);
    }
}

void TGridDataConverter::ReadError(const std::exception& e) {
    status_->ErrorCount += 1;
    RecordError("Read Data Error, at: " + reader_->GetPositionText(), e);
}

void TGridDataConverter::SetValueError(const std::exception& e, int column, const std::string& value) {
    status_->ErrorCount += 1;
    if (badFileCreator_) badFileCreator_->WriteRecord();
    RecordError("Set Value Error, at " + reader_->GetPositionText() + ", Col: " + std::to_string(column) + " [" +
                    reader_->GetFieldName(column) + "]" + ", Value: " + value,
                e);
}

void TGridDataConverter::WriteError(const std::exception& e) {
    std::string report;
    if (writer_->IsBatchMode()) {
        status_->ErrorCount += writer_->GetErrorCount();
        report = writer_->GetErrorDetail();
        if (badFileCreator_) WriteFailedBatch();
    } else {
        status_->ErrorCount += 1;
        report = "Write Data Error, at: " + reader_->GetPositionText() + "\r\n";
        for (int i = 0; i < fieldCount_; ++i) {
            std::string v;
            try {
                v = Trim(reader_->GetValue(i));
            } catch (const std::exception& read) {
                v = ExceptionMessage(read);
            }
            report += "Col: " + std::to_string(i) + "  Value: " + v + "  Length: " + std::to_string(Utf8Length(v)) + "\r\n";
        }
        if (badFileCreator_) badFileCreator_->WriteRecord();
    }
    RecordError(report, e);
}

void TGridDataConverter::WriteFailedBatch() {
    const auto rows = writer_->GetFailedRows();
    if (rows.empty()) badFileCreator_->AppendText(writer_->GetErrorMessage());
    for (const auto& row : rows) badFileCreator_->WriteValues(row);
}

void TGridDataConverter::AfterLoop() {
    if (!writer_->IsBatchMode()) return;
    try {
        writer_->Flush();
        DoAfterConvertSome(true);
    } catch (const EInOutError&) {
        throw;
    } catch (const std::exception& e) {
        WriteError(e);
    }
}

void TGridDataConverter::FinishWriter() {
    if (!startedWriter_) return;
    TDataWriter* writer = startedWriter_;
    startedWriter_ = nullptr;  // once, also when it fails
    LogDebug("TGridDataConverter.EndConvert DataWriter.AfterWork");
    writer->AfterWork();
    LogDebug("TGridDataConverter.EndConvert Done");
}

void TGridDataConverter::EndConvert() {
    try {
        if (!NTo1Run() || item_->DestOptions()->LastItem) FinishWriter();
    } catch (const std::exception& e) {
        // The final write failed: the item has failed, whatever its records did.
        HandleException(e);
        throw Exception(ExceptionMessage(e));
    }
    if (badFileCreator_ && badFileCreator_->HasContent())
        HandleException(Exception("Please see the Bad File: " + badFileCreator_->FileName() + "."));
    TIterativeConverter::EndConvert();
}

void TGridDataConverter::Finish() {
    if (badFileCreator_) badFileCreator_->Finish();
    if (reader_) reader_->Close();
}
