#include "ULoaderExecutor.h"

#include "UDrvConnection.h"
#include "UDrvLoader.h"
#include "UException.h"
#include "USqlCreator.h"

TLoaderExecutor::TLoaderExecutor() = default;
TLoaderExecutor::~TLoaderExecutor() = default;

void TLoaderExecutor::Prepare() {
    TSqlCreator& creator = *SqlCreator();
    creator.Prepare();
    SetBatchSize(kRowsPerLoad);
    rows_.clear();
    ClearQueue();
    loadedRow_ = 0;
    loader_ = Connection()->CreateLoader();
    loader_->SetConnection(Connection());
    loader_->SetTableName(creator.GetFullTableName());
    for (int c = 0; c < creator.ColumnCount(); ++c) loader_->AddColumn(creator.TableStruct()->FieldNames[c]);
    try {
        loader_->Prepare();
    } catch (const Exception& e) {
        TDBWriteExecutor::StopOnRefusedWrite(e);
        throw Exception("TLoaderExecutor.Prepare " + creator.GetFullTableName() + "\r\n" + e.what());
    }
    NewRow();
}

void TLoaderExecutor::WriteRow(int row) {
    SetCurrentRow(row);
    std::vector<TDacValue> values(size_t(SqlCreator()->ColumnCount()));
    try {
        static const TCellValue kNoCell;
        for (int c = 0; c < SqlCreator()->ColumnCount(); ++c)
            SetParamValue("TLoaderExecutor.SetValue", c, size_t(c) < values_.size() ? values_[size_t(c)] : kNoCell,
                          values[size_t(c)]);
    } catch (const Exception& e) {
        RejectCurrentRow(row, e);
    }
    rows_.push_back(std::move(values));
    QueueCurrentRow(row);
    if (int(queue_.size()) == kRowsPerLoad) Load();
}

void TLoaderExecutor::Flush() {
    if (!queue_.empty()) Load();
}

void TLoaderExecutor::Finish() {
    if (!loader_) return;
    Flush();
    const std::unique_ptr<TDrvLoader> loader = std::move(loader_);
    loader->Finish();
}

void TLoaderExecutor::Load() {
    // The held rows are let go whatever happens: they are loaded, reported, or lost with a
    // run that the storage stopped.
    struct TEmpty {
        TLoaderExecutor& self;
        ~TEmpty() {
            self.ClearQueue();
            self.rows_.clear();
        }
    } empty{*this};
    ResetFailures();
    BeginSending();
    std::string numbers;
    for (size_t k = 0; k < rows_.size(); ++k) {
        try {
            ++loadedRow_;
            for (size_t c = 0; c < rows_[k].size(); ++c) loader_->PutColumnData(int(c), loadedRow_, rows_[k][c]);
            loader_->FlushRow();
            CountWritten(1);
        } catch (const Exception& e) {
            ReportQueuedRow(queue_[k], e, std::string(), numbers);
        }
    }
    if (!numbers.empty()) throw Exception("Write error at index: " + numbers);
}
