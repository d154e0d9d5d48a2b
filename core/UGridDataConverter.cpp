#include "UGridDataConverter.h"

#include <algorithm>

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
    started_ = false;
    tallyKnown_ = false;
    accepted_ = 0;
    pending_ = false;
    storageStopped_ = false;
    discarded_ = false;
    wroteAny_ = false;
    haltedAt_.clear();
    if (!item_) throw Exception("TGridDataConverter.Init: no convert item");
    // Outside an N-to-1 run every item is a writer run of its own.
    if (!NTo1Run()) runFailed_ = false;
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
    started_ = true;
    try {
        // In an N-to-1 run the first item that gets here starts the writer for the whole run.
        if (!NTo1Run() || !startedWriter_) {
            LogDebug("TGridDataConverter.StartConvert DataWriter.BeforeWork");
            writer_->BeforeWork();
            startedWriter_ = writer_;
        }
        tallyKnown_ = writer_->GetWriteTally(startTally_);
        textNeeds_.clear();
        for (int i = 0; i < fieldCount_; ++i) textNeeds_.push_back(writer_->TextNeedOf(i));
        LogDebug("TGridDataConverter.StartConvert DataReader.GotoIndex");
        if (!reader_->IsTotalUnknown() && reader_->GetRecordCount() > 0) reader_->GotoIndex(1);
        LogDebug("TGridDataConverter.StartConvert Done");
    } catch (const std::exception& e) {
        HandleException(e);
        HaltAtFirstRecord();
        throw Exception(ExceptionMessage(e));
    }
}

bool TGridDataConverter::HasNext() {
    try {
        return reader_->HasNext();
    } catch (const std::exception&) {
        // The rows read before the source failed reach the table first; the item halts at
        // the row it could not read.
        const TRowOrigin at = reader_->GetRowOrigin();
        FlushBatch();
        Halt(at);
        throw;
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
            cell_.TextNeed = size_t(i) < textNeeds_.size() ? textNeeds_[size_t(i)] : tnAlways;
            reader_->FilteredCell(i, cell_);
        } catch (const std::exception& e) {
            LogDebug("TGridDataConverter.ConvertOneRecord DataReader.FilteredValue(" + std::to_string(i) + ")");
            ReadError(e, true);
            return;
        }
        try {
            writer_->SetCell(i, cell_);
        } catch (const std::exception& e) {
            LogDebug("TGridDataConverter.ConvertOneRecord DataWriter.SetValue(" + std::to_string(i) + ")");
            SetValueError(e, i, cell_.Shown());
            return;
        }
    }
    origin_ = reader_->GetRowOrigin();
    writer_->SetRowOrigin(origin_);
    try {
        writer_->Write();
    } catch (const EInOutError&) {
        // The disk refused the table's data: the item fails, no later row can be written.
        Stopped(pending_ ? pendingFrom_ : origin_);
        throw;
    } catch (const std::exception& e) {
        if (status_->ErrorCount < 20)
            LogDebug("TGridDataConverter.ConvertOneRecord DataWriter.Write " + reader_->GetPositionText() + ": " +
                     ExceptionMessage(e));
        else if (status_->ErrorCount == 20)
            LogDebug("TGridDataConverter.ConvertOneRecord DataWriter.Write Error Count>20");
        WriteError(e);
        TrackPending();
        return;
    }
    ++accepted_;
    if (!wroteAny_) {
        wroteAny_ = true;
        firstWritten_ = origin_;
    }
    TrackPending();
}

void TGridDataConverter::TrackPending() {
    if (writer_->PendingRows() == 0) {
        pending_ = false;
    } else if (!pending_) {
        pending_ = true;
        pendingFrom_ = origin_;
    }
}

void TGridDataConverter::Stopped(const TRowOrigin& guess) {
    // Rows the batch refused before the storage stopped it are rejected like any others.
    if (writer_->IsBatchMode()) RejectFailedRows();
    storageStopped_ = true;
    TWriteTally tally;
    Halt(writer_->GetWriteTally(tally) && tally.StoppedAt.Row > 0 ? tally.StoppedAt : guess);
}

void TGridDataConverter::HaltAtFirstRecord() {
    try {
        if (reader_->IsTotalUnknown()) {
            if (reader_->HasNext()) Halt(reader_->GetRowOrigin());
            return;
        }
        if (reader_->GetRecordCount() <= 0) return;
        reader_->GotoIndex(1);
        Halt(reader_->GetRowOrigin());
    } catch (const std::exception& e) {
        LogDebug("TGridDataConverter.HaltAtFirstRecord: " + ExceptionMessage(e));
    }
}

void TGridDataConverter::Halt(const TRowOrigin& origin) {
    if (haltedAt_.empty()) haltedAt_ = reader_->DescribeOrigin(origin);
}

void TGridDataConverter::ReadError(const std::exception& e, bool row) {
    status_->ErrorCount += 1;
    // A record that cannot be read is not lost: its cells go to the bad file as they stand.
    if (row && badFileCreator_) badFileCreator_->WriteRecord();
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
    if (writer_->IsBatchMode()) {
        WriteFailedBatch(e);
        return;
    }
    status_->ErrorCount += 1;
    std::string report = "Write Data Error, at: " + reader_->GetPositionText() + "\r\n";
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
    RecordError(report, e);
}

