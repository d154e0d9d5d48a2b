// UDBFIndexFile.h — what a table object needs of its production index file (MDX or CDX):
// the tags, the fields of each tag's key expression, and adding and removing keys. The
// index layouts derive from it; a dBase III table has none.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

class TDBFIndexFile {
public:
    virtual ~TDBFIndexFile() = default;
    virtual int GetIndexCount() const = 0;
    // Upper-case names of the fields that tag `idxNo`'s key expression reads.
    virtual std::vector<std::string> GetIndexExpressionFields(int idxNo) const = 0;
    // Names of the fields that have a single-field tag of their own.
    virtual std::vector<std::string> GetSingleFieldTags() const = 0;
    // Adds or removes the key of record `recNo` (counted from 1) in tag `idxNo`.
    virtual void Add(int idxNo, int32_t recNo, const std::string& key) = 0;
    virtual void Delete(int idxNo, int32_t recNo, const std::string& key) = 0;
    // Writes pending changes.
    virtual void Flush() {}
};
