// UDBFDBase.h — the object for one DBF table file: its variant, options, header and field
// descriptors, the open table, memo and index files, and the current record. This class is
// the dBase III table; the other variants derive from it and override its virtual slots.
// Where each field lies in a record is a TDBFRecordLayout; the head of the file is read by
// the functions of UDBFTableHead.h.
// Usage: construct for a folder and table name, then Prepare + Open to read, or CreateTable.
// Records are counted from 0 and fields from 0. Text in and out is UTF-8; the table's code
// page applies only to the bytes in the files.
// Threads: no lock. A table object, with its memo and index files, is used by one thread at a
// time; two objects over the same file are kept apart by the file locks, not by threads.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "UDBFConsts.h"
#include "UDBFIndexFile.h"
#include "UDBFIndexKey.h"
#include "UDBFKeyExpression.h"
#include "UDBFMemoFile.h"
#include "UDBFRecordLayout.h"
#include "UDBFStream.h"
#include "UException.h"
#include "UFormatSettings.h"
#include "UTableMembers.h"
#include "UVirtualValue.h"

// A value that does not fit its field (bad text, impossible date, number too wide,
// character missing from the code page): the row is refused, the table stays usable.
class EDBFDataError : public EConvertError {
public:
    using EConvertError::EConvertError;
};

struct TDBFFileMode {
    TDBFFileAccess Access = faRead;
    TDBFFileLock Lock = flNone;
};

struct TDBFTransactionBuffer {
    int32_t RecNo = 0;
    TDBFTransactionAction Action = trActionInsert;
    std::vector<uint8_t> Buffer;  // the record before an edit
};

class TDBFDBase;
class TDBFRewrite;
using TDBFTableClass = std::unique_ptr<TDBFDBase> (*)(const std::string& database, const std::string& tableName);

class TDBFDBase {
public:
    // `database` is the folder; ".DBF" is added to a table name without extension.
    TDBFDBase(const std::string& database, const std::string& tableName);
    virtual ~TDBFDBase();
    TDBFDBase(const TDBFDBase&) = delete;
    TDBFDBase& operator=(const TDBFDBase&) = delete;

    // The table class of a variant. dfAuto throws "Unknown DBFFormat dfAuto"; a variant whose
    // class is not registered throws the same message.
    static TDBFTableClass GetFileClass(TDBFFormat format);
    // Installs the class of a variant (the variant units register theirs at start-up).
    static void RegisterFileClass(TDBFFormat format, TDBFTableClass tableClass);
    template <class T>
    static std::unique_ptr<TDBFDBase> MakeTable(const std::string& database, const std::string& tableName) {
        return std::make_unique<T>(database, tableName);
    }
    // The variant a file's version byte stands for (dfAuto when unknown).
    static TDBFFormat FormatOfVersionByte(uint8_t version);

    // --- Structure, open and create -------------------------------------------------------
    // Reads the structure (header and descriptors) on every call; no file stays open.
    virtual void Prepare();
    // Opens the table file (and memo and index files) for records; runs Prepare first when
    // the structure has not been read yet. A writer locks the files as the connect mode says
    // and drops records past the header's count; a damaged table (shorter than its count) is
    // refused for writing (EInOutError, EROFS), and so is a table whose production index this
    // program cannot keep current (EFormatError naming the file or tag; see IndexRefusal).
    virtual bool Open(bool forceReadOnly, bool forceExclusive);
    // Writes what is buffered (memo and index files first, then the records, then the header
    // that counts them) and releases the files. Raises EInOutError naming the system's reason
    // and the records the table keeps; the files are released in any case.
    void Close();
    bool Active() const { return stream_ != nullptr; }
    // Writes what is buffered, in the order of Close, and keeps the files open.
    void Flush();
    void ReadHeader();
    TDBFFileMode GetFileMode(bool forceReadOnly, bool forceExclusive) const;
    void OpenMemoFile();
    void OpenIndexFile();

    // Writes a new table with its memo file and, for key constraints of the variants that
    // have one, its production index. Throws EFormatError for a definition the variant cannot
    // hold (types, widths, field count, record length, keys).
    void CreateTable(const std::string& database, const std::string& tableName, const TTableMembers& members);
    // Deletes the table with its memo and index files. A missing table file is an error.
    void DropTable();

