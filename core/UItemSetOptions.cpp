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
    // The first item that can be read gives the columns. One that cannot (damaged, without
    // the sheet) fails only its own item when the set runs, as any later one would; with no
    // readable item the options stay as read.
    for (int i = 0; i < choice_->GetItemCount(); ++i) {
        try {
            choice_->ConfigSourceOptions(*sourceOptions_, i);
            sourceOptions_->Refresh();
            return;
        } catch (const std::exception&) {
            // reported by the run, with the item's name
        }
    }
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
