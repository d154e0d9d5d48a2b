#include "UConvertItem.h"

#include "UException.h"
#include "UFormat.h"
#include "ULog.h"

namespace {

TBadFileCreatorMaker& Maker() {
    static TBadFileCreatorMaker maker;
    return maker;
}

void LogStep(const std::string& step, bool alsoCmdLine = false) {
    TLog::GlobalLogger().Debug(step);
    if (alsoCmdLine) TLog::GetLogger("cmdline").Debug(step);
}

}  // namespace

void SetBadFileCreatorMaker(TBadFileCreatorMaker maker) {
    Maker() = std::move(maker);
}

std::unique_ptr<TBadFileCreator> NewBadFileCreator() {
    return Maker() ? Maker()() : std::make_unique<TBadFileCreator>();
}

TConvertItem::TConvertItem() : badFileCreator_(NewBadFileCreator()) {}

TConvertItem::~TConvertItem() = default;

void TConvertItem::SetOptions(TConvertTypeOptions* typeOptions, TSourceOptions* sourceOptions,
                              TDestOptions* destOptions, TConvertRowsSelectOptions* rowsSelect,
                              TConvertMiscOptions* misc) {
    typeOptions_ = typeOptions;
    sourceOptions_ = sourceOptions;
    destOptions_ = destOptions;
    rowsSelect_ = rowsSelect;
    misc_ = misc;
}

void TConvertItem::Prepare() {
    if (!sourceOptions_ || !destOptions_) throw Exception("TConvertItem.Prepare: the item has no options");
    rowWindow_.reset();
    reader_ = nullptr;

    LogStep("SourceOptions.PrepareConvert", true);
    sourceOptions_->PrepareConvert();
    LogStep("SourceOptions.DataReader");
    reader_ = sourceOptions_->DataReader();

    if (!destOptions_->NTo1Run || destOptions_->FirstItem) {
        LogStep("DestOptions.PrepareConvert");
        destOptions_->PrepareConvert();
        LogStep("DestOptions.DataWriter");
        writer_ = destOptions_->DataWriter();
    } else if (destOptions_->NeedRefreshAfterNTo1First()) {
        LogStep("SourceOptions.SelectAllColumns");
        sourceOptions_->SelectAllColumns();
        LogStep("DestOptions.RefreshAfterNTo1First");
        destOptions_->RefreshAfterNTo1First(sourceOptions_->ColumnNames);
        LogStep("DestOptions.DataWriter");
        writer_ = destOptions_->DataWriter();
    }
    if (!writer_) throw Exception("TConvertItem.Prepare: the destination made no data writer");

    LogStep("ConfigDataReaderWithConvertRowsSelectOptions");
    ConfigDataReaderWithConvertRowsSelectOptions();
    if (writer_->NeedSourceTableStruct()) {
        LogStep("FDataWriter.InitBySourceTableStruct");
        writer_->InitBySourceTableStruct(sourceOptions_->TableStruct());
    }
    if ((multiItem_ || (typeOptions_ && typeOptions_->DestType == "Table")) && writer_->NeedSourceSample()) {
        LogStep("FDataWriter.ReadSourceSample");
        writer_->ReadSourceSample(sourceOptions_->SampleRows);
    }
    LogDescriptions();
}

void TConvertItem::ConfigDataReaderWithConvertRowsSelectOptions() {
    if (!rowsSelect_ || !rowsSelect_->IsPart()) return;
    int total = reader_->GetRecordCount();
    // A source read as it converts learns its total at its end: the skip is checked against it
    // (the rows are read again for the run).
    if (total < 0 && rowsSelect_->SkipRows > 0) {
        reader_->SettleTotal();
        total = reader_->GetRecordCount();
    }
    if (total > 0 && total <= rowsSelect_->SkipRows)
        throw Exception(Format("Error: Skip rows (%d) >= Total rows (%d)", rowsSelect_->SkipRows, total));
    rowWindow_ = std::make_unique<TPartRowDataReader>(reader_, rowsSelect_->SkipRows + 1, rowsSelect_->LoadRows);
    reader_ = rowWindow_.get();
}

void TConvertItem::DoAfterDataReaderOpen() {
    if (badFileCreator_) badFileCreator_->SetReader(reader_);
    CheckColumnCount();
}

void TConvertItem::CheckColumnCount() {
    const int readCount = reader_->GetFieldCount();
    const int writeCount = writer_->GetFieldCount();
    if (readCount > writeCount)
        throw Exception(Format("ReadColumnCount: %d > WriteColumnCount: %d, SourceOptions.SelectedColumnCount: %d, "
                               "SourceOptions.OriginColumnCount: %d. ",
                               readCount, writeCount, sourceOptions_->SelectedColumnCount(),
                               sourceOptions_->OriginColumnCount()));
}

void TConvertItem::LogDescriptions() {
    TLogger& log = TLog::GlobalLogger();
    log.Debug(sourceOptions_->GetDescription());
    log.Debug(destOptions_->GetDescription());
    log.Debug(reader_->GetDescription());
    log.Debug(writer_->GetDescription());
}