    // --- Maintenance (UDBFDBaseMaintain.cpp) ------------------------------------------------
    // Removes every record: a new table with the same header bytes and no record, an empty
    // memo file and an index file whose tags hold no key replace the old set (TDBFRewrite).
    // Takes the table's exclusive lock (EInOutError when another program holds the table),
    // refuses to start without the free space the new files need, and leaves the table open.
    void ZapTable();
    // Rebuilds every tag of the production index from the records, in a new index file that
    // replaces the old one (TDBFRewrite); the tags keep their definitions. A table without a
    // production index is left as it is. Locks, space and state as ZapTable.
    void ReindexTable();
    // Drops the records marked deleted (`packDbf`) and/or copies into a new memo file only the
    // values the records kept still refer to (`packMemo`; both false mean both), in new files
    // that replace the old set; a pack of the records rebuilds every tag. Locks, space and
    // state as ZapTable.
    void PackTable(bool packMemo, bool packDbf);
    // Adds tag `tagName` keyed by the xBase `expression` to the production index (created when
    // the table has none), in a new index file built from the records that replaces the old
    // one. Throws EFormatError for a variant without a production index, a tag name the index
    // cannot hold or that is taken, and an expression the table cannot key.
    void AlterTableCreateIndex(const std::string& tagName, const std::string& expression, bool descending);
    // Deletes tag `tagName` (EFormatError when there is none); the index file goes with its
    // last tag, after the header stops announcing it.
    void AlterTableDropIndex(const std::string& tagName);
    // Adds, drops or changes the one column of `members` (UDBFDBaseAlter.cpp): every record is
    // written in the new layout into a new table beside the old one, kept fields byte for byte,
    // memo values copied, the changed field's values converted (a value that does not convert
    // stops the statement, naming the record, and the table stays as it was); an added field
    // takes its DEFAULT. Tags follow: a key constraint of an added field gets a tag, tags on a
    // dropped field are deleted, a tag the changed field cannot key stops the statement. The
    // memo file goes with the last memo field and comes with the first. Throws EFormatError
    // for a missing or repeated field, a layout the variant cannot hold, and dBase VII tables.
    // Locks, space and state as ZapTable.
    virtual void AlterTable(TAlterOperation operation, const TTableMembers& members);
    // Writes beside the open table the new set of a table emptied: a table file with the same
    // header bytes and no record (written first, see TDBFRewrite), an index file whose tags
    // hold no key and an empty memo file, and registers them with `rewrite` (index, memo,
    // table). Refuses to start without the free space they need. The table stays open.
    void BuildEmptySet(TDBFRewrite& rewrite);
    // Makes this object the new set that a TDBFRewrite of the table renames over it: the
    // table, memo and index files it reads, writes and creates are TDBFRewrite::NewPath of the
    // table's own, so that each replaces its namesake. Call before Prepare; OwnFileName stays
    // the table's own file.
    void UseNewSet();
    bool IsNewSet() const { return !ownFileName_.empty(); }
    const std::string& OwnFileName() const { return IsNewSet() ? ownFileName_ : fileName_; }

    // --- Fields ------------------------------------------------------------------------------
    int GetFieldCount() const;
    int FieldCount() const { return fieldCount_; }
    const uint8_t* GetField(int fieldNo) const;
    // First field whose name equals `name` without regard to case; -1 when none.
    int GetFieldNo(const std::string& name) const;
    bool GetFieldIsKey(int fieldNo) const;
    // The provider's type code of a field (2501 text, 2515 number, ...; see DescribeField).
    virtual int GetFieldDbfType(int fieldNo) const;
    int FieldOffset(int fieldNo) const { return layout_.OffsetAt(fieldNo); }
    int FieldLength(int fieldNo) const { return layout_.LengthAt(fieldNo); }

