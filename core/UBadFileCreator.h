// UBadFileCreator.h — the keeper of the rows that fail during a conversion item: the bad file,
// a CSV file in UTF-8 with byte-order mark, every value in double quotes (quotes doubled), an
// optional header line of the source column names, and in batch mode the writer's messages.
// Created lazily by the first failed row; removed at the end of the item when nothing failed.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "UDataReader.h"
#include "UObject.h"

class TTxtWriter;

class TBadFileCreator : public TObject {
public:
    TBadFileCreator();
    ~TBadFileCreator() override;

    // Takes the opened reader of an item (not owned): the bad file's name, header flag and
    // column names.
    virtual void SetReader(TDataReader* reader);
    // The reader's current record (its values) as one line. Failures are logged, never
    // raised.
    void WriteRecord();
    // One line of the given source values (a row of a failed batch), as WriteRecord writes
    // the reader's; values beyond the reader's columns are left out.
    void WriteValues(const std::vector<std::string>& values);
    // The text as a line of its own (a failed batch's message, when the writer keeps no rows).
    void AppendText(const std::string& text);
    // Closes the file and removes it when this item put nothing into it.
    void Finish();
    // A new item starts: nothing written yet, and the next row starts a new file.
    void ResetContent();

    const std::string& FileName() const { return fileName_; }
    bool HasContent() const { return hasContent_; }
    bool IsOpen() const { return isOpen_; }

private:
    // The first open of an item checks the name, backs up an existing file to ".bak" and
    // writes the mark and the header; a later open in the same item appends.
    void Open();
    void Close();
    void DeleteIfEmpty();
    // Falls back to the documents folder's "Quillmoor" folder when the file cannot be made
    // where the reader asks; never truncates an existing file.
    void CheckFileName();
    void NewWriter();

    std::string fileName_;
    bool hasContent_ = false;
    bool isOpen_ = false;
    // This item has created its file (so a reopen appends and an empty one may be removed).
    bool createdInItem_ = false;
    TDataReader* reader_ = nullptr;
    std::unique_ptr<TTxtWriter> writer_;
    int columnCount_ = 0;
};

using TBadFileCreatorMaker = std::function<std::unique_ptr<TBadFileCreator>()>;
// The maker every new item calls; without one an item gets a TBadFileCreator.
void SetBadFileCreatorMaker(TBadFileCreatorMaker maker);
std::unique_ptr<TBadFileCreator> NewBadFileCreator();
