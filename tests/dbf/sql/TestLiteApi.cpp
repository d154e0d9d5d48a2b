#include <gtest/gtest.h>

#include "ULiteCallVirtual.h"
#include "ULiteErrorVirtual.h"

TEST(LiteApi, ErrorTextsOfResultCodes) {
    const struct { int code; const char* text; } cases[] = {
        {0, "not an error"},
        {16, "Database is empty "},  // the trailing blank belongs to the text
        {19, "Abort due to constraint violation"},
        {26, "File opened that is not a database file"},
        {27, "Unknown error"},
        {100, "sqlite3_step() has another row ready"},
        {101, "sqlite3_step() has finished executing"},
        {265, "Unknown error"},
        {778, "SQLite extended error: SQLITE_IOERR_WRITE"},
        {1034, "SQLite extended error: SQLITE_IOERR_FSYNC"},
        {5642, "SQLite extended error: SQLITE_IOERR_SEEK"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(TCustomSQLite3API::GetErrorText(c.code), c.text);
    }
}

TEST(LiteApi, UnboundEntriesFailWhenCalled) {
    TSQLite3API api;
    EXPECT_FALSE(api.IsMetaDataAPIAvailable());
    try {
        api.sqlite3_column_origin_name(nullptr, 0);
        FAIL();
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "SQLite function is not linked");
    }
    EXPECT_THROW(api.sqlite3_vtab_config(nullptr, 1, 2), Exception);  // a variadic entry
    EXPECT_EQ(api.GetExtendedErrorCode(), 0);
}

TEST(LiteApi, DirectBindsTheLinkedEngine) {
    TSQLite3API api;
    api.SetDirect(true);
    api.SetClientLibrary("does-not-exist.so");
    api.Initialize();
    EXPECT_TRUE(api.Initialized());
    EXPECT_TRUE(api.IsMetaDataAPIAvailable());
    EXPECT_EQ(std::string(api.sqlite3_libversion()), sqlite3_libversion());
    api.Uninitialize();
    EXPECT_FALSE(api.Initialized());
    // The entries stay bound after Uninitialize.
    EXPECT_EQ(std::string(api.sqlite3_libversion()), sqlite3_libversion());
}

TEST(LiteApi, NamedClientLibraryCannotBeLoaded) {
    TSQLite3API api;
    api.SetClientLibrary("libmissing.so");
    try {
        api.Initialize();
        FAIL();
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "Cannot load client library: libmissing.so");
    }
    EXPECT_FALSE(api.Initialized());
    // Without a name, the linked engine is the default library.
    api.SetClientLibrary("");
    api.Initialize();
    EXPECT_TRUE(api.Initialized());
}

TEST(LiteApi, AssignCopiesEntriesAndHandle) {
    TSQLite3API a, b;
    a.SetDirect(true);
    a.Initialize();
    a.DatabaseHandle = reinterpret_cast<sqlite3*>(0x10);
    b.Assign(a);
    EXPECT_FALSE(b.Initialized());
    EXPECT_TRUE(b.IsMetaDataAPIAvailable());
    EXPECT_EQ(b.DatabaseHandle, a.DatabaseHandle);
    a.DatabaseHandle = nullptr;
    b.DatabaseHandle = nullptr;
}

TEST(LiteError, ConstraintViolationByPrimaryCode) {
    const struct { int code; bool constraint; } cases[] = {
        {19, true}, {2067, true}, {1555, true}, {1, false}, {5, false}, {0x13 | 0x100, true}, {0x33, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        ESQLiteError e(c.code, "x");
        EXPECT_EQ(e.IsConstraintViolation(), c.constraint);
        EXPECT_FALSE(e.IsFatal());
    }
}