    virtual bool IsNullFlagsField(int fieldNo) const;
    virtual bool IsSupportedFieldType(char letter) const;
    // Whether a field of that letter and descriptor flags may be without a value (NULL). A
    // dBase field keeps no null flag: its blanks are its null. Visual FoxPro says it in the
    // flags, and auto-increment fields always hold a value.
    virtual bool FlagsAllowNull(char letter, uint8_t flags) const;
    virtual bool IsIndexableFieldType(char letter) const;
    virtual char GetFieldType(int fieldNo) const;
    virtual uint8_t GetFieldLength(int fieldNo) const;
    virtual uint8_t GetFieldNumDecimal(int fieldNo) const;
    virtual uint8_t GetFieldFlags(int fieldNo) const;
    virtual bool GetFieldNullable(int fieldNo) const;
    virtual bool GetFieldTypeIsMemo(char letter) const;
    virtual std::string GetFieldName(int fieldNo) const;
    virtual void DescribeField(int fieldNo, int& idx, TVirtualFieldDesc& fieldDesc) const;
    virtual int GetNullableFieldCount() const;
    virtual int GetNullFlagsLength(int nullableFieldCount) const;

    virtual TDBFMemoClass GetMemoClass() const;
    virtual std::string GetMemoExt() const;
    virtual std::string GetIndexExt() const;

    // --- Records ----------------------------------------------------------------------------
    int32_t GetRecordCount() const;
    void SetRecordCount(int32_t value);
    int32_t RecNo() const { return currentRecNo_; }
    void SetRecno(int32_t value) { currentRecNo_ = value; }
    void First();
    void Next();
    bool Eof() const;
    // Reads the current record into the buffer; false when there is none.
    bool ReadRecord();
    void SeekCurrentRecord();
    void WriteCurrentRecord();
    bool RecordDeleted() const;
    void SetRecordDeleted(bool value);
    // Appends a record made from one value per field (in field order). A value that does
    // not fit its field throws EDBFDataError and writes nothing. Values of auto-increment
    // fields are handed back in `values`.
    void InsertRecord(std::vector<TVirtualValue>& values);
    // Rewrites the current record; a field whose value is Unchanged keeps its bytes.
    void EditRecord(std::vector<TVirtualValue>& values);
    // While set, every insert, edit and delete is kept in the transaction list.
    bool InTransaction() const { return inTransaction_; }
    void SetInTransaction(bool value) { inTransaction_ = value; }
    void ClearTransactionData() { transactionData_.clear(); }
    size_t TransactionSize() const { return transactionData_.size(); }
    // Undoes the entries of the transaction list from `mark` on, the last first, and drops
    // them: records appended last are cut off the table (marked deleted where an index holds
    // their keys), edited records get their bytes back and deleted ones are live again.
    void RollbackTransactionTo(size_t mark);
    void RollbackTransaction() { RollbackTransactionTo(0); }
    const std::vector<uint8_t>& CurrentRecordBuffer() const { return recordBuffer_; }
    // The ValueType of a variant read from a field (1 integer, 2 float or date, 3 text,
    // 6 binary, 0 otherwise).
    static uint8_t ValueTypeOfVariant(const TFieldVariant& value);

    // --- Field values ------------------------------------------------------------------------
    virtual void SetFieldValue(int fieldNo, TVirtualValue& value, bool generateAutoInc);
    // The value of a field of the current record: null for a field without a value (blanks,
    // no memo block, an empty binary form). Bytes that cannot be read raise EDBFDataError
    // (RaiseDataError), or with IgnoreDataErrors read as an unassigned (empty) variant.
    virtual TFieldVariant GetFieldValue(int fieldNo);
    virtual bool GetFieldNull(int fieldNo);
    virtual double GetFieldAsFloat(int fieldNo, bool forceIgnoreErrors);
    std::string GetFieldAsString(int fieldNo) const;
    virtual void SetMemoBlockNo(int fieldNo, uint32_t blockNo, uint32_t length);
    // The memo reference of field `fieldNo` in the current record: its first block and (where
    // the record keeps it) its length; false when the field holds none or an unreadable one.
    virtual bool GetMemoBlockNo(int fieldNo, uint32_t& blockNo, uint32_t& length) const;
    virtual bool VirtualContainsValue(const TVirtualValue& value) const;
    // The key bytes that a value of field `fieldNo` has in tag `idxNo` (a search key); empty
    // when the table has no such tag or the value cannot be a key of it.
    virtual std::string GetIndexKeyData(const TVirtualValue& value, int fieldNo, int idxNo);
    // Throws EDBFDataError "Invalid data for the field ...", with `reason` on a further line.
    [[noreturn]] void RaiseDataError(int fieldNo, const std::string& reason = std::string()) const;
    // A date-time from ISO text ("yyyy-mm-dd", optionally " hh:mm:ss"); false when none.
    bool ParseTableDateTime(const std::string& text, TDateTime& result) const;

