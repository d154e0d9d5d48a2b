/*
 * Connects SQLite's virtual-table interface to a TVirtualData record source. The module registers
 * one set of C callbacks, and SQLite passes them its own records (sqlite3_vtab,
 * sqlite3_vtab_cursor), each of which carries a pointer back to its TSQLiteVirtualTable or cursor
 * object. Every callback that can fail catches the exception and turns it into a result code plus
 * an error text on the table record. A query runs as BestIndex, which encodes the usable
 * conditions into SQLite's plan text; then Filter, which decodes that text, reads the argument
 * values and opens the source; then Next and Column, which walk and read by bookmark. Update
 * inserts, edits and deletes by bookmark. Transactions and savepoints pass straight to the source,
 * and a failure while closing the source on its last cursor is kept and raised by the next Sync.
 */
#include "USQLiteModule.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "UFormat.h"
#include "USQLiteConnection.h"
#include "USQLiteTypes.h"
#include "UStrUtils.h"
#include "UVirtualLocalIndex.h"

namespace {

// SQLite's record of a connected table, with the way back to its table object.
struct TTableRecord {
    // As the first member, the sqlite3_vtab pointer that SQLite holds also addresses the whole
    // record, which is what Of and NewRecord rely on when they cast between the two.
    sqlite3_vtab base;
    // Set to null by the table's destructor; a null owner means the table object is gone while
    // SQLite still holds the record.
    TSQLiteVirtualTable* owner;
};

// A copy of `text` in memory from sqlite3_malloc, as SQLite frees error texts.
char* SQLiteCopy(const std::string& text) {
    // One extra byte for the terminating zero. A failed allocation returns null, and each caller
    // decides what that means.
    char* p = static_cast<char*>(sqlite3_malloc(int(text.size() + 1)));
    if (p) std::memcpy(p, text.c_str(), text.size() + 1);
    return p;
}

std::string MessageOf(const std::exception& e) { return e.what(); }

// The result code of a failure in a callback: a full disk, an I/O error and a table held by
// another writer keep SQLite's own codes, so that the caller stops writing instead of trying
// the rows again one by one.
int ResultCodeOf(const std::exception& e) {
    // Only EInOutError carries an operating-system error code; any other exception becomes plain
    // SQLITE_ERROR.
    const auto* io = dynamic_cast<const EInOutError*>(&e);
    if (!io) return SQLITE_ERROR;
    const int error = io->ErrorCode();
    if (error == EWOULDBLOCK) return SQLITE_BUSY;
    if (error == EROFS) return SQLITE_READONLY;
    // For example ENOSPC gives SQLITE_FULL, while EACCES falls through to SQLITE_IOERR.
    return error == ENOSPC || error == EDQUOT || error == EFBIG ? SQLITE_FULL : SQLITE_IOERR;
}

// Hands a callback's failure to SQLite: the message on the table record, the code returned.
int Failed(sqlite3_vtab* vtab, const std::exception& e) {
    // Any earlier message on the record is freed and replaced.
    TSQLiteVirtualTable::SetError(vtab, MessageOf(e));
    return ResultCodeOf(e);
}

// The plan of one planning call travels with the statement in SQLite's plan text, which
// SQLite frees with the statement: "sortItem;field,arg,op,simple,exact;...".
std::string EncodePlan(const TVirtualConstraint& plan) {
    // Items whose FieldIndex is vfNotUsed are encoded too, so item i still matches SQLite's
    // constraint i. For example, SortItem 0 and one exact simple condition on field 2 with
    // argument 1 gives "0;2,1,op,1,1", where op is the numeric operation.
    std::string s = std::to_string(plan.SortItem);
    for (const auto& item : plan.Items)
        s += Format(";%d,%d,%u,%d,%d", int(item.FieldIndex), int(item.ArgIndex), unsigned(item.Operation),
                    int(item.SimpleType), int(item.Exact));
    return s;
}

// The inverse of EncodePlan. Null text leaves Items empty and SortItem unchanged.
void DecodePlan(const char* text, TVirtualConstraint& plan) {
    plan.Items.clear();
    if (!text) return;
    const std::vector<std::string> parts = SplitByChar(text, ';');
    plan.SortItem = StrToIntDef(parts.at(0), -1);
    for (size_t i = 1; i < parts.size(); ++i) {
        const std::vector<std::string> f = SplitByChar(parts[i], ',');
        // A malformed item throws, and xFilter reports that as a failure of the statement.
        if (f.size() != 5) throw Exception("Invalid virtual table plan");
        TVirtualConstraintItem item;
        item.FieldIndex = StrToIntDef(f[0], vfNotUsed);
        item.ArgIndex = StrToIntDef(f[1], 0);
        item.Operation = uint8_t(StrToIntDef(f[2], 0));
        item.SimpleType = f[3] == "1";
        item.Exact = f[4] == "1";
        plan.Items.push_back(std::move(item));
    }
}

// Maps SQLite's operators to the source's own. Any other operator (not-equal, IS, MATCH and so on)
// gives -1, and BestIndex then leaves that condition to SQLite.
int OperationOf(unsigned char op) {
    switch (op) {
    case SQLITE_INDEX_CONSTRAINT_EQ: return voEqual;
    case SQLITE_INDEX_CONSTRAINT_GT: return voGreater;
    case SQLITE_INDEX_CONSTRAINT_LT: return voLess;
    case SQLITE_INDEX_CONSTRAINT_GE: return voGreaterEqual;
    case SQLITE_INDEX_CONSTRAINT_LE: return voLessEqual;
    case SQLITE_INDEX_CONSTRAINT_LIKE: return voLike;
    default: return -1;
    }
}

// ---------------------------------------------------------------------------------------
// The entry points SQLite calls. Each catches everything: no exception crosses SQLite.

TSQLiteVirtualTable* OwnerOrError(sqlite3_vtab* vtab) {
    TSQLiteVirtualTable* t = TSQLiteVirtualTable::Of(vtab);
    // The record outlived its table object, whose destructor cleared the owner.
    if (!t) throw Exception("The virtual table is no longer registered");
    return t;
}

int xCreate(sqlite3* db, void* aux, int argc, const char* const* argv, sqlite3_vtab** vtab, char** err) {
    (void)db;
    // aux is the module that RegisterModule passed to sqlite3_create_module. created is true only
    // for CREATE VIRTUAL TABLE, which lets ConnectTable start a source transaction.
    return static_cast<TSQLiteModule*>(aux)->ConnectTable(argc, argv, vtab, err, true);
}

int xConnect(sqlite3* db, void* aux, int argc, const char* const* argv, sqlite3_vtab** vtab, char** err) {
    (void)db;
    return static_cast<TSQLiteModule*>(aux)->ConnectTable(argc, argv, vtab, err, false);
}

int xBestIndex(sqlite3_vtab* vtab, sqlite3_index_info* info) {
    try {
        return OwnerOrError(vtab)->BestIndex(info);
    } catch (const std::exception& e) {
        return Failed(vtab, e);
    }
}

int xDisconnect(sqlite3_vtab* vtab) {
    // The table object may already be destroyed; the record and its error text are still freed,
    // since both come from sqlite3_malloc.
    if (TSQLiteVirtualTable* t = TSQLiteVirtualTable::Of(vtab)) t->ForgetRecord(vtab);
    sqlite3_free(vtab->zErrMsg);
    sqlite3_free(vtab);
    return SQLITE_OK;
}

int xDestroy(sqlite3_vtab* vtab) {
    if (TSQLiteVirtualTable* t = TSQLiteVirtualTable::Of(vtab)) {
        try {
            // DROP closes the source first. If closing fails, the callback returns before
            // disconnecting, so the record is not freed.
            t->Data().Close();
        } catch (const std::exception& e) {
            return Failed(vtab, e);
        }
    }
    return xDisconnect(vtab);
}

int xOpen(sqlite3_vtab* vtab, sqlite3_vtab_cursor** cursor) {
    try {
        *cursor = OwnerOrError(vtab)->OpenCursor()->Record();
        return SQLITE_OK;
    } catch (const std::exception& e) {
        return Failed(vtab, e);
    }
}

int xClose(sqlite3_vtab_cursor* record) {
    TSQLiteVirtualTableCursor* c = TSQLiteVirtualTableCursor::Of(record);
    TSQLiteVirtualTable* t = c->Table();
    // The cursor is gone either way; a failing close of the record source is kept by the
    // table and raised by the statement's Sync.
    t->CloseCursor(c);
    return SQLITE_OK;
}

int xFilter(sqlite3_vtab_cursor* record, int idxNum, const char* idxStr, int argc, sqlite3_value** argv) {
    TSQLiteVirtualTableCursor* c = TSQLiteVirtualTableCursor::Of(record);
    try {
        c->Table()->Filter(*c, idxNum, idxStr, argc, argv);
        return SQLITE_OK;
    } catch (const EConvertError&) {
        // A value that cannot be converted for the field: SQLite's constraint failure.
        c->Bookmark = -1;
        return SQLITE_CONSTRAINT;
    } catch (const std::exception& e) {
        c->Bookmark = -1;
        return Failed(record->pVtab, e);
    }
}

int xNext(sqlite3_vtab_cursor* record) {
    TSQLiteVirtualTableCursor* c = TSQLiteVirtualTableCursor::Of(record);
    try {
        c->Table()->Next(*c);
        return SQLITE_OK;
    } catch (const std::exception& e) {
        c->Bookmark = -1;
        return Failed(record->pVtab, e);
    }
}

// -1 is the only end marker, set by Filter, Next or any failure.
int xEof(sqlite3_vtab_cursor* record) { return TSQLiteVirtualTableCursor::Of(record)->Bookmark == -1; }

int xColumn(sqlite3_vtab_cursor* record, sqlite3_context* ctx, int column) {
    TSQLiteVirtualTableCursor* c = TSQLiteVirtualTableCursor::Of(record);
    try {
        c->Table()->Column(*c, ctx, column);
        return SQLITE_OK;
    } catch (const std::exception& e) {
        // The error goes both to the column's context and to the table record, and the code is
        // returned.
        const std::string m = MessageOf(e);
        sqlite3_result_error(ctx, m.c_str(), int(m.size()));
        return Failed(record->pVtab, e);
    }
}

int xRowid(sqlite3_vtab_cursor* record, sqlite3_int64* rowid) {
    *rowid = TSQLiteVirtualTableCursor::Of(record)->Bookmark;
    return SQLITE_OK;
}

int xUpdate(sqlite3_vtab* vtab, int argc, sqlite3_value** argv, sqlite3_int64* rowid) {
    try {
        return OwnerOrError(vtab)->Update(argc, argv, rowid);
    } catch (const std::exception& e) {
        return Failed(vtab, e);
    }
}

// A template, so that xBegin, xCommit and xRollback each get a distinct plain function bound to
// one TVirtualData member.
template <void (TVirtualData::*Op)()> int Transaction(sqlite3_vtab* vtab) {
    try {
        (OwnerOrError(vtab)->Data().*Op)();
        return SQLITE_OK;
    } catch (const std::exception& e) {
        return Failed(vtab, e);
    }
}

// SQLite syncs every table a statement (or transaction) changed as it completes: what the
// statement wrote reaches the files then, and a failure fails the statement.
int xSync(sqlite3_vtab* vtab) {
    try {
        // A close failure kept by CloseCursor is raised first; only after that is the source
        // flushed.
        OwnerOrError(vtab)->Sync();
        return SQLITE_OK;
    } catch (const std::exception& e) {
        return Failed(vtab, e);
    }
}

// level is SQLite's savepoint number, passed through unchanged.
template <void (TVirtualData::*Op)(int)> int SavepointStep(sqlite3_vtab* vtab, int level) {
    try {
        (OwnerOrError(vtab)->Data().*Op)(level);
        return SQLITE_OK;
    } catch (const std::exception& e) {
        return Failed(vtab, e);
    }
}

int xFindFunction(sqlite3_vtab*, int, const char*, void (**)(sqlite3_context*, int, sqlite3_value**), void**) {
    // Returning 0 makes SQLite use its own implementation of every function.
    return 0;  // no function is overloaded
}

// A rename is accepted without changing anything on this side.
int xRename(sqlite3_vtab*, const char*) { return SQLITE_OK; }

}  // namespace

