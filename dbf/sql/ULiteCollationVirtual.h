// ULiteCollationVirtual.h — collations the program supplies to SQLite: one description per
// name, registered with the connection's database; the default "UnicodeNoCase" orders texts
// by their upper-case forms. Comparisons never throw into SQLite.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <sqlite3.h>

class TSQLiteConnection;

class TCustomLiteCollationDesc {
public:
    TCustomLiteCollationDesc(TSQLiteConnection* connection, std::string name);
    virtual ~TCustomLiteCollationDesc() = default;
    TCustomLiteCollationDesc(const TCustomLiteCollationDesc&) = delete;
    TCustomLiteCollationDesc& operator=(const TCustomLiteCollationDesc&) = delete;

    const std::string& CollationName() const { return name_; }
    int TextEncoding() const { return SQLITE_UTF8; }
    TSQLiteConnection* Connection() const { return connection_; }

    // Negative, 0 or positive for the two texts as SQLite hands them (bytes and lengths).
    virtual int DoCompare(int length1, const void* text1, int length2, const void* text2) = 0;
    void RegisterCollation();
    void UnregisterCollation();

protected:
    // The text of (length, bytes) as UTF-8: decoded from the ANSI code page in ANSI mode.
    std::string ReadText(int length, const void* text) const;

private:
    TSQLiteConnection* connection_;
    std::string name_;
};

class TLiteWideCollationDesc : public TCustomLiteCollationDesc {
public:
    using TCompare = std::function<int(const std::string&, const std::string&)>;
    TLiteWideCollationDesc(TSQLiteConnection* connection, TCompare compare, std::string name);
    int DoCompare(int length1, const void* text1, int length2, const void* text2) override;

private:
    TCompare compare_;
};

// Upper-cases both UTF-8 texts (per code point, by the C library's wide case mapping) and
// compares them by code point: -1, 0 or 1.
int UnicodeNoCaseCompare(const std::string& a, const std::string& b);

class TSQLiteCollationManager {
public:
    explicit TSQLiteCollationManager(TSQLiteConnection* connection) : connection_(connection) {}
    ~TSQLiteCollationManager();
    TSQLiteCollationManager(const TSQLiteCollationManager&) = delete;
    TSQLiteCollationManager& operator=(const TSQLiteCollationManager&) = delete;

    // Replaces a collation of the same name (exact) and registers the new one.
    void RegisterCollation(const std::string& name, TLiteWideCollationDesc::TCompare compare);
    void UnregisterCollation(const std::string& name);
    void RegisterDefaultCollations();
    void UnregisterDefaultCollations();
    // Registers every description again (after a connect).
    void RegisterAll();
    void UnregisterAll();
    size_t Count() const { return descs_.size(); }

private:
    TSQLiteConnection* connection_;
    std::vector<std::unique_ptr<TCustomLiteCollationDesc>> descs_;
};
