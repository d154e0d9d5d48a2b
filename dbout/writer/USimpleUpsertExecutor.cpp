#include "USimpleUpsertExecutor.h"

#include "UException.h"

void TSimpleUpsertExecutor::Prepare() {
    SqlCreator()->Prepare();
    update_ = SqlCreator()->GetUpdateTemplate();
    insert_ = SqlCreator()->GetInsertTemplate();
    NewRow();
}

void TSimpleUpsertExecutor::WriteRow(int) {
    std::string sql;
    try {
        sql = SqlCreator()->LiteralStatement(update_, values_);
        if (ExecuteSql(sql) == 0) {
            sql = SqlCreator()->LiteralStatement(insert_, values_);
            ExecuteSql(sql);
        }
        CountWritten(1);
    } catch (const Exception& e) {
        NewRow();
        StopRunOnRefusedWrite(e);
        throw Exception(sql + "\r\n" + e.what());
    }
    NewRow();
}
