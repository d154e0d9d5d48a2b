#include "UConvertSessionViewConfiguration.h"

#include "USessionObjectFactory.h"

namespace {

// The factory's controller as T, or the stand-in while the factory makes none.
template <class T, class S, class... A>
std::unique_ptr<T> MadeOr(std::unique_ptr<TObject> made, A&&... args) {
    if (made) return CheckedCast<T>(std::move(made));
    return std::make_unique<S>(std::forward<A>(args)...);
}

}  // namespace

TConvertSessionViewConfiguration::TConvertSessionViewConfiguration(TConvertSession& session,
                                                                   TConvertUIPackage& package)
    : session_(session), package_(package) {
    agent_ = std::make_unique<TConvertSessionSaveLoadAgent>(session_, mapper_);
    CreateControllers();
    for (auto& controller : controllers_) mapper_.AddController(controller.get());
    BindModels();
    InitControllers();
}

TConvertSessionViewConfiguration::~TConvertSessionViewConfiguration() = default;

void TConvertSessionViewConfiguration::CreateControllers() {
    TConvertSessionObjectFactory& factory = session_.Factory();
    const TConvertTypeOptions& types = session_.TypeOptions();
    sourceSet_ = Keep(MadeOr<TSourceSetController, TStandInSourceSetController>(
        factory.NewSourceSetController(types), types.SourceType));
    sourceSet_->OnChange = [this](IControl*) { SourceSetChanged(); };
    destSet_ = Keep(MadeOr<TDestSetController, TStandInDestSetController>(factory.NewDestSetController(types),
                                                                          types.DestType));
    destSet_->OnChange = [this](IControl*) { DestSetChanged(); };
    itemMap_ = Keep(MadeOr<TItemMapController, TStandInItemMapController>(factory.NewItemMapController(types)));
    fieldMap_ = Keep(MadeOr<TFieldMapController, TStandInFieldMapController>(factory.NewFieldMapController(types)));
    fieldMap_->OnChange = [this](IControl*) { FieldMapChanged(); };
    preview_ = Keep(MadeOr<TPreviewController, TStandInPreviewController>(factory.NewPreviewController(types)));
    rowsSelect_ = Keep(std::unique_ptr<TDataConvertController>(std::make_unique<TConvertRowsSelectController>()));
    execute_ = Keep(MadeOr<TConvertSessionExecuteController, TConvertSessionExecuteController>(
        factory.NewExcuteController(types)));
    misc_ = Keep(std::unique_ptr<TDataConvertController>(std::make_unique<TConvertMiscController>()));
}

void TConvertSessionViewConfiguration::BindModels() {
    TSourceSetOptions& sourceSet = session_.SourceSetOptions();
    TDestSetOptions& destSet = session_.DestSetOptions();
    sourceSet_->SetModel(&sourceSet);
    destSet_->SetModel(&destSet);
    destSet_->SetSourceSetOptions(&sourceSet);
    itemMap_->SetModel(&session_.ItemMapOptions());
    fieldMap_->SetSourceOptions(&sourceSet.SourceOptions());
    fieldMap_->SetDestOptions(&destSet.DestOptions());
    preview_->SetSourceOptions(&sourceSet.SourceOptions());
    preview_->SetDestOptions(&destSet.DestOptions());
    rowsSelect_->SetModel(&session_.RowsSelectOptions());
    execute_->SetSession(&session_);
    misc_->SetModel(&session_.MiscOptions());
}

void TConvertSessionViewConfiguration::InitControllers() {
    sourceSet_->Init(&package_.SourceArea());
    destSet_->Init(&package_.DestArea());
    itemMap_->Init(&package_.ItemMap());
    fieldMap_->Init(&package_.FieldMap());
    preview_->Init(&package_.Preview());
    rowsSelect_->Init(&package_.RowsSelect());
    auto* batch = dynamic_cast<TNItemConvertExecuteUIPackage*>(&package_.Execute());
    auto* items = dynamic_cast<TItemMapUIPackage*>(&package_.ItemMap());
    if (batch && items) batch->GridBatch().ColumnConfig = &items->ColumnConfig();
    execute_->Init(&package_.Execute());
    misc_->Init(&package_.Misc());
}

void TConvertSessionViewConfiguration::SourceSetChanged() {
    destSet_->SourceSetChanged();
    itemMap_->SourceSetChanged();
    fieldMap_->SourceChanged();
    preview_->SourceChanged();
}

void TConvertSessionViewConfiguration::DestSetChanged() {
    itemMap_->DestSetChanged();
    fieldMap_->DestChanged();
}

void TConvertSessionViewConfiguration::FieldMapChanged() { preview_->FieldMapChanged(); }

void TConvertSessionViewConfiguration::SaveAll() { mapper_.SaveSessionOptions(); }

void TConvertSessionViewConfiguration::LoadSession(const std::string& fileName) { agent_->Load(fileName); }

bool TConvertSessionViewConfiguration::SaveSession() { return agent_->Save(); }

bool TConvertSessionViewConfiguration::CanClose() { return agent_->QuerySave(); }

bool TConvertSessionViewConfiguration::Execute() { return execute_->Execute(); }

void TConvertSessionViewConfiguration::Stop() { execute_->Stop(); }

void TConvertSessionViewConfiguration::ViewResult() { destSet_->ViewResult(); }
