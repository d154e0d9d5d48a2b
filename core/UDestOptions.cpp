#include "UDestOptions.h"

#include "UDateFormatParser.h"
#include "UException.h"

void ClearDestItemInfo(TDestItemInfo& info) {
    info = TDestItemInfo();
}

std::string TDateFormatMatcher::MatchMask(int column, const TSampleRows& rows) {
    TDateFormatParser* parser = GetParser();
    return parser && column >= 0 ? parser->DetectColumnTargetMask(rows, size_t(column)) : std::string();
}

std::string TDateFormatMatcher::Match(const std::string& fieldName, int column, const TSampleRows& rows) {
    if (!CanMatch() || !IsDateField(fieldName) || !GetParser()) return "";
    return MatchMask(column, rows);
}

std::vector<std::string> TDateFormatMatcher::GetMaskChoices() {
    TDateFormatParser* parser = GetParser();
    return parser ? parser->MaskChoices() : std::vector<std::string>();
}

TDestOptions::TDestOptions() : matcher_(std::make_unique<TDateFormatMatcher>()) {}

TDestOptions::~TDestOptions() = default;

void TDestOptions::PrepareConvert() {
    Refresh();
    PrepareDataWriter();
}

void TDestOptions::ClearFields() {
    FieldNames.Clear();
    Formats.Clear();
    NullIfs.Clear();
    FlaggedNames.Clear();
}

void TDestOptions::StoreField(const TDestItemInfo& info, bool keepFormat) {
    FieldNames.Add(info.FieldName);
    if (keepFormat && !info.DataFormat.empty()) Formats.Add(info.FieldName + "=" + info.DataFormat);
    if (!info.NullIf.empty()) NullIfs.Add(info.FieldName + "=" + info.NullIf);
    if (info.Flag) FlaggedNames.Add(info.FieldName);
}

void TDestOptions::AddField(const TDestItemInfo& info) {
    const bool dateField = !info.FieldName.empty() && matcher_ && matcher_->IsDateField(info.FieldName);
    StoreField(info, dateField);
}

void TDestOptions::RestoreField(const TDestItemInfo& info) {
    StoreField(info, true);
}

bool TDestOptions::SameAs(TDataConvertModel& other) {
    auto& o = SameAsCast<TDestOptions>(other);
    return FieldNames.Text() == o.FieldNames.Text() && Formats.Text() == o.Formats.Text() &&
           NullIfs.Text() == o.NullIfs.Text();
}

TDestSetOptions::TDestSetOptions(std::string destType, std::unique_ptr<TDestOptions> destOptions)
    : destType_(std::move(destType)), destOptions_(std::move(destOptions)) {
    if (!destOptions_) throw Exception("TDestSetOptions: no destination options for type " + destType_);
}
