// UConvertItem.h — the working object of a session: it turns the options of the current item
// into a prepared reader (with the row window of the rows-select options) and writer, and
// checks them once the reader is open. The session reuses one item for every item of a run.
#pragma once
#include <memory>

#include "UBadFileCreator.h"
#include "UConvertOptions.h"

class TConvertItem : public TObject {
public:
    // The bad-file creator comes from NewBadFileCreator (none while no maker is installed).
    TConvertItem();
    ~TConvertItem() override;

    // The session's models of the current item (not owned).
    void SetOptions(TConvertTypeOptions* typeOptions, TSourceOptions* sourceOptions, TDestOptions* destOptions,
                    TConvertRowsSelectOptions* rowsSelect, TConvertMiscOptions* misc);
    void SetMultiItem(bool value) { multiItem_ = value; }
    bool MultiItem() const { return multiItem_; }

    // Prepares source and destination (a later item of an N-to-1 run keeps the writer),
    // applies the rows-select options and hands the writer the source's structure and sample.
    // Throws "Error: Skip rows (s) >= Total rows (n)" when the window starts past the end.
    void Prepare();
    // Gives the opened reader to the bad-file creator and checks the column counts: more
    // reader columns than writer columns raises "ReadColumnCount: …".
    void DoAfterDataReaderOpen();
    void ConfigDataReaderWithConvertRowsSelectOptions();
    void CheckColumnCount();
    void LogDescriptions();
    bool TransfersData() { return destOptions_->TransfersData(); }
    int GetErrorsToAllow() const { return misc_->ErrorsToAllow; }

    TDataReader* Reader() const { return reader_; }
    TDataWriter* Writer() const { return writer_; }
    TBadFileCreator* BadFileCreator() const { return badFileCreator_.get(); }
    TSourceOptions* SourceOptions() const { return sourceOptions_; }
    TDestOptions* DestOptions() const { return destOptions_; }

private:
    TConvertTypeOptions* typeOptions_ = nullptr;
    TSourceOptions* sourceOptions_ = nullptr;
    TDestOptions* destOptions_ = nullptr;
    TConvertRowsSelectOptions* rowsSelect_ = nullptr;
    TConvertMiscOptions* misc_ = nullptr;
    bool multiItem_ = false;
    TDataReader* reader_ = nullptr;
    TDataWriter* writer_ = nullptr;
    // The row window put over the reader for one run; replaced by the next Prepare.
    std::unique_ptr<TPartRowDataReader> rowWindow_;
    std::unique_ptr<TBadFileCreator> badFileCreator_;
};
