#include "USQLiteLoader.h"

#include "UDrvTransaction.h"
#include "USQLiteCommand.h"

std::unique_ptr<TDrvCommand> TSQLiteLoader::CreateCommand() { return std::make_unique<TSQLiteCommand>(); }

bool TSQLiteLoader::SetProp(int id, const TDacValue& v) {
    switch (id) {
    case prAutoCommit: autoCommit_ = v.AsBoolean(); return true;
    case prAutoCommitRowCount: autoCommitRowCount_ = int(v.AsInt64()); return true;
    default: return TDrvLoader::SetProp(id, v);
    }
}

bool TSQLiteLoader::GetProp(int id, TDacValue& v) const {
    switch (id) {
    case prAutoCommit: v = TDacValue::FromBool(autoCommit_); return true;
    case prAutoCommitRowCount: v = TDacValue::FromInt(autoCommitRowCount_); return true;
    default: return TDrvLoader::GetProp(id, v);
    }
}

void TSQLiteLoader::CommitAndRestart() {
    TDrvTransaction* t = UsedTransaction();
    if (t->Active()) {
        t->Commit();
        ++commits_;
    }
    t->StartTransaction();
}

void TSQLiteLoader::Prepare() {
    TDrvLoader::Prepare();
    commits_ = 0;
    active_ = connection_ && autoCommit_;
    if (active_) CommitAndRestart();
}

void TSQLiteLoader::DoAfterRow() {
    // A row count of 0 sets no interval: the load commits only at finish.
    if (active_ && autoCommitRowCount_ > 0 && LoadedRows() % autoCommitRowCount_ == 0) CommitAndRestart();
}

void TSQLiteLoader::Finish() {
    FlushRow();
    if (active_) {
        TDrvTransaction* t = UsedTransaction();
        if (t->Active()) {
            t->Commit();
            ++commits_;
        }
        active_ = false;
    }
    TDrvLoader::Finish();
}
