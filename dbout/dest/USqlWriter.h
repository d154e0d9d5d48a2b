// USqlWriter.h — the writer of a table destination whose rows go to an SQL script file instead
// of the database: one statement of the load type per row (each ending ";" CR LF), after a
// "delete from" line for Replace, in the file writer's encoding.
#pragma once
#include <string>
#include <vector>

#include "UFlatFileWriter.h"
#include "USqlCreator.h"

class TSqlWriter : public TFlatFileWriter {
public:
    explicit TSqlWriter(const TFormatSettings& fs = TFormatSettings::FromLocale());

    TSqlCreator& SqlCreator() { return creator_; }

    // The creator's structure (not owned); the output fields are the structure's fields.
    void SetTableStruct(TTableStruct* tableStruct) override;

    bool NeedSourceSample() override { return true; }
    void ReadSourceSample(const TSampleRows& rows) override { creator_.ReadSourceSample(rows); }
    // The file writer's step, then the source's numeric columns for the creator.
    void InitBySourceTableStruct(TTableStruct& tableStruct) override;

    // Makes the statement template (raising before any file is touched when the load type has
    // no statement, as Upsert on DBF), opens the file, and writes the delete line for Replace.
    void BeforeWork() override;
    // Starts a row of empty values.
    void NewRecord() override;
    void SetValue(int index, const std::string& text) override;
    // Number, date and logical columns take what the cell stores; the others its text.
    void SetCell(int index, const TCellValue& cell) override;
    // The row's statement; a value that cannot be read raises and nothing is written.
    void Write() override;
    // The statement of the current row, its values filled in.
    std::string CurrentStatement();

private:
    TSqlCreator creator_;
    TSqlTemplate template_;
    std::vector<TCellValue> row_;
};
