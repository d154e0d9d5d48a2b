// UVirtualLocalIndex.h — an index a record source builds in memory to serve a filter from a
// sorted list of records: one item per record, sorted on one field's key, searched for the
// first item satisfying the filter's sort condition, then walked along the run of matches.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "UVirtualValue.h"

class TVirtualData;
struct TVirtualConstraint;

// Reads the key an index item holds. The base answers 0, 0.0 and empty texts.
class TFieldAccessor {
public:
    virtual ~TFieldAccessor() = default;
    virtual int64_t AsInteger(int fieldNo, const void* buffer) const { (void)fieldNo; (void)buffer; return 0; }
    virtual double AsFloat(int fieldNo, const void* buffer) const { (void)fieldNo; (void)buffer; return 0; }
    virtual std::string AsAnsiString(int fieldNo, const void* buffer) const { (void)fieldNo; (void)buffer; return {}; }
    virtual std::string AsWideString(int fieldNo, const void* buffer) const { (void)fieldNo; (void)buffer; return {}; }
};

class TVirtualLocalIndex {
public:
    // `data` is not owned; `capacity` reserves room for that many items.
    TVirtualLocalIndex(TVirtualData* data, size_t capacity);
    virtual ~TVirtualLocalIndex() = default;
    TVirtualLocalIndex(const TVirtualLocalIndex&) = delete;
    TVirtualLocalIndex& operator=(const TVirtualLocalIndex&) = delete;

    size_t Count() const { return items_.size(); }
    void* GetItems(size_t index) const { return items_.at(index); }
    // Items are owned by the descendant; the list only points at them.
    void AddItem(void* item) { items_.push_back(item); }
    void RemoveItem(const void* item);

    // The record source's number of the field at `fieldIndex`.
    virtual int GetFieldNo(int fieldIndex) const = 0;
    // The buffer handed to the field accessor for an item.
    virtual const void* GetItemBuffer(const void* item) const = 0;
    // -1, 0, 1; records the null state of both keys in Null1/Null2.
    virtual int CompareItems(const void* item1, const void* item2) = 0;
    virtual bool IsIntegerKey() const = 0;
    virtual bool IsDateKey() const = 0;
    virtual bool IsFloatKey() const = 0;
    virtual bool IsAnsiStringKey() const = 0;
    virtual bool IsWideStringKey() const = 0;

    // Sorts ascending on the field's key; null keys come first, FirstNotNull marks the rest.
    virtual void Sort(int fieldIndex);
    // The first position whose key satisfies the sort condition; -1 when none.
    virtual int FindFirst(TVirtualConstraint& constraint);
    // `position` when its key still satisfies the sort condition, else -1.
    int FindNext(int position, TVirtualConstraint& constraint);

    int FirstNotNull() const { return firstNotNull_; }
    int FieldNo() const { return fieldNo_; }
    void SetFieldNo(int fieldNo) { fieldNo_ = fieldNo; }

protected:
    TVirtualData* data_;
    std::vector<void*> items_;
    int firstNotNull_ = 0;
    int fieldNo_ = 0;
    bool null1_ = false;
    bool null2_ = false;

private:
    // Sign of key(position) - value, or -2 when they cannot be compared.
    int CompareKey(int position, TVirtualConstraint& constraint, bool convert, bool& failed);
    void QuickSort(int left, int right);
};
