// UGridDataConverter.h — the converter of one conversion item: it prepares the item, opens
// the reader, drives the writer record by record, sends failed rows to the bad file and
// reports every step through its status. One converter serves every item of a run; in an
// N-to-1 run the writer is started by the first item that starts and finished once.
#pragma once
#include <string>

#include "UBadFileCreator.h"
#include "UConvertItem.h"
#include "UIterativeConverter.h"

class TGridDataConverter : public TIterativeConverter {
public:
    // The item of the run (not owned), set by the executor.
    void SetConvertItem(TConvertItem* item) { item_ = item; }
    TConvertItem* ConvertItem() const { return item_; }

    // A new run starts: no writer has been started yet.
    void BeginRun() { startedWriter_ = nullptr; }
    // The writer was started (BeforeWork returned) and not finished yet.
    bool WriterPending() const { return startedWriter_ != nullptr; }
    // Finishes the started writer (AfterWork) once; nothing when none is pending. Throws the
    // writer's failure.
    void FinishWriter();

protected:
    void Init() override;
    void StartConvert() override;
    void AfterLoop() override;
    void EndConvert() override;
    void Finish() override;
    bool ShouldSkip() override;
    bool HasNext() override { return reader_->HasNext(); }
    void Next() override;
    void ConvertOneRecord() override;
    bool IsTotalUnknown() override { return reader_->IsTotalUnknown(); }
    void CalcTotalRows() override;
    int GetCurrentIndex() override { return reader_->GetRecNo(); }

    void ReadError(const std::exception& e);
    void SetValueError(const std::exception& e, int column, const std::string& value);
    void WriteError(const std::exception& e);
    // The rows of the writer's failed batch into the bad file.
    void WriteFailedBatch();

private:
    bool NTo1Run() const;

    TConvertItem* item_ = nullptr;
    int fieldCount_ = 0;
    TDataReader* reader_ = nullptr;
    TDataWriter* writer_ = nullptr;
    TBadFileCreator* badFileCreator_ = nullptr;
    TDataWriter* startedWriter_ = nullptr;
    // The cell of the current column, reused so that records cost no allocation here.
    TCellValue cell_;
};
