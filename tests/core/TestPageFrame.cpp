// The page frame: a controller's tree of sub-controllers (load, save and check orders, the
// failure texts and their log lines), change propagation, and the session view
// configuration's wiring of the eight page controllers.
#include <gtest/gtest.h>

#include "FakeControls.h"
#include "SessionTestModels.h"
#include "UConvertSessionViewConfiguration.h"
#include "UException.h"
#include "ULog.h"
#include "UMemoryLogAppender.h"

namespace {

std::vector<std::string> gCalls;

class TModel : public TDataConvertModel {
public:
    std::string value;
    int refreshes = 0;
    void Refresh() override { ++refreshes; }
    void SaveToFile(const std::string&, const std::string&) override {}
    void LoadFromFile(const std::string&, const std::string&) override {}
    bool SameAs(TDataConvertModel&) override { return true; }
};

class TView : public TDataConvertView {
public:
    bool valid = true;
    bool Validate() override {
        gCalls.push_back("view");
        return valid;
    }
};

// A page that records its calls; `writes` is what its save puts into the model.
class TPage : public TDataConvertController {
public:
    TPage(std::string name, std::string writes = "") : name_(std::move(name)), writes_(std::move(writes)) {}
    bool failLoad = false, ownValid = true, withView = false;
    TModel* model = nullptr;
    void InitUI() override {
        if (withView) view_ = std::make_unique<TView>();
        TDataConvertController::InitUI();
    }
    void Add(TDataConvertController* sub) { AddSubController(sub); }

protected:
    void DoLoadSessionOptions() override {
        gCalls.push_back("load " + name_);
        if (failLoad) throw Exception("broken " + name_);
    }
    void DoSaveSessionOptions() override {
        gCalls.push_back("save " + name_);
        if (model && !writes_.empty()) model->value = writes_;
    }
    bool DoValidate() override {
        gCalls.push_back("check " + name_);
        return ownValid;
    }

private:
    std::string name_, writes_;
};

// A composite that initialises its children as a composite must.
class TComposite : public TPage {
public:
    using TPage::TPage;
    bool overrides = true;

protected:
    void InitUIForSubControllers() override {
        if (!overrides) {
            TPage::InitUIForSubControllers();
            return;
        }
        for (TDataConvertController* sub : SubControllers()) sub->Init(UIPackage());
    }
};

}  // namespace

TEST(PageFrame, LoadsParentFirstSavesChildrenFirstAndTheParentsValueWins) {
    TModel model;
    TComposite parent("parent", "from parent");
    TPage first("first", "from child"), second("second");
    parent.model = first.model = &model;
    parent.Add(&first);
    parent.Add(&second);
    gCalls.clear();
    parent.LoadSessionOptions();
    parent.SaveSessionOptions();
    EXPECT_EQ(gCalls, (std::vector<std::string>{"load parent", "load first", "load second", "save first",
                                                "save second", "save parent"}));
    EXPECT_EQ(model.value, "from parent");
}

TEST(PageFrame, AFailingChildLogsEachLevelAndTheCallerGetsCanNotLoadSession) {
    TMemoryLogAppender log;
    TLog::GlobalLogger().AddAppender(&log);
    TComposite parent("parent");
    TPage first("first"), second("second");
    second.failLoad = true;
    parent.Add(&first);
    parent.Add(&second);
    gCalls.clear();
    try {
        parent.LoadSessionOptions();
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Can not load session");
    }
    TLog::GlobalLogger().RemoveAppender(&log);
    EXPECT_EQ(gCalls, (std::vector<std::string>{"load parent", "load first", "load second"}));
    const std::string text = log.GetText();
    const size_t child = text.find("Class: TPage.LoadSessionOptions, broken second");
    const size_t parentLine = text.find("Class: TComposite.LoadSessionOptions, Can not load session");
    EXPECT_NE(child, std::string::npos) << text;
    EXPECT_NE(parentLine, std::string::npos) << text;
    EXPECT_LT(child, parentLine);
}

TEST(PageFrame, ValidationStopsAtTheParentsViewAndAtTheFirstFailingChild) {
    TComposite parent("parent");
    parent.withView = true;
    TPage first("first"), second("second");
    parent.Add(&first);
    parent.Add(&second);
    TPartUIPackage package;
    parent.Init(&package);
    static_cast<TView*>(parent.View())->valid = false;
    gCalls.clear();
    EXPECT_FALSE(parent.Validate());
    EXPECT_EQ(gCalls, std::vector<std::string>{"view"});
    static_cast<TView*>(parent.View())->valid = true;
    first.ownValid = false;
    gCalls.clear();
    EXPECT_FALSE(parent.Validate());
    EXPECT_EQ(gCalls, (std::vector<std::string>{"view", "check parent", "check first"}));
}

TEST(PageFrame, ACompositeMustInitialiseItsChildren) {
    TComposite parent("parent");
    parent.overrides = false;
    TPage child("child");
    parent.Add(&child);
    TPartUIPackage package;
    try {
        parent.Init(&package);
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Should inherited InitUIForSubControllers for TComposite");
    }
}