// ---------------------------------------------------------------------------------------
// Cursor

TSQLiteVirtualTableCursor::TSQLiteVirtualTableCursor(TSQLiteVirtualTable* table) : table_(table) {
    // The embedded record points back at its cursor, so Of can find the object from the pointer
    // SQLite passes.
    record_.owner = this;
}

TSQLiteVirtualTableCursor* TSQLiteVirtualTableCursor::Of(sqlite3_vtab_cursor* record) {
    return reinterpret_cast<TRecord*>(record)->owner;
}

// ---------------------------------------------------------------------------------------
// Table

TSQLiteVirtualTable::TSQLiteVirtualTable(TSQLiteModule* module, std::unique_ptr<TVirtualData> data,
                                         std::string tableName, std::string schemaName)
    : module_(module), data_(std::move(data)), tableName_(std::move(tableName)), schemaName_(std::move(schemaName)) {}

TSQLiteVirtualTable::~TSQLiteVirtualTable() {
    // SQLite may still hold table records (until it disconnects them): they forget us.
    for (sqlite3_vtab* r : records_) reinterpret_cast<TTableRecord*>(r)->owner = nullptr;
}

sqlite3_vtab* TSQLiteVirtualTable::NewRecord() {
    // Allocated with sqlite3_malloc because xDisconnect frees it with sqlite3_free. Zeroing leaves
    // zErrMsg null before any error is set.
    auto* r = static_cast<TTableRecord*>(sqlite3_malloc(sizeof(TTableRecord)));
    if (!r) throw Exception("Out of memory");
    std::memset(r, 0, sizeof(TTableRecord));
    r->owner = this;
    // Listed so that the destructor can detach the record and ForgetRecord can drop it.
    records_.push_back(&r->base);
    return &r->base;
}

