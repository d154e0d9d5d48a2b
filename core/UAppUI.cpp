#include "UAppUI.h"

#include <cstdio>

namespace {

class TConsoleAppUI : public IAppUI {
public:
    void NotifyUpdate() override {}
    void ShowExceptionReport(const std::string& message) override {
        std::fprintf(stderr, "Quillmoor error: %s\n", message.c_str());
    }
};

IAppUI*& Installed() {
    static IAppUI* ui = nullptr;
    return ui;
}

}  // namespace

IAppUI& AppUI() {
    static TConsoleAppUI console;
    return Installed() ? *Installed() : console;
}

void SetAppUI(IAppUI* ui) { Installed() = ui; }
