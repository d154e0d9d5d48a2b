// The window's tests run offscreen, on the product as the program wires it: the start-up of
// the libraries, the application object and its database objects, and the Qt forms.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QApplication>
#include <filesystem>

#include "UAppWiring.h"
#include "UWindowWiring.h"
#include "UFileUtils.h"
#include "UTextFile.h"
#include "UQtProgram.h"
#include "UQuillmoor.h"
#include "UiTestSupport.h"
#include "../platform/TestTempDir.h"

namespace {

std::string& RunFolder() {
    static std::string folder;
    return folder;
}

// One empty table in dBase III layout: a header, one character field NAME(10), the end mark.
void WriteEmptyTable(const std::string& file) {
    std::string bytes(32, '\0');
    bytes[0] = 0x03;
    bytes[1] = 126, bytes[2] = 1, bytes[3] = 1;
    bytes[8] = 65;  // header length 32 + 32 + 1
    bytes[10] = 11;  // record length 1 + 10
    std::string field(32, '\0');
    field.replace(0, 4, "NAME");
    field[11] = 'C';
    field[16] = 10;
    bytes += field + "\r" + "\x1a";
    WriteFileBytes(file, bytes);
}

}  // namespace

const std::string& TestRunFolder() { return RunFolder(); }

std::string MakeDbfFolder(const std::string& parent) {
    static int count = 0;
    const std::string folder = parent + "/dbf" + std::to_string(++count);
    ForceDirectories(folder);
    for (const char* table : {"alpha", "beta", "gamma"}) WriteEmptyTable(folder + "/" + table + ".dbf");
    return folder;
}

int main(int argc, char** argv) {
    const TTestTempDir runFolder;
    RunFolder() = runFolder.Path().empty() ? std::string("/tmp") : runFolder.Path();
    ::setenv("XDG_CONFIG_HOME", (RunFolder() + "/config").c_str(), 1);
    ::setenv("HOME", (RunFolder() + "/home").c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    testing::InitGoogleMock(&argc, argv);
    const char* program[] = {argv[0]};
    StartProgram(1, program);
    InstallWindow();
    TQuillmoor::GetInstance();
    int result;
    {
        QApplication application(argc, argv);
        InstallQtForms();
        result = RUN_ALL_TESTS();
        UninstallQtForms();
    }
    UninstallWindow();
    StopProgram();
    return result;
}
