#include "UConvertSession.h"

#include <sys/stat.h>

#include "UException.h"
#include "UFileSourceOptions.h"
#include "UFileUtils.h"
#include "ULog.h"
#include "USessionObjectFactory.h"
#include "UTextFile.h"

TConvertSession::TConvertSession(std::unique_ptr<TConvertTypeOptions> typeOptions,
                                 TConvertSessionObjectFactory* factory)
    : factory_(factory ? factory : &ConvertSessionObjectFactory()) {
    if (!typeOptions) throw Exception("TConvertSession: no convert type options");
    TConvertTypeOptions& type = *typeOptions;
    auto sourceSet = factory_->NewSourceSetOptions(type);
    auto destSet = factory_->NewDestSetOptions(type);
    auto itemMap = factory_->NewItemMapOptions(type);
    auto rowsSelect = std::make_unique<TConvertRowsSelectOptions>();
    auto misc = std::make_unique<TConvertMiscOptions>();
    itemMap->SetSourceSetOptions(sourceSet.get());
    itemMap->SetDestSetOptions(destSet.get());

    typeOptions_ = typeOptions.get();
    sourceSet_ = sourceSet.get();
    destSet_ = destSet.get();
    itemMap_ = itemMap.get();
    rowsSelect_ = rowsSelect.get();
    misc_ = misc.get();
    models_.push_back(std::move(typeOptions));
    models_.push_back(std::move(sourceSet));
    models_.push_back(std::move(destSet));
    models_.push_back(std::move(itemMap));
    models_.push_back(std::move(rowsSelect));
    models_.push_back(std::move(misc));
    item_ = std::make_unique<TConvertItem>();
}

TConvertSession::~TConvertSession() {
    // The item refers to the models; it goes first.
    item_.reset();
}

void TConvertSession::LoadFromFile(const std::string& fileName) {
    fileName_ = fileName;
    AddToRecentFiles(fileName);
    if (section_.empty()) section_ = "Convert";
    for (auto& model : models_) {
        model->LoadFromFile(fileName, section_);
        model->Refresh();
    }
    TConvertTypeOptions& type = *typeOptions_;
    if (type.ConvertType.empty()) type.ConvertType = factory_->GetConvertTypeByExt(ExtractFileExt(fileName));
    // A file without the type keys must not leave the session without the kind its sets
    // were made for.
    if (type.SourceType.empty() || type.DestType.empty()) {
        const auto filled = type.Clone();
        type.SourceType = filled->SourceType;
        type.DestType = filled->DestType;
    }
}

void TConvertSession::SaveToFile(const std::string& fileName) {
    if (section_.empty()) section_ = "Convert";
    if (FileExists(fileName)) {
        TTextEncoding encoding = TTextEncoding::Utf8;
        const std::string text = ReadTextFile(fileName, &encoding);
        // Names and paths outside the code page would be lost in an ANSI file.
        if (encoding == TTextEncoding::Ansi) WriteFileBytesAtomic(fileName, text);
    }
    for (auto& model : models_) model->SaveToFile(fileName, section_);
}

bool TConvertSession::SameAs(TTaskSession& other) {
    auto* o = dynamic_cast<TConvertSession*>(&other);
    if (!o) throw EInvalidCast();
    if (models_.size() != o->models_.size()) return false;
    for (size_t i = 0; i < models_.size(); ++i)
        if (!models_[i]->SameAs(*o->models_[i])) return false;
    return true;
}

bool TConvertSession::IsEmpty() {
    if (!fileName_.empty()) return false;
    return destSet_->GetTargetDescription().empty() || GetItemCount() == 0;
}

std::unique_ptr<TTaskSession> TConvertSession::CreateSameType() {
    return factory_->NewSession(typeOptions_->Clone());
}

std::string TConvertSession::GetDescription() {
    return "From : " + sourceSet_->GetSourceDescription() + "\r\nTo : " + destSet_->GetTargetDescription();
}

void TConvertSession::ConfigOne(int index) {
    itemMap_->SelectItem(index);
    LogModels();
    item_->SetMultiItem(GetItemCount() > 1);
    TSourceOptions& source = sourceSet_->SourceOptions();
    item_->SetOptions(typeOptions_, &source, &destSet_->DestOptions(), rowsSelect_, misc_);
    if (auto* fileSource = dynamic_cast<TFileSourceOptions*>(&source)) {
        if (!misc_->LogFile.empty() && IsSameFile(misc_->LogFile, fileSource->GetSourceFile()))
            throw Exception("Log File can not set to Source Data File.");
    }
}

std::string TConvertSession::GetSourceItemName() {
    return sourceSet_->SourceOptions().GetSourceItemName();
}

std::string TConvertSession::GetTargetName() {
    return destSet_->DestOptions().GetTargetName();
}

void TConvertSession::LogModels() {
    for (auto& model : models_) TLog::GlobalLogger().Debug(model->GetDescription());
}

bool IsSameFile(const std::string& a, const std::string& b) {
    if (a == b) return true;
    struct stat sa {}, sb {};
    if (::stat(a.c_str(), &sa) != 0 || ::stat(b.c_str(), &sb) != 0) return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}
