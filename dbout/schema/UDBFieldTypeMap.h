// UDBFieldTypeMap.h — column type texts of one database kind translated into another's: the
// source type is named in a neutral vocabulary (char … numeric, money, other), which the
// destination kind's list turns into its own type, keeping or correcting the size.
#pragma once
#include <map>
#include <memory>
#include <string>

#include "UDBHelper.h"
#include "UStringList.h"

class TDBFieldTypeMap {
public:
    TDBFieldTypeMap();
    ~TDBFieldTypeMap();

    // Each keeps the text and selects its kind's list; an unknown kind selects none.
    void SetSourceDBType(const std::string& type);
    void SetDestDBType(const std::string& type);
    // The destination server's major version (SQL Server 8 and older lack the (MAX) types).
    void SetDestServerVersion(int major) { destVersion_ = major; }

    // column=type entries translated; types of the same database type are only repaired.
    TStringList ConvertTypes(const TStringList& columns) const;
    // One type text; empty while either kind has no list.
    std::string ConvertType(const std::string& type) const;

private:
    std::string NeutralType(const std::string& type, const std::string& base, std::string& size) const;
    std::string SizedForDest(std::string destType, const std::string& size) const;
    std::string RepairSameKind(std::string type) const;
    std::string OldServerType(const std::string& type) const;

    std::map<std::string, TStringList> sourceLists_, destLists_;
    const TStringList* source_ = nullptr;
    const TStringList* dest_ = nullptr;
    std::string sourceType_, destType_, sourceKind_, destKind_;
    int destVersion_ = 12;
    std::unique_ptr<TDBHelper> destHelper_;
};
