// USimpleUpsertExecutor.h — the "simple_upsert" write executor: per row a literal UPDATE by the
// update key and, when it touched no row, a literal INSERT. Each row's statements are filled
// from its own values in one pass; nothing carries over from the row before.
#pragma once
#include <string>

#include "UDBWriteExecutor.h"
#include "USqlCreator.h"

class TSimpleUpsertExecutor : public TDBWriteExecutor {
public:
    // The creator prepares its lists (the update key must be a field); the templates of the
    // UPDATE and the INSERT.
    void Prepare() override;
    // Raises the failing statement's text, CR LF and the database's message. Counts the
    // records the key matched: none, the row was inserted.
    void WriteRow(int row) override;

private:
    TSqlTemplate update_, insert_;
};