    // --- Production index (UDBFDBaseIndex.cpp) ---------------------------------------------
    // The kind of production index the variant keeps (itNDX: none).
    virtual TIndexFileType ProductionIndexKind() const { return itNDX; }
    // A tag over this table's fields: key type and length come from the field, or from the
    // expression's value for a blank record. Throws EFormatError for a field type that cannot
    // be indexed or an expression the table cannot evaluate.
    TDBFTagDef MakeTagDef(const std::string& name, const std::string& expression,
                          const std::string& condition = std::string(), bool descending = false,
                          bool unique = false);
    // Writes a new index file of the variant's kind at `path` with `tags`, keyed from every
    // counted record (the way to rebuild an index file beside the old one); with `liveOnly`,
    // from the records not deleted, numbered as a pack leaves them. The table must be open;
    // the file is complete and closed on return.
    void BuildIndexFile(const std::string& path, const std::vector<TDBFTagDef>& tags, bool liveOnly = false);
    // Why this program would not write the table because of its production index; empty
    // when it may (IgnoreIndexErrors lets the writes through anyway).
    const std::string& IndexRefusal() const { return indexRefusal_; }
    // The tag whose keys are field `fieldNo` alone and that a search may trust; -1 when none.
    int SearchTagOfField(int fieldNo);
    // The keys of the current record (read into the buffer) in tag `idxNo`; false when the
    // tag's FOR condition leaves the record out or the tag is not kept by this program.
    bool CurrentRecordKey(int idxNo, std::string& key);

    // --- Options --------------------------------------------------------------------------
    const std::string& FileName() const { return fileName_; }
    TDBFFormat DBFFormat() const { return dbfFormat_; }
    TDBFIndexFile* IndexFile() const { return indexFile_.get(); }
    TDBFMemoFile* MemoFile() const { return memo_.get(); }
    bool ForceReadOnly() const { return forceReadOnly_; }
    bool ForceExclusive() const { return forceExclusive_; }
    // The code page of character data: the forced one, else the header's, else the
    // system ANSI code page.
    int FileEncoding() const;
    TDBFCodePage CodePage() const { return codePage_; }
    void SetCodePage(TDBFCodePage value) { codePage_ = value; }
    TDBFConnectMode ConnectMode() const { return connectMode_; }
    void SetConnectMode(TDBFConnectMode value) { connectMode_ = value; }
    TDBFIdentifierCase IdentifierCase() const { return identifierCase_; }
    void SetIdentifierCase(TDBFIdentifierCase value) { identifierCase_ = value; }
    bool IgnoreDataErrors() const { return ignoreDataErrors_; }
    void SetIgnoreDataErrors(bool value) { ignoreDataErrors_ = value; }
    bool IgnoreMetadataErrors() const { return ignoreMetadataErrors_; }
    void SetIgnoreMetadataErrors(bool value) { ignoreMetadataErrors_ = value; }
    bool AllFieldsAsNullable() const { return allFieldsAsNullable_; }
    void SetAllFieldsAsNullable(bool value) { allFieldsAsNullable_ = value; }
    bool HasDbtMemoFiles() const { return hasDbtMemoFiles_; }
    const uint8_t* Header() const { return header_.data(); }
    // Replaces the open table stream (a pack swaps in the rebuilt file); returns the old one.
    std::unique_ptr<TDBFStream> SetStream(std::unique_ptr<TDBFStream> stream) {
        std::swap(stream, stream_);
        return stream;
    }

protected:
    // --- Slots the variants override ---------------------------------------------------------
    virtual void FillFieldDescriptor(uint8_t* descriptor, const TColumnInfo& column, int& recordLength);
    // Splits a column's type text such as "numeric(12,2)" into "NUMERIC", 12 and 2; without
    // parentheses the column's own length and scale stay. False for a malformed text.
    static bool SplitColumnType(const TColumnInfo& column, std::string& name, int& length, int& scale);
    // SplitColumnType, or EFormatError naming the field and the table.
    void SplitColumnTypeOrFail(const TColumnInfo& column, std::string& name, int& length, int& scale) const;
    virtual void SetFieldIndexFlag(uint8_t* descriptor, const TConstraintInfo* constraint);
    virtual void SetHeaderMemoFlag(bool hasMemo);
    // Opens the index the header announces, compiles its tags, and decides IndexRefusal.
    void OpenProductionIndex();
    // Creates the production index for `fields` (number and tag name) of a new table.
    void CreateProductionIndex(const std::vector<std::pair<int, std::string>>& fields);
    // Fills the record buffer with the variant's blank record (blanks; binary fields and
    // null flags in their empty form).
    virtual void InitRecordBuffer();
    // Limits of the variant's CREATE: fields, record length, characters of a field name.
    virtual int MaxFieldCount() const { return 128; }
    virtual int MaxRecordLength() const { return 4000; }
    virtual int MaxFieldNameLength() const { return 10; }
    // The version byte (before the memo mark) and header year that CreateTable writes.
    virtual uint8_t BaseVersionByte() const;
    virtual int HeaderYear(int year) const;
    // Length of the descriptor block with its terminator (Visual FoxPro enlarges it).
    virtual size_t DescriptorBlockLength(size_t terminatedLength) const;
    // Whether the files have dBase VII's structure: a 68-byte header with a language-driver
    // name, and 48-byte field descriptors.
    virtual bool Level7Structure() const { return false; }
    // Whether the header just read marks a memo file (bit 7 of the version byte here).
    virtual bool HeaderMarksMemo() const;
    // The code page the header names, and the one a new table records: the chosen one, else
    // the system's ANSI code page.
    virtual int HeaderCodePage() const;
    virtual TDBFCodePage NewTableCodePage() const;
    // Records `codePage` in the header of a new table (the language-driver byte here).
    virtual void PutHeaderCodePage(TDBFCodePage codePage);
    // Whether the descriptors mark each field that a tag keys alone (dBase IV and V).
    virtual bool MarksKeyedFields() const { return false; }
    // Whether a table without records still ends in the end-of-file byte (all but Visual FoxPro).
    virtual bool EndMarkerWithoutRecords() const { return true; }
    // Length of a field in the structure check of Prepare; throws for a wrong one.
    virtual void CheckFieldSize(int fieldNo, char letter, int length);
    [[noreturn]] void RaiseWrongFieldSize(int fieldNo, char letter, int length) const;