void TGridDataConverter::WriteFailedBatch(const std::exception& e) {
    const std::vector<TFailedRow>& rows = writer_->GetFailedRows();
    if (rows.empty()) {
        status_->ErrorCount += writer_->GetErrorCount();
        if (badFileCreator_) badFileCreator_->AppendText(writer_->GetErrorMessage());
        RecordError(writer_->GetErrorDetail(), e);
        return;
    }
    RejectFailedRows();
}

void TGridDataConverter::RejectFailedRows() {
    // Each refused row by the place it came from, as the other modes report theirs.
    for (const TFailedRow& row : writer_->GetFailedRows()) {
        status_->ErrorCount += 1;
        if (badFileCreator_) badFileCreator_->WriteValues(row.Values);
        RecordError("Write Data Error, at: " + reader_->DescribeOrigin(row.Origin), row.Message);
    }
}

void TGridDataConverter::AfterLoop() {
    // Stopped by the user or the error limit: the rows from the current one on stay unread.
    if (stopped_ || status_->LimitExceeded) {
        try {
            if (reader_->HasNext()) Halt(reader_->GetRowOrigin());
        } catch (const std::exception&) {
            Halt(reader_->GetRowOrigin());
        }
    }
    FlushBatch();
}

void TGridDataConverter::FlushBatch() {
    if (!writer_->IsBatchMode()) return;
    try {
        writer_->Flush();
        DoAfterConvertSome(true);
    } catch (const EInOutError&) {
        if (pending_) Stopped(pendingFrom_);
        throw;
    } catch (const std::exception& e) {
        WriteError(e);
    }
    pending_ = false;
}

void TGridDataConverter::FinishWriter() {
    if (!startedWriter_) return;
    TDataWriter* writer = startedWriter_;
    startedWriter_ = nullptr;  // once, also when it fails
    if (runFailed_ || stopped_) discarded_ = discardNotice_ = writer->DiscardRun();
    LogDebug("TGridDataConverter.EndConvert DataWriter.AfterWork");
    writer->AfterWork();
    LogDebug("TGridDataConverter.EndConvert Done");
}

void TGridDataConverter::EndConvert() {
    if (stopped_ || status_->LimitExceeded) runFailed_ = true;
    try {
        if (!NTo1Run() || item_->DestOptions()->LastItem) FinishWriter();
    } catch (const std::exception& e) {
        // The final write failed: the item has failed, whatever its records did.
        HandleException(e);
        throw Exception(ExceptionMessage(e));
    }
    SettleCounts();
    if (badFileCreator_ && badFileCreator_->HasContent())
        HandleException(Exception("Please see the Bad File: " + badFileCreator_->FileName() + "."));
    TIterativeConverter::EndConvert();
}

void TGridDataConverter::SettleCounts() {
    if (!started_ || !writer_) return;
    TConvertStatus& s = *status_;
    if (s.TotalRows < 0) SettleTotalRows();
    TWriteTally now;
    if (tallyKnown_ && writer_->GetWriteTally(now)) {
        s.KeyMatching = now.KeyMatching;
        s.RowsDone = now.Written - startTally_.Written;
        s.RowsUnmatched = now.Unmatched - startTally_.Unmatched;
        s.RowsInserted = now.Inserted - startTally_.Inserted;
        s.RowsMultiMatched = now.MultiMatched - startTally_.MultiMatched;
        // A first one named by an earlier item of the run lies in another source.
        if (s.RowsUnmatched + s.RowsInserted > 0 && startTally_.FirstUnmatched.Row == 0 && now.FirstUnmatched.Row > 0)
            s.FirstUnmatched = reader_->DescribeOrigin(now.FirstUnmatched);
        if (s.RowsMultiMatched > 0 && startTally_.FirstMultiMatched.Row == 0 && now.FirstMultiMatched.Row > 0)
            s.FirstMultiMatched = reader_->DescribeOrigin(now.FirstMultiMatched);
        // Once the writer is finished its table tells which of the stopped rows it kept.
        if (storageStopped_ && now.StoppedAt.Row > 0) haltedAt_ = reader_->DescribeOrigin(now.StoppedAt);
    } else {
        s.RowsDone = accepted_;
    }
    if (discarded_) {
        // The destination kept none of the run's rows: those the item wrote are not processed.
        s.RowsDone = 0;
        if (wroteAny_) haltedAt_ = reader_->DescribeOrigin(firstWritten_);
    }
    if (s.TotalRows >= 0) s.RowsNotProcessed = std::max(0, s.TotalRows - s.RowsDone - s.ErrorCount - s.RowsUnmatched);
    // Over an unknown total the run halted before the source's end names its first row left.
    const bool rowsLeft = s.RowsNotProcessed > 0 || (s.TotalRows < 0 && !haltedAt_.empty());
    s.FirstNotProcessed = rowsLeft ? haltedAt_ : std::string();
}

void TGridDataConverter::SettleTotalRows() {
    // A source read as it converts learns its total at its end; a run that stopped before it
    // reads on so that the rows left can be counted.
    try {
        reader_->SettleTotal();
        status_->TotalRows = reader_->GetRecordCount();
    } catch (const std::exception& e) {
        LogDebug("TGridDataConverter.SettleTotalRows: " + ExceptionMessage(e));
    }
}

void TGridDataConverter::Finish() {
    if (badFileCreator_) badFileCreator_->Finish();
    if (reader_) reader_->Close();
}
