#include "UItemSetOptions.h"

#include "UException.h"
#include "UFileHelpers.h"

void T1ItemSourceSetOptions::SaveToFile(const std::string& fileName, const std::string& section) {
    sourceOptions_->SaveToFile(fileName, section);
}

void T1ItemSourceSetOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
    sourceOptions_->LoadFromFile(fileName, section);
    sourceOptions_->Refresh();
}

bool T1ItemSourceSetOptions::SameAs(TDataConvertModel& other) {
    return sourceOptions_->SameAs(SameAsCast<T1ItemSourceSetOptions>(other).SourceOptions());
}

std::string T1ItemSourceSetOptions::GetDescription() {
    return TDataConvertModel::GetDescription() + "\r\n" + sourceOptions_->GetDescription();
}

TNItemSourceSetOptions::TNItemSourceSetOptions(std::string sourceType, std::string setType,
                                               std::unique_ptr<TSourceOptions> sourceOptions,
                                               std::unique_ptr<TSourceSetChoiceOptions> choice)
    : TSourceSetOptions(std::move(sourceType), std::move(sourceOptions)),
      setType_(std::move(setType)),
      choice_(std::move(choice)) {
    if (!choice_) throw Exception("TNItemSourceSetOptions: no set-choice options for type " + sourceType_);
    sourceOptions_->SetType = setType_;
}

void TNItemSourceSetOptions::SaveToFile(const std::string& fileName, const std::string& section) {
    choice_->SaveToFile(fileName, section);
    sourceOptions_->SaveToFile(fileName, section);
}

void TNItemSourceSetOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
    choice_->LoadFromFile(fileName, section);
    if (setType_ == "SetTypeNTo1" || ReadFileText(fileName).find("MapColumns=") != std::string::npos)
        sourceOptions_->LoadFromFile(fileName, section);
    // A folder without matching files leaves the item as read: the run reports no items.
    const std::string first = choice_->GetFirstItem();
    if (first.empty()) return;
    sourceOptions_->SetSourceItem(first);
    sourceOptions_->Refresh();
}

bool TNItemSourceSetOptions::SameAs(TDataConvertModel& other) {
    auto& o = SameAsCast<TNItemSourceSetOptions>(other);
    return choice_->SameAs(*o.choice_) && sourceOptions_->SameAs(*o.sourceOptions_);
}

std::string TNItemSourceSetOptions::GetDescription() {
    return TDataConvertModel::GetDescription() + "\r\n" + choice_->GetDescription() + "\r\n" +
           sourceOptions_->GetDescription();
}

void TNItemSourceSetOptions::SelectItem(int index) {
    choice_->ConfigSourceOptions(*sourceOptions_, index);
    if (setType_ == "SetTypeNToN") sourceOptions_->ClearUnmappedSelection();
    sourceOptions_->Refresh();
}

void T1ItemDestSetOptions::SaveToFile(const std::string& fileName, const std::string& section) {
    destOptions_->SaveToFile(fileName, section);
}

void T1ItemDestSetOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
    destOptions_->LoadFromFile(fileName, section);
    destOptions_->Refresh();
}

bool T1ItemDestSetOptions::SameAs(TDataConvertModel& other) {
    return destOptions_->SameAs(SameAsCast<T1ItemDestSetOptions>(other).DestOptions());
}

std::string T1ItemDestSetOptions::GetDescription() {
    return TDataConvertModel::GetDescription() + "\r\n" + destOptions_->GetDescription();
}

bool T1To1ItemMapOptions::SameAs(TDataConvertModel& other) {
    SameAsCast<T1To1ItemMapOptions>(other);
    return true;
}

bool TNTo1ItemMapOptions::SameAs(TDataConvertModel& other) {
    SameAsCast<TNTo1ItemMapOptions>(other);
    return true;
}

void TNTo1ItemMapOptions::SelectItem(int index) {
    sourceSet_->SelectItem(index);
    TDestOptions& dest = destSet_->DestOptions();
    dest.NTo1Run = true;
    dest.FirstItem = index == 0;
    dest.LastItem = index + 1 == GetItemCount();
}