void TSQLiteVirtualTable::ForgetRecord(sqlite3_vtab* record) {
    // Removes every occurrence of the record; a record not in the list leaves it unchanged.
    records_.erase(std::remove(records_.begin(), records_.end(), record), records_.end());
}

TSQLiteVirtualTable* TSQLiteVirtualTable::Of(sqlite3_vtab* record) {
    return reinterpret_cast<TTableRecord*>(record)->owner;
}

void TSQLiteVirtualTable::SetError(sqlite3_vtab* record, const std::string& message) {
    sqlite3_free(record->zErrMsg);
    record->zErrMsg = SQLiteCopy(message);
}

void TSQLiteVirtualTable::DeclareTable(sqlite3* db) {
    TSQLiteConnection& conn = module_->Connection();
    data_->PrepareFields(module_->CustomTypes());
    // A source without fields gets one key column "_id" of wide text with length 24, so the
    // declared table has at least one column.
    if (data_->Fields().empty()) {
        TVirtualFieldDesc id;
        id.Name = "_id";
        id.DataType = VirtualDataType::WideString;
        id.Length = 24;
        id.IsKey = true;
        data_->Fields().push_back(id);
    }
    const std::string definition = data_->GetVirtualTableDefinition();
    // With an empty definition nothing is declared and SQLite's constraint setting is skipped.
    if (definition.empty()) return;
    conn.CheckResult(conn.API().sqlite3_declare_vtab(db, conn.EncodeText(definition).c_str()));
    // Enables SQLite's ON CONFLICT handling for this table's changes, which lets xFilter answer
    // SQLITE_CONSTRAINT.
    conn.CheckResult(conn.API().sqlite3_vtab_config(db, SQLITE_VTAB_CONSTRAINT_SUPPORT, 1));
}

