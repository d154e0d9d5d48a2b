#include <gtest/gtest.h>

#include "TestTempDir.h"
#include "UFileUtils.h"
#include "URegistryStore.h"
#include "USpecialFolders.h"

TEST(RegistryStore, KeysAndValuesMatchWithoutCaseAndSurviveAReopen) {
    TTestTempDir dir;
    const std::string file = dir.File("registry.ini");
    {
        TRegistryStore reg(file);
        reg.WriteString("Software\\Harrowell\\Quillmoor", "NotShowLaunch", "-1");
        reg.WriteString("/Software/Harrowell/Quillmoor/SessionList/", "File0", "/s/a.xlf");
        reg.WriteInteger("Software\\Harrowell\\Quillmoor", "Count", 3);
        const char* const odd[] = {"  blanks ", "back\\slash", "two\r\nlines", "\"quoted\""};
        for (int i = 0; i < 4; ++i) reg.WriteString("Software\\Harrowell\\Quillmoor\\Odd", "v" + std::to_string(i), odd[i]);
    }
    TRegistryStore reg(file);
    std::string v;
    EXPECT_TRUE(reg.ReadString("software\\HARROWELL\\quillmoor", "notshowlaunch", v));
    EXPECT_EQ(v, "-1");
    EXPECT_FALSE(reg.ReadString("Software\\Harrowell\\Quillmoor", "Missing", v));
    int n = 0;
    EXPECT_TRUE(reg.ReadInteger("Software\\Harrowell\\Quillmoor", "Count", n));
    EXPECT_EQ(n, 3);
    EXPECT_FALSE(reg.ReadInteger("Software\\Harrowell\\Quillmoor", "NotShowLaunchX", n));
    const char* const odd[] = {"  blanks ", "back\\slash", "two\r\nlines", "\"quoted\""};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(odd[i]);
        EXPECT_TRUE(reg.ReadString("Software\\Harrowell\\Quillmoor\\Odd", "V" + std::to_string(i), v));
        EXPECT_EQ(v, odd[i]);
    }

    EXPECT_TRUE(reg.KeyExists("Software\\Harrowell"));  // a parent of stored keys
    TStringList names;
    reg.GetKeyNames("Software\\Harrowell\\Quillmoor", names);
    EXPECT_EQ(names.Join(","), "Odd,SessionList");
    reg.GetValueNames("Software\\Harrowell\\Quillmoor", names);
    EXPECT_EQ(names.Join(","), "NotShowLaunch,Count");
    reg.CreateKey("Software\\Empty");
    EXPECT_TRUE(reg.KeyExists("software\\empty"));
    reg.DeleteKey("Software\\Harrowell\\Quillmoor");
    EXPECT_FALSE(reg.KeyExists("Software\\Harrowell\\Quillmoor\\SessionList"));
    EXPECT_TRUE(reg.KeyExists("Software\\Empty"));
}

TEST(RegistryStore, DefaultStoreLivesInThePerUserFolder) {
    TTestUserHome home;
    const std::string expected = home.Dir().File("config") + "/Quillmoor/registry.ini";
    EXPECT_EQ(TRegistryStore::Default().FileName(), expected);
    TRegistryStore::Default().WriteString("Software\\Harrowell\\Quillmoor", "X", "1");
    EXPECT_TRUE(FileExists(expected));
}
