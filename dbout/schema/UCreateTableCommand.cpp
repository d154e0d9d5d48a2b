#include "UCreateTableCommand.h"

#include "UException.h"
#include "UTableCreateHelper.h"
#include "UTableCreator.h"

TCreateTableDlgMaker& CreateTableDlgMaker() {
    static TCreateTableDlgMaker maker;
    return maker;
}

std::unique_ptr<ICreateTableDlg> NewCreateTableDlg() {
    if (!CreateTableDlgMaker()) throw Exception("The Create Table dialog is not available here.");
    return CreateTableDlgMaker()();
}

TCreateTableCommand::TCreateTableCommand(std::unique_ptr<ICreateTableDlg> dialog) : dialog_(std::move(dialog)) {
    if (!dialog_) throw Exception("The Create Table dialog is not available here.");
}

TCreateTableCommand::~TCreateTableCommand() = default;

TCreateTableCommand& TCreateTableCommand::SetDictionary(TDBDictionary* dictionary) {
    dictionary_ = dictionary;
    return *this;
}

void TCreateTableCommand::SetTableCreator(TTableCreator* creator) {
    creator_ = creator;
    dialog_->SetTableCreator(creator);
}

bool TCreateTableCommand::Execute() {
    dialog_->SetDictionary(dictionary_);
    dialog_->SetTableName(helper_ ? helper_->TableName : std::string());
    if (helper_ && !helper_->FieldTypes.IsEmpty())
        columns_ = helper_->FieldTypes;
    else if (helper_ && !helper_->FieldNames.IsEmpty())
        ColumnsFromNames(helper_->FieldNames);
    dialog_->SetColumns(&columns_);
    dialog_->LoadColumns();
    return dialog_->ShowModal();
}

bool TCreateTableCommand::ExecuteWithTableInfo(const TDBTableInfo& info) {
    dialog_->SetTableInfo(info);
    return dialog_->ShowModal();
}

// An empty name becomes "Field_" + its position; a repeated one takes the first free "_2",
// "_3" … suffix, so every column keeps a name of its own.
void TCreateTableCommand::ColumnsFromNames(const TStringList& names) {
    columns_.Clear();
    const std::string type = creator_ ? creator_->DefaultFieldType() : std::string();
    for (int i = 0; i < names.Count(); ++i) {
        std::string name = names[i].empty() ? "Field_" + std::to_string(i) : names[i];
        if (columns_.IndexOfName(name) >= 0) {
            int k = 2;
            while (columns_.IndexOfName(name + "_" + std::to_string(k)) >= 0) ++k;
            name += "_" + std::to_string(k);
        }
        columns_.Add(name + "=" + type);
    }
}