    // A tag name made of what MDX and CDX files accept in one (letters, digits, '_'), upper case.
    static std::string TagNameOf(const std::string& name);
    // --- Index keys (UDBFDBaseIndex.cpp) ------------------------------------------------------
    // How each tag of the open index gets its keys.
    struct TTagKeys {
        int FieldNo = -1;  // the single field of the key; -1 for an expression
        char KeyType = 0;
        std::unique_ptr<TDBFKeyExpression> Expression, Condition;
        bool Nullable = false;   // keys carry a null-flag byte
        std::string Unkept;      // why this program cannot keep the tag; empty when it can
    };
    // The keys of the record in the buffer: one per tag, empty where the tag takes no key (its
    // FOR condition leaves the record out, or this program does not keep the tag).
    std::vector<std::string> RecordKeys();
    // Refuses (EDBFDataError) a key that a candidate tag holds for another live record, and
    // drops the keys that unique tags hold already; `self` is the record's own number.
    void CheckUniqueKeys(std::vector<std::string>& keys, uint32_t self);
    // Whether a record other than `self` holds the entry of `key` in tag `idxNo` and still has
    // that key.
    bool KeyHeldByOther(int idxNo, const std::string& key, uint32_t self);
    // Before record `recNo` changes from keys `before` to `after`: a unique tag's key that the
    // record held and leaves passes to the first other record that has it, so that the tag
    // keeps every key some record has (a scan of the table when the tag knows no other).
    void PassUniqueKeys(const std::vector<std::string>& before, const std::vector<std::string>& after, uint32_t recNo);
    // Adds `keys` for record `recNo`.
    void AddKeys(const std::vector<std::string>& keys, uint32_t recNo);
    // Keys of `before` that `after` does not have, removed once the record is on disk.
    void RetireKeys(const std::vector<std::string>& before, const std::vector<std::string>& after, uint32_t recNo);
    void ApplyStaleKeys();
    TTagKeys CompileTag(const TDBFTagInfo& tag, TIndexFileType kind);
    bool TagKey(const TDBFTagInfo& tag, const TTagKeys& keys, TIndexFileType kind, std::string& key);
    int FieldOfExpression(const std::string& expression) const;
    std::vector<std::string> UpperFieldNames() const;
    // A field's value as key expressions see it: text with its blanks, blank numbers 0,
    // blank dates null.
    TFieldVariant FieldValueForKey(int fieldNo);
    TIndexKeyValue KeyValueOfField(int fieldNo, char keyType);
    // Throws EDBFDataError for text the table's code page cannot hold.
    TIndexKeyValue KeyValueOfVariant(const TFieldVariant& value, char keyType) const;
    TDBFIndexFileOptions IndexFileOptions() const;
    std::unique_ptr<TDBFIndexFile> CreateIndexFileAt(const std::string& path) const;