TVirtualValue TSQLiteVirtualTable::ReadValue(sqlite3_value* value, bool numeric, bool condition) const {
    TVirtualValue v;
    ReadValueInto(v, value, numeric, condition);
    return v;
}

void TSQLiteVirtualTable::ReadValueInto(TVirtualValue& v, sqlite3_value* value, bool numeric, bool condition) const {
    const TSQLiteConnection& conn = module_->Connection();
    const TSQLite3API& api = conn.API();
    int type = api.sqlite3_value_type(value);
    // For numeric fields, text that SQLite can read as a number becomes that number. For example
    // "12" becomes the integer 12, while "abc" stays text.
    if (numeric && type == SQLITE_TEXT) type = sqlite3_value_numeric_type(value);
    // The strings of `v` keep their capacity: a reused record costs no allocation for
    // short texts.
    v.AnsiValue.clear();
    v.WideValue.clear();
    v.IntValue = 0;
    v.FloatValue = 0;
    switch (type) {
    case SQLITE_INTEGER:
        v.ValueType = vvInteger;
        v.IntValue = api.sqlite3_value_int64(value);
        v.Value = TFieldVariant::Integer(v.IntValue);
        return;
    case SQLITE_FLOAT:
        v.ValueType = vvFloat;
        v.FloatValue = api.sqlite3_value_double(value);
        v.Value = TFieldVariant::Float(v.FloatValue);
        return;
    case SQLITE_TEXT: {
        const auto* p = reinterpret_cast<const char*>(api.sqlite3_value_text(value));
        const int n = api.sqlite3_value_bytes(value);
        const bool wide = conn.UseUnicode();
        // Text goes to WideValue when the connection uses Unicode and to AnsiValue otherwise; the
        // other string stays empty.
        std::string& text = wide ? v.WideValue : v.AnsiValue;
        text.assign(p ? p : "", p ? size_t(n) : 0);
        // Only ANSI text is converted back from the connection's encoding; wide text keeps
        // SQLite's bytes.
        if (conn.AnsiEncoding() && !wide) text = conn.DecodeText(text);
        v.ValueType = wide ? vvWideText : vvAnsiText;
        v.Value.SetText(text);
        return;
    }
    case SQLITE_BLOB: {
        const int n = api.sqlite3_value_bytes(value);
        // Outside a condition, an empty blob is stored as null. In a condition it stays an empty
        // blob, so the comparison keeps its blob value.
        if (n <= 0 && !condition) break;
        const auto* p = static_cast<const char*>(api.sqlite3_value_blob(value));
        v.ValueType = vvBlob;
        v.Value = TFieldVariant::Bytes(n > 0 && p ? std::string(p, size_t(n)) : std::string());
        return;
    }
    default: break;
    }
    // SQLITE_NULL and any type not handled above end here.
    v.ValueType = vvNull;
    v.Value = TFieldVariant();
}