TEST(PageFrame, AChangeSavesThePageRefreshesTheModelAndClimbsToTheParent) {
    TModel model;
    TComposite parent("parent");
    TPage child("child");
    child.withView = true;
    child.SetModel(&model);
    parent.Add(&child);
    TPartUIPackage package;
    parent.Init(&package);
    // Without a listener nothing happens, not even the refresh.
    gCalls.clear();
    child.View()->DoChange(nullptr);
    EXPECT_EQ(model.refreshes, 0);
    int parentChanges = 0;
    child.OnChange = [&](IControl* sender) { parent.ViewChange(sender); };
    parent.OnChange = [&](IControl*) { ++parentChanges; };
    gCalls.clear();
    child.View()->DoChange(nullptr);
    EXPECT_EQ(model.refreshes, 1);
    EXPECT_EQ(parentChanges, 1);
    EXPECT_EQ(gCalls, (std::vector<std::string>{"save child", "save parent"}));
}

TEST(PageFrame, AFillBetweenDisableAndEnableRaisesNoChange) {
    FakeText edit("edtName");
    TView view;
    int changes = 0;
    view.OnChange = [&](IControl*) { ++changes; };
    edit.SetEvent("OnChange", [&](IControl* sender) { view.DoChange(sender); });
    view.RegisterEvent(&edit, "OnChange");
    view.DisableEvents();
    view.DisableEvents();  // twice, then enabled once: the handler is back
    edit.SetText("filled");
    view.EnableEvents();
    EXPECT_EQ(changes, 0);
    edit.SetText("typed");
    EXPECT_EQ(changes, 1);
}

namespace {

// Page controllers that record their change operations and saves.
struct TRecSourceSet : TSourceSetController {
    using TSourceSetController::TSourceSetController;
    void DoSaveSessionOptions() override { gCalls.push_back("save source set"); }
};
struct TRecDestSet : TDestSetController {
    using TDestSetController::TDestSetController;
    void SourceSetChanged() override { gCalls.push_back("dest set: source set changed"); }
    void ViewResult() override {}
    void DoSaveSessionOptions() override { gCalls.push_back("save dest set"); }
};
struct TRecItemMap : TItemMapController {
    void SourceSetChanged() override { gCalls.push_back("item map: source set changed"); }
    void DestSetChanged() override { gCalls.push_back("item map: dest set changed"); }
    void AfterConvert() override {}
    void DoSaveSessionOptions() override { gCalls.push_back("save item map"); }
};
struct TRecFieldMap : TFieldMapController {
    void SourceChanged() override { gCalls.push_back("field map: source changed"); }
    void DestChanged() override { gCalls.push_back("field map: dest changed"); }
    void DoSaveSessionOptions() override { gCalls.push_back("save field map"); }
};
struct TRecPreview : TPreviewController {
    void SelectColumn(int) override {}
    void SourceChanged() override { gCalls.push_back("preview: source changed"); }
    void FieldMapChanged() override { gCalls.push_back("preview: field map changed"); }
    void DoSaveSessionOptions() override { gCalls.push_back("save preview"); }
};

class TRecordingFactory : public TTestSessionObjectFactory {
public:
    std::unique_ptr<TObject> NewSourceSetController(const TConvertTypeOptions& o) override {
        return std::make_unique<TRecSourceSet>(o.SourceType);
    }
    std::unique_ptr<TObject> NewDestSetController(const TConvertTypeOptions& o) override {
        return std::make_unique<TRecDestSet>(o.DestType);
    }
    std::unique_ptr<TObject> NewItemMapController(const TConvertTypeOptions&) override {
        return std::make_unique<TRecItemMap>();
    }
    std::unique_ptr<TObject> NewFieldMapController(const TConvertTypeOptions&) override {
        return std::make_unique<TRecFieldMap>();
    }
    std::unique_ptr<TObject> NewPreviewController(const TConvertTypeOptions&) override {
        return std::make_unique<TRecPreview>();
    }
};

}  // namespace

TEST(SessionViewConfiguration, WiresTheChangesOfThePagesAndSavesThemInAreaOrder) {
    auto factory = TConvertSessionObjectFactory::Create<TRecordingFactory>();
    SetConvertSessionObjectFactory(factory.get());
    auto session = factory->NewSession(TConvertTypeOptions::CreateFromConvertType("ExcelToTable"));
    TConvertUIPackage package(session->TypeOptions());
    TConvertSessionViewConfiguration configuration(*session, package);
    EXPECT_EQ(configuration.Controllers().size(), 8u);
    EXPECT_TRUE(dynamic_cast<TConvertExecuteUIPackage*>(&package.Execute()) != nullptr);

    gCalls.clear();
    configuration.SourceSetController().OnChange(nullptr);
    EXPECT_EQ(gCalls, (std::vector<std::string>{"dest set: source set changed", "item map: source set changed",
                                                "field map: source changed", "preview: source changed"}));
    gCalls.clear();
    configuration.DestSetController().OnChange(nullptr);
    EXPECT_EQ(gCalls, (std::vector<std::string>{"item map: dest set changed", "field map: dest changed"}));
    gCalls.clear();
    configuration.FieldMapController().OnChange(nullptr);
    EXPECT_EQ(gCalls, std::vector<std::string>{"preview: field map changed"});
    gCalls.clear();
    configuration.SaveAll();
    EXPECT_EQ(gCalls, (std::vector<std::string>{"save source set", "save dest set", "save item map",
                                                "save field map", "save preview"}));
    SetConvertSessionObjectFactory(nullptr);
}