    void WriteHeader();
    void WriteFieldDescriptor(int fieldNo);
    // The flush-first hook of the table stream: memo and index files reach the disk before
    // any record that points into them.
    void FlushCompanions();
    // The message of a write refused because of the production index.
    std::string WriteRefusal() const;
    // Drops the files without writing (after a failure, or once Close has written).
    void Release();
    // --- Rewrites (UDBFDBaseMaintain.cpp) ---------------------------------------------------
    // Opens the table for writing with its exclusive lock, closing it first when open.
    void OpenForRewrite();
    // Forgets the replaced files and opens the new set for writing.
    void ReopenAfterRewrite();
    // The header and descriptor block as they stand on disk (dataOffset bytes).
    std::vector<uint8_t> ReadHeadBytes();
    // The definitions of the open index's tags; empty without an index.
    std::vector<TDBFTagDef> IndexTags() const;
    // Copies the memo values of the record in the buffer (record `recNo`) into `target` and
    // points the buffer's references at the copies. A reference the memo file cannot serve
    // raises EFormatError naming the record and field.
    void CopyMemoValues(TDBFMemoFile& target, int32_t recNo);
    // A new memo file at TDBFRewrite::NewPath(`memoName`) with that file's header bytes and no
    // value, of this table's memo class.
    std::unique_ptr<TDBFMemoFile> EmptyMemoBeside(const std::string& memoName);
    // One field of an altered layout: its descriptor, the old field it takes its values from
    // (-1 for none), whether they are converted rather than copied, and its length.
    struct TAlterField {
        std::vector<uint8_t> Descriptor;
        int Source = -1;
        bool Converted = false;
        int Length = 0;
    };
    std::vector<TAlterField> AlterLayout(TAlterOperation operation, const TColumnInfo& column);
    // Adds to an altered layout what the variant keeps beside the fields (Visual FoxPro: the
    // null-flags field and each field's offset).
    virtual void CompleteAlterLayout(std::vector<TAlterField>& layout) const { (void)layout; }
    // The header and descriptor block of the altered layout, counting no record.
    std::vector<uint8_t> AlterHead(const std::vector<uint8_t>& oldHead, const std::vector<TAlterField>& layout,
                                   bool hasMemo, bool indexed);
    std::vector<TDBFTagDef> AlterTags(TDBFDBase& altered, TAlterOperation operation, const TTableMembers& members,
                                      int newFieldNo);
    // Fills `altered`'s record buffer from the record in this one's.
    void AlterRecord(TDBFDBase& altered, const std::vector<TAlterField>& layout, TDBFMemoFile* memo,
                     const TColumnInfo& column);
    // Gives field `to` of this record the null and length marks field `from` has in `source`'s
    // record (Visual FoxPro keeps them in its null flags; the other variants have none).
    virtual void CopyFieldFlags(const TDBFDBase& source, int from, int to) {
        (void)source, (void)from, (void)to;
    }
    // Sets or clears the header's production-index mark (and dBase IV's mark of each field a
    // tag of `tags` keys alone) and reopens the table when a mark changed.
    void MarkProductionIndex(bool on, const std::vector<TDBFTagDef>& tags);
    // A write failure with the count of records the table keeps on disk added.
    EInOutError WithRecordsKept(const EInOutError& e) const;
    std::string TornMessage(int32_t counted, int32_t whole) const;
    // Checks and trims a table just opened for writing.
    void PrepareForWriting();
    static void DeleteFileChecked(const std::string& name);
    char FieldTypeByName(const std::string& typeName, const std::string& fieldName) const;
    void AddIndexField(std::vector<std::pair<int, std::string>>& list, int fieldNo, const std::string& indexName);
    std::string CompanionFileName(const std::string& ext, bool mustExist) const;
    // Encodes UTF-8 in the table's code page; throws EDBFDataError naming the field.
    std::string EncodeText(int fieldNo, const std::string& text) const;
    std::string DecodeText(const uint8_t* bytes, size_t count) const;
    std::string ValueText(const TVirtualValue& value) const;
    // Fields whose values live in the memo file: the memo types, G in every variant, and B
    // where it is not the 8-byte double. A table with such a field always has a memo file.
    virtual bool FieldStoredInMemo(char letter) const;
    bool FieldUsesMemo(int fieldNo) const { return FieldStoredInMemo(GetFieldType(fieldNo)); }
    void SetNumericField(int fieldNo, const TVirtualValue& value);
    void SetDateField(int fieldNo, const TVirtualValue& value);
    void SetLogicalField(int fieldNo, const TVirtualValue& value);
    void SetCharField(int fieldNo, const TVirtualValue& value);
    void SetMemoField(int fieldNo, const TVirtualValue& value, bool compareOld);
    TFieldVariant ReadMemoField(int fieldNo, uint32_t block, uint32_t length);
    uint8_t* FieldBytes(int fieldNo) { return recordBuffer_.data() + layout_.Offset(fieldNo); }
    const uint8_t* FieldBytes(int fieldNo) const { return recordBuffer_.data() + layout_.Offset(fieldNo); }
    void CheckFieldNo(int fieldNo) const;