// Each usable condition with a supported operator on a declared column gets the next argument
// number. The source then estimates the cost and says which conditions it answers exactly; the
// first exact, simple comparison may pick a local index, and the exact conditions are left out of
// SQLite's own check.
int TSQLiteVirtualTable::BestIndex(sqlite3_index_info* info) {
    TSQLiteConnection& conn = module_->Connection();
    data_->CheckActive();
    TVirtualConstraint plan;
    // One item per SQLite constraint, so that item i, aConstraint[i] and aConstraintUsage[i] line
    // up; skipped constraints keep the item's default values.
    plan.Items.resize(size_t(info->nConstraint));
    int args = 0;
    for (int i = 0; i < info->nConstraint; ++i) {
        const auto& c = info->aConstraint[i];
        TVirtualConstraintItem& item = plan.Items[size_t(i)];
        const int op = OperationOf(c.op);
        // Skips constraints SQLite cannot use now, unsupported operators, the rowid column
        // (iColumn -1) and columns beyond the declared fields.
        if (c.usable != 1 || op < 0 || c.iColumn < 0 || size_t(c.iColumn) >= data_->Fields().size()) continue;
        item.FieldIndex = c.iColumn;
        // Arguments are numbered from 1 in constraint order. For example, usable constraints 0 and
        // 2 get arguments 1 and 2.
        item.ArgIndex = ++args;
        item.Operation = uint8_t(op);
        item.SimpleType = data_->IsSimpleFieldType(c.iColumn);
        const char* collation = sqlite3_vtab_collation(info, i);
        // A byte comparison matches SQLite only under BINARY (or no) collation and without
        // re-encoded ANSI text.
        const bool binary = (!collation || SameText(collation, "BINARY")) && !conn.AnsiEncoding();
        TVirtualValue known;
        bool haveKnown = false;
#if SQLITE_VERSION_NUMBER >= 3038000
        sqlite3_value* rhs = nullptr;
        // The right-hand value is known at planning time only from SQLite 3.38 on, and then only
        // when it is a constant.
        if (sqlite3_vtab_rhs_value(info, i, &rhs) == SQLITE_OK && rhs) {
            known = ReadValue(rhs, false, true);
            haveKnown = true;
        }
#endif
        item.Exact = data_->IsExactCondition(c.iColumn, item.Operation, binary, haveKnown ? &known : nullptr);
    }
    // With no usable condition, idxStr stays unset and idxNum stays 0, so Filter opens the source
    // without conditions.
    if (args == 0) return SQLITE_OK;
    double cost = 0;
    data_->PrepareConstraints(plan, cost);
    plan.SortItem = -1;
    if (data_->UseLocalIndexes())
        for (size_t i = 0; i < plan.Items.size(); ++i) {
            const auto& item = plan.Items[i];
            // The local index narrows the walk by this condition alone, so it must be exact.
            if (item.FieldIndex != vfNotUsed && item.SimpleType && item.Operation < voNotEqual && item.Exact) {
                plan.SortItem = int32_t(i);
                break;
            }
        }
    plan.LocalIndex = plan.SortItem >= 0 ? data_->GetLocalIndex(plan) : -1;
    for (int i = 0; i < info->nConstraint; ++i) {
        const auto& item = plan.Items[size_t(i)];
        info->aConstraintUsage[i].argvIndex = item.ArgIndex;
        // Inexact conditions stay with SQLite, which then checks every returned row again.
        info->aConstraintUsage[i].omit = item.FieldIndex != vfNotUsed && item.Exact ? 1 : 0;
    }
    // A plan without a local index is made 100 times dearer (cost 5 becomes 500), so SQLite
    // prefers plans that use one.
    if (plan.LocalIndex == -1) cost *= 100;
    info->estimatedCost = cost;
    info->idxNum = 1;
    // SQLite frees the text with the statement because needToFreeIdxStr is set, which is why it is
    // copied with sqlite3_malloc.
    info->idxStr = SQLiteCopy(EncodePlan(plan));
    if (!info->idxStr) throw Exception("Out of memory");
    info->needToFreeIdxStr = 1;
    return SQLITE_OK;
}

