#include "USessionUI.h"

#include <cstdio>

namespace {

// No windows on the console: boxes are printed, questions answered No, windows cancelled
// (their result stays false).
class TConsoleSessionUI : public ISessionUI {
public:
    bool Confirm(const std::string& text) override {
        std::fprintf(stderr, "%s [No]\n", text.c_str());
        return false;
    }
    void ShowMessage(const std::string& text) override { std::fprintf(stderr, "%s\n", text.c_str()); }
    void ShowSessionSaveDlg(TSessionSaveDlg&) override {}
    void ShowBatchFileDlg(TLogonBatchFileCreateDlg&) override {}
    void OpenDocument(const std::string& fileName) override { std::printf("%s\n", fileName.c_str()); }
    void ShowCrontabLine(const std::string& line) override { std::printf("%s\n", line.c_str()); }
};

ISessionUI*& Installed() {
    static ISessionUI* ui = nullptr;
    return ui;
}

}  // namespace

ISessionUI& SessionUI() {
    static TConsoleSessionUI console;
    return Installed() ? *Installed() : console;
}

void SetSessionUI(ISessionUI* ui) { Installed() = ui; }
