// Tests of the page bases: event silencing and change events of views, controller plumbing.
#include <gtest/gtest.h>

#include "FakeControls.h"
#include "UDataConvertController.h"
#include "UDataConvertView.h"

namespace {

TEST(DataConvertView, DisableEventsSilencesRegisteredEventsUntilEnabled) {
    FakeText edit("edtA");
    FakeCheckBox check("chkB");
    int edits = 0, clicks = 0;
    edit.SetEvent("OnChange", [&](IControl*) { ++edits; });
    check.SetEvent("OnClick", [&](IControl*) { ++clicks; });
    TDataConvertView view;
    view.RegisterEvent(&edit, "OnChange");
    view.RegisterEvent(&check, "OnClick");
    EXPECT_FALSE(view.EventsDisabled());

    view.DisableEvents();
    view.DisableEvents();  // a second call keeps the saved handlers
    EXPECT_TRUE(view.EventsDisabled());
    edit.SetText("x");
    check.SetChecked(true);
    EXPECT_EQ(edits, 0);
    EXPECT_EQ(clicks, 0);

    view.EnableEvents();
    EXPECT_FALSE(view.EventsDisabled());
    edit.SetText("y");
    check.SetChecked(false);
    EXPECT_EQ(edits, 1);
    EXPECT_EQ(clicks, 1);
}

TEST(DataConvertView, DoChangeFiresChangeEventAndValidateIsTrue) {
    TDataConvertView view;
    view.DoChange(nullptr);  // without a handler: nothing
    FakeText edit("edtA");
    IControl* seen = nullptr;
    view.OnChange = [&](IControl* sender) { seen = sender; };
    view.DoChange(&edit);
    EXPECT_EQ(seen, &edit);
    EXPECT_TRUE(view.Validate());
}

class RecordingView : public TDataConvertView {
public:
    bool valid = true;
    bool Validate() override { return valid; }
};

class RecordingController : public TSourceController {
public:
    std::vector<std::string> calls;
    void InitUI() override {
        view_ = std::make_unique<RecordingView>();
        TSourceController::InitUI();
    }
    void SetFileName(const std::string& f) override { calls.push_back("file " + f); }

protected:
    void DoLoadSessionOptions() override { calls.push_back("load"); }
    void DoSaveSessionOptions() override { calls.push_back("save"); }
};

TEST(DataConvertController, PassesLoadSaveValidateAndWiresChangeEvent) {
    RecordingController controller;
    EXPECT_TRUE(controller.Validate());  // no view yet
    controller.InitUI();
    int changes = 0;
    controller.OnChange = [&](IControl*) { ++changes; };
    controller.View()->DoChange(nullptr);
    EXPECT_EQ(changes, 1);

    IDataConvertController& asMapped = controller;
    asMapped.LoadSessionOptions();
    asMapped.SaveSessionOptions();
    controller.SetFileName("a.xls");
    // The view's change saved the page first.
    EXPECT_EQ(controller.calls, (std::vector<std::string>{"save", "load", "save", "file a.xls"}));
    static_cast<RecordingView*>(controller.View())->valid = false;
    EXPECT_FALSE(asMapped.Validate());
}

class TwoControlPackage : public TPartUIPackage {
public:
    TwoControlPackage(IFormControl* owner) : TPartUIPackage(owner) {
        edit = Find<ITextControl>("edtA");
        optional = Find<ICheckBoxControl>("chkB", false);
    }
    ITextControl* edit;
    ICheckBoxControl* optional;
};

TEST(PartUIPackage, FindsControlsByNameAndTypeAndNamesTheMissingOne) {
    FakeForm form("frmSource");
    form.Add<FakeText>("edtA");
    TwoControlPackage package(&form);
    EXPECT_NE(package.edit, nullptr);
    EXPECT_EQ(package.optional, nullptr);

    FakeForm wrongType("frmSource");
    wrongType.Add<FakeCheckBox>("edtA");
    try {
        TwoControlPackage bad(&wrongType);
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Can not find 'edtA' in 'frmSource'");
    }
}

}  // namespace