void TSQLiteVirtualTable::Filter(TSQLiteVirtualTableCursor& cursor, int planNumber, const char* planText, int argc,
                                 sqlite3_value** argv) {
    TVirtualConstraint& constraint = cursor.Constraint;
    // The constraint and position are reset first, so a failing decode leaves the cursor at its
    // end.
    constraint = TVirtualConstraint();
    cursor.Bookmark = -1;
    if (planNumber >= 1) {
        TVirtualConstraint plan;
        DecodePlan(planText, plan);
        constraint.SortItem = plan.SortItem;
        size_t next = 0;
        // Arguments 1..argc are matched in order with the next used item whose ArgIndex equals k,
        // and the walk stops at the first mismatch. For example, items [unused, field 3 with
        // argument 1, field 0 with argument 2] and argc 2 keep field 3 with argv[0] and field 0
        // with argv[1].
        for (int k = 1; k <= argc; ++k) {
            while (next < plan.Items.size() && plan.Items[next].FieldIndex == vfNotUsed) ++next;
            if (next >= plan.Items.size() || plan.Items[next].ArgIndex != k) break;
            TVirtualConstraintItem item = plan.Items[next++];
            item.Value = ReadValue(argv[k - 1], data_->IsNumericField(item.FieldIndex), true);
            constraint.Items.push_back(std::move(item));
        }
        // A sort item beyond the kept items falls back to item 0, or to -1 when no item was kept.
        if (constraint.SortItem >= int32_t(constraint.Items.size())) constraint.SortItem = constraint.Items.empty() ? -1 : 0;
        if (constraint.SortItem >= 0 && data_->UseLocalIndexes()) constraint.LocalIndex = data_->GetLocalIndex(constraint);
    }
    if (constraint.LocalIndex >= 0) {
        data_->PrepareConstraintValues(constraint);
        // The index decides alone which records the sort condition keeps, so it must answer
        // as SQLite does: a value of the key's own kind, and a key compared exactly (integer
        // or text keys; float and date keys compare with a tolerance).
        const auto& index = data_->LocalIndexes();
        // The index is dropped unless its number is in range, the sort condition's value got the
        // key's type, and the key is an integer, ANSI-string or wide-string key.
        const bool usable = constraint.LocalIndex >= 0 && size_t(constraint.LocalIndex) < index.size() &&
                            constraint.SortItem >= 0 && constraint.Items[size_t(constraint.SortItem)].ValueTyped &&
                            (index[size_t(constraint.LocalIndex)].second->IsIntegerKey() ||
                             index[size_t(constraint.LocalIndex)].second->IsAnsiStringKey() ||
                             index[size_t(constraint.LocalIndex)].second->IsWideStringKey());
        if (!usable) constraint.LocalIndex = -1;
    }
    // Open returns the first matching bookmark, or -1 when there is none.
    cursor.Bookmark = data_->Open(&constraint);
}

void TSQLiteVirtualTable::Reposition(TSQLiteVirtualTableCursor& cursor) {
    // All cursors share the source's single position, so it is moved only when another cursor left
    // it elsewhere.
    if (data_->GetBookmark() != cursor.Bookmark) data_->GotoBookmark(cursor.Bookmark);
}

void TSQLiteVirtualTable::Next(TSQLiteVirtualTableCursor& cursor) {
    cursor.Bookmark = data_->GetNextBookmark(cursor.Constraint, cursor.Bookmark);
}

void TSQLiteVirtualTable::Column(TSQLiteVirtualTableCursor& cursor, sqlite3_context* ctx, int column) {
    const TSQLiteConnection& conn = module_->Connection();
    const TSQLite3API& api = conn.API();
    // An ended cursor or an unknown column reads as NULL.
    if (cursor.Bookmark == -1 || column < 0 || size_t(column) >= data_->Fields().size()) {
        api.sqlite3_result_null(ctx);
        return;
    }
    // A column an UPDATE leaves as it is needs no value: its field is then not written back,
    // so that bytes the source cannot read stay as they are (and no memo is read for nothing).
    if (sqlite3_vtab_nochange(ctx)) return;
    Reposition(cursor);
    bool isNull = false;
    TFieldVariant value = data_->GetFieldValue(column, isNull);
    if (isNull) {
        api.sqlite3_result_null(ctx);
        return;
    }
    // SQLiteColumnValue converts the field's value by its type and scale into the kind SQLite
    // stores.
    const TFieldVariant shown = SQLiteColumnValue(data_->GetFieldType(column), data_->GetFieldScale(column), value);
    switch (shown.Kind()) {
    case TFieldVariant::vkInteger: api.sqlite3_result_int64(ctx, shown.AsInteger()); break;
    case TFieldVariant::vkFloat: api.sqlite3_result_double(ctx, shown.AsFloat()); break;
    case TFieldVariant::vkText: {
        const std::string text = conn.EncodeText(shown.AsText());
        // SQLITE_TRANSIENT makes SQLite copy the bytes, as `text` is local.
        api.sqlite3_result_text(ctx, text.data(), int(text.size()), SQLITE_TRANSIENT);
        break;
    }
    case TFieldVariant::vkBytes:
        api.sqlite3_result_blob(ctx, shown.AsText().data(), int(shown.AsText().size()), SQLITE_TRANSIENT);
        break;
    default: api.sqlite3_result_null(ctx);
    }
    // Freed after SQLite has taken its copy; a null value returns earlier without this call.
    data_->FreeFieldValue(value);
}