    TDBFFormat dbfFormat_ = dfdBaseIII;
    std::string fileName_;
    // The table's own file while this object is its new set (UseNewSet); empty otherwise.
    std::string ownFileName_;
    std::unique_ptr<TDBFStream> stream_;
    std::unique_ptr<TDBFMemoFile> memo_;
    std::vector<uint8_t> fields_;
    int fieldCount_ = 0;
    int fieldSize_ = 32;
    TDBFRecordLayout layout_;  // where each field lies in recordBuffer_
    std::vector<bool> keyFields_;
    std::vector<uint8_t> header_;
    int headerSize_ = 32;
    int32_t currentRecNo_ = -1;
    std::vector<uint8_t> recordBuffer_;
    bool hasDbtMemoFiles_ = false;
    TFormatSettings dateTimeFormatSettings_;
    TIndexFileType indexFileType_ = itNDX;
    std::unique_ptr<TDBFIndexFile> indexFile_;
    std::vector<TTagKeys> tagKeys_;
    std::string indexRefusal_;
    // Keys of a record's old value, removed once the record that replaced it is on disk.
    struct TStaleKey {
        int Tag;
        uint32_t RecNo;
        std::string Key;
    };
    std::vector<TStaleKey> staleKeys_;
    std::vector<TDBFDBase7StandardDescriptor> constraints_;
    int64_t propDataOffs_ = 0;
    bool inTransaction_ = false;
    std::vector<TDBFTransactionBuffer> transactionData_;
    TDBFCodePage codePage_ = dpDefault;
    int encoding_ = 0;  // code page of character data; 0 for the system ANSI code page
    int textCodePage_ = 0;  // encoding_ resolved (the ANSI code page looked up once)
    TDBFConnectMode connectMode_ = cmShared;
    bool forceReadOnly_ = false, forceExclusive_ = false;
    bool ignoreDataErrors_ = false;
    bool ignoreMetadataErrors_ = false;
    bool hasDeletedFlag_ = true;
    int64_t savedPosition_ = 0;
    TDBFIdentifierCase identifierCase_ = icOriginal;
    bool allFieldsAsNullable_ = false;
    bool structureRead_ = false;
    uint64_t fileSize_ = 0;
    uint32_t recordsOnDisk_ = 0;  // the header's count when the file was last read
    bool torn_ = false;           // shorter than its count: read whole records only, never written
    int32_t tornCount_ = 0;       // the count a torn file's header holds
};
