// UXLSStyleObject.h — the common base of every formatting record (cell format, number format,
// font, fill, border, differential format, cell style, colour entry) and of their lists.
// An item knows its position in its list, counts its users and can hash and compare itself.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "UXLSUtils.h"
#include "UXc12Utils.h"

// Empty base of the model's data records (the style sheet, the workbook part, ...).
class TXc12Data {
public:
    virtual ~TXc12Data() = default;
};

class TXLSStyleObjectList;

class TXLSStyleObject : public TIndexObject {
public:
    // `owner` may be null for a free-standing item (a probe, a part of a differential format).
    explicit TXLSStyleObject(TXLSStyleObjectList* owner) : owner_(owner) {}

    // Stores the content hash in Hash and marks it valid.
    virtual void CalcHash() = 0;
    // True when `other` (an item of the same kind) has the same content.
    virtual bool Equal(const TXLSStyleObject& other) const = 0;
    // Diagnostic text, every line indented by `level` and ended by CR.
    virtual std::string GetDebugText(int /*level*/) const { return std::string(); }

    // Adds one use and returns the item itself.
    TXLSStyleObject* IncRefCount() {
        ++refCount_;
        return this;
    }
    // Takes one use away; never deletes (nothing checks for going below 0).
    void DecRefCount() { --refCount_; }

    int32_t RefCount() const { return refCount_; }
    void SetRefCount(int32_t v) { refCount_ = v; }
    bool HashValid() const { return hashValid_; }
    void SetHashValid(bool v) { hashValid_ = v; }
    int32_t Hash() const { return hash_; }
    // The hash, computed first when not valid.
    int32_t GetHash() {
        if (!hashValid_) CalcHash();
        return hash_;
    }
    bool Locked() const { return locked_; }
    void SetLocked(bool v) { locked_ = v; }
    TXLSStyleObjectList* Owner() const { return owner_; }
    void SetOwner(TXLSStyleObjectList* owner) { owner_ = owner; }

protected:
    void StoreHash(int32_t h) {
        hash_ = h;
        hashValid_ = true;
    }

private:
    int32_t refCount_ = 0;
    bool hashValid_ = false;
    int32_t hash_ = 0;
    bool locked_ = false;
    TXLSStyleObjectList* owner_;
};

// An owning list of style items; position = the item's id in the workbook.
class TXLSStyleObjectList : public TIndexObjectList {
public:
    // Appends the kind's default items (locked).
    virtual void AddDefaults() = 0;
    // Empties the list and adds the defaults again.
    virtual void Reset() {
        Clear();
        AddDefaults();
    }
    // Appends an item (the list owns it from now on); returns its index.
    int AddItem(std::unique_ptr<TXLSStyleObject> item) {
        item->SetOwner(this);
        return Add(std::move(item));
    }
    // The item at a position; throws EListError when out of range.
    TXLSStyleObject* StyleItems(int index) const { return static_cast<TXLSStyleObject*>(Get(index)); }
    // Number of leading locked items (stops at the first unlocked one).
    int GetLockedCount() const;
};

// A typed style list: Items(i) gives the kind, Add() appends a new empty item.
template <class T>
class TXLSStyleList : public TXLSStyleObjectList {
public:
    T* Items(int index) const { return static_cast<T*>(Get(index)); }
    T* Add() {
        auto item = std::make_unique<T>(this);
        T* p = item.get();
        AddItem(std::move(item));
        return p;
    }
    using TIndexObjectList::Add;
};

// Debug text of a colour (lines ended by CR).
std::string ColorDebugText(const TXc12Color& color, int level);