// A null argv[0] inserts. With one argument, the row argv[0] is deleted. Otherwise argv[2] onward
// are the column values, and argv[1] (the new rowid) is not read.
int TSQLiteVirtualTable::Update(int argc, sqlite3_value** argv, sqlite3_int64* rowid) {
    if (argc < 1) return SQLITE_MISUSE;
    const TSQLite3API& api = module_->Connection().API();
    const bool insert = api.sqlite3_value_type(argv[0]) == SQLITE_NULL;
    // A source that closed itself opens before it is positioned, so that opening cannot
    // move it off the row to change.
    if (!data_->Active()) data_->Open(nullptr);
    // The old rowid is the source's bookmark.
    if (!insert) data_->GotoBookmark(api.sqlite3_value_int64(argv[0]));
    if (argc == 1) {
        data_->DeleteRecord();
        *rowid = data_->GetBookmark();
    } else {
        // One array per table, reused from row to row: no allocation of its own per insert.
        std::vector<TVirtualValue>& values = updateValues_;
        // One value per column; for example, a 3-column table gives argc 5 and 3 values.
        values.resize(size_t(argc - 2));
        for (int i = 2; i < argc; ++i) {
            TVirtualValue& v = values[size_t(i - 2)];
            ReadValueInto(v, argv[i], false, false);
            // Unchanged is only set on updates, for columns SQLite reports as untouched.
            v.Unchanged = !insert && sqlite3_value_nochange(argv[i]);
        }
        if (insert) {
            data_->InsertRecord(values);
            // Local indexes are dropped after each change, as they may no longer match the
            // records.
            data_->ClearLocalIndexes();
            *rowid = data_->GetBookmark();
        } else {
            data_->EditRecord(values);
            data_->ClearLocalIndexes();
        }
    }
    // Closes only when the source asks for it and no cursor still reads from it.
    if (data_->CloseAfterUpdate() && cursors_.empty()) data_->Close();
    return SQLITE_OK;
}

TSQLiteVirtualTableCursor* TSQLiteVirtualTable::OpenCursor() {
    // The table owns the cursor, and xClose destroys it through CloseCursor.
    cursors_.push_back(std::make_unique<TSQLiteVirtualTableCursor>(this));
    return cursors_.back().get();
}

void TSQLiteVirtualTable::CloseCursor(TSQLiteVirtualTableCursor* cursor) {
    auto it = std::find_if(cursors_.begin(), cursors_.end(), [&](const auto& p) { return p.get() == cursor; });
    if (it != cursors_.end()) cursors_.erase(it);
    // The source is closed only when it asks for that and the last cursor has gone.
    if (!data_->CloseOnLastCursor() || !cursors_.empty()) return;
    try {
        data_->Close();
    } catch (...) {
        // Only the first failure is kept; later ones are dropped until Sync raises it.
        if (!closeFailure_) closeFailure_ = std::current_exception();
    }
}

void TSQLiteVirtualTable::Sync() {
    // exchange clears the kept failure before rethrowing, so it is raised once.
    if (closeFailure_) std::rethrow_exception(std::exchange(closeFailure_, nullptr));
    data_->Flush();
}

// ---------------------------------------------------------------------------------------
// Registry

namespace {
bool SameName(const std::string& a, const std::string& b) { return SameText(a, b); }
}  // namespace

TSQLiteVirtualTable* TSQLiteVirtualTables::Find(const std::string& schemaName, const std::string& tableName) const {
    for (const auto& t : items_)
        if (SameName(t->SchemaName(), schemaName) && SameName(t->TableName(), tableName)) return t.get();
    return nullptr;
}

