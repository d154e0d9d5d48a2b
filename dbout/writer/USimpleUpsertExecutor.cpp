#include "USimpleUpsertExecutor.h"

#include "UException.h"

void TSimpleUpsertExecutor::Prepare() {
    SqlCreator()->Prepare();
    update_ = SqlCreator()->GetUpdateTemplate();
    insert_ = SqlCreator()->GetInsertTemplate();
    SetKeyMatching(kmUpsert);
    NewRow();
}

void TSimpleUpsertExecutor::WriteRow(int) {
    std::string sql;
    try {
        sql = SqlCreator()->LiteralStatement(update_, values_);
        const long long matched = ExecuteSql(sql);
        if (matched == 0) {
            sql = SqlCreator()->LiteralStatement(insert_, values_);
            ExecuteSql(sql);
        }
        CountKeyMatch(matched, true);
    } catch (const Exception& e) {
        NewRow();
        StopRunOnRefusedWrite(e, origin_);
        // A value that could not be made into a literal has no statement to show.
        throw Exception(sql.empty() ? std::string(e.what()) : sql + "\r\n" + e.what());
    }
    NewRow();
}