void TSQLiteVirtualTables::Remove(TSQLiteVirtualTable* table) {
    auto it = std::find_if(items_.begin(), items_.end(), [&](const auto& p) { return p.get() == table; });
    // Destroys the table object, whose destructor detaches any records SQLite still holds.
    if (it != items_.end()) items_.erase(it);
}

// ---------------------------------------------------------------------------------------
// Module

TSQLiteModule::TSQLiteModule(TSQLiteConnection* connection, std::string moduleName,
                             const std::vector<std::string>* customTypes)
    : connection_(connection), moduleName_(std::move(moduleName)), customTypes_(customTypes) {
    // Version 2: SQLite tells the tables of its savepoints, so that ROLLBACK TO (and a failed
    // statement inside a transaction) undoes what they changed since.
    record_.iVersion = 2;
    record_.xCreate = xCreate;
    record_.xConnect = xConnect;
    record_.xBestIndex = xBestIndex;
    record_.xDisconnect = xDisconnect;
    record_.xDestroy = xDestroy;
    record_.xOpen = xOpen;
    record_.xClose = xClose;
    record_.xFilter = xFilter;
    record_.xNext = xNext;
    record_.xEof = xEof;
    record_.xColumn = xColumn;
    record_.xRowid = xRowid;
    record_.xUpdate = xUpdate;
    // Begin, commit and rollback map one-to-one onto the source's transaction calls.
    record_.xBegin = Transaction<&TVirtualData::StartTransaction>;
    record_.xSync = xSync;
    record_.xCommit = Transaction<&TVirtualData::Commit>;
    record_.xRollback = Transaction<&TVirtualData::Rollback>;
    record_.xFindFunction = xFindFunction;
    record_.xRename = xRename;
    record_.xSavepoint = SavepointStep<&TVirtualData::Savepoint>;
    record_.xRelease = SavepointStep<&TVirtualData::Release>;
    record_.xRollbackTo = SavepointStep<&TVirtualData::RollbackTo>;
}

TSQLiteModule::~TSQLiteModule() = default;

const std::vector<std::string>& TSQLiteModule::CustomTypes() const {
    // Without a list from the caller, a shared empty list is returned.
    static const std::vector<std::string> none;
    return customTypes_ ? *customTypes_ : none;
}

void TSQLiteModule::RegisterModule() {
    TSQLite3API& api = connection_->API();
    // `this` travels as SQLite's aux pointer and comes back in xCreate and xConnect.
    connection_->CheckResult(
        api.sqlite3_create_module(connection_->Handle(), connection_->EncodeText(moduleName_).c_str(), &record_, this));
}

int TSQLiteModule::ConnectTable(int argc, const char* const* argv, sqlite3_vtab** vtab, char** errMsg,
                                bool created) {
    *vtab = nullptr;
    *errMsg = nullptr;
    TSQLiteVirtualTable* table = nullptr;
    sqlite3_vtab* record = nullptr;
    try {
        std::vector<std::string> args;
        // SQLite passes the module name, the database name and the table name first; a null
        // argument is read as empty text.
        for (int i = 0; i < argc; ++i) args.push_back(connection_->DecodeText(argv[i] ? argv[i] : ""));
        if (args.size() < 3) return SQLITE_ERROR;
        // The "main" schema is looked up as an empty schema name, and other names are quoted if
        // needed before the lookup.
        const std::string schema = SameText(args[1], "main") ? std::string() : connection_->QuoteNameIfNeeded(args[1]);
        const std::string name = connection_->QuoteNameIfNeeded(args[2]);
        table = tables_.Find(schema, name);
        // Only tables already in the registry can be created or connected.
        if (!table) return SQLITE_ERROR;
        record = table->NewRecord();
        table->DeclareTable(connection_->Handle());
        // When SQLite is inside a transaction (autocommit off), a newly created table also starts
        // a transaction on its source.
        if (created && connection_->API().sqlite3_get_autocommit(connection_->Handle()) == 0)
            table->Data().StartTransaction();
        *vtab = record;
        return SQLITE_OK;
    } catch (const ESQLiteError& e) {
        // On failure the record goes through xDisconnect, which removes it from the table's list
        // and frees it.
        if (record) xDisconnect(record);
        *errMsg = SQLiteCopy(connection_->EncodeText(e.what()));
        // SQLite's own error code is kept; a zero code becomes SQLITE_ERROR.
        return e.ErrorCode() ? e.ErrorCode() : SQLITE_ERROR;
    } catch (const std::exception& e) {
        if (record) xDisconnect(record);
        *errMsg = SQLiteCopy(connection_->EncodeText(e.what()));
        return SQLITE_ERROR;
    }
}
