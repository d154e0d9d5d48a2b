#include "UXc12NumberFormats.h"

#include "UByteOrder.h"
#include "UUnicode.h"
#include "UXLSErrorManager.h"

namespace {

const char* const kBuiltIn[50] = {
    "", "0", "0.00", "#,##0", "#,##0.00", "", "", "", "", "0%",
    "0.00%", "0.00E+00", "# ?/?", "# ?\?/??", "m/d/yy", "d-mmm-y", "d-mmm", "mmm-yy", "h:mm AM/PM", "h:mm:ss AM/PM",
    "h:mm", "h:mm:SS", "m/d/yy h:mm", "", "", "", "", "", "", "",
    "", "", "", "", "", "", "", "#,##0_);(#,##0)", "#,##0_);[Red](#,##0)", "#,##0.00_);(#,##0.00)",
    "#,##0.00_);[Red](#,##0.00)", "", "", "", "", "mm:ss", "[h]:mm:ss", "mm:ss.0", "##0.0E+0", "@"};

}  // namespace

const std::array<const char*, 34> BIFF4NumberFormats = {
    "General",
    "0",
    "0.00",
    "#,##0",
    "#,##0.00",
    "#,##0\\ _$;\\-#,##0\\ _$",
    "#,##0\\ _$;[Red]\\-#,##0\\ _$",
    "#,##0.00\\ _$;\\-#,##0.00\\ _$",
    "#,##0.00\\ _$;[Red]\\-#,##0.00\\ _$",
    "#,##0\\ \"kr\";\\-#,##0\\ \"kr\"",
    "#,##0\\ \"kr\";[Red]\\-#,##0\\ \"kr\"",
    "#,##0.00\\ \"kr\";\\-#,##0.00\\ \"kr\"",
    "#,##0.00\\ \"kr\";[Red]\\-#,##0.00\\ \"kr\"",
    "0%",
    "0.00%",
    "0.00E+00",
    "#\" \"?/?",
    "#\" \"?\?/??",
    "yyyy/mm/dd",
    "dd/mmm/yy",
    "dd/mmm",
    "mmm/yy",
    "h:mm\\ AM/PM",
    "h:mm:ss\\ AM/PM",
    "hh:mm",
    "hh:mm:ss",
    "yyyy/mm/dd\\ hh:mm",
    "##0.0E+0",
    "mm:ss",
    "@",
    "_-* #,##0\\ \"$\"_-;\\-* #,##0\\ \"$\"_-;_-* \"-\"\\ \"$\"_-;_-@_-",
    "_-* #,##0\\ _$_-;\\-* #,##0\\ _$_-;_-* \"-\"\\ _$_-;_-@_-",
    "_-* #,##0.00\\ \"kr\"_-;\\-* #,##0.00\\ \"kr\"_-;_-* \"-\"?\?\\ \"kr\"_-;_-@_-",
    "_-* #,##0.00\\ _$_-;\\-* #,##0.00\\ _$_-;_-* \"-\"?\?\\ _$_-;_-@_-",
};

void TXc12NumberFormat::Assign(const TXc12NumberFormat& other) {
    if (!Locked()) SetFormatString(other.format_);
}

void TXc12NumberFormat::CalcHash() {
    const std::u16string units = Utf8ToUtf16(format_);
    std::string bytes;
    bytes.reserve(units.size() * 2);
    for (char16_t u : units) AppendU16LE(bytes, u);
    StoreHash(int32_t(CalcCRC32(bytes.data(), bytes.size())));
}

bool TXc12NumberFormat::Equal(const TXLSStyleObject& other) const {
    return format_ == static_cast<const TXc12NumberFormat&>(other).format_;
}

std::string TXc12NumberFormat::GetDebugText(int level) const {
    return MakeIndent(level) + (format_.empty() ? std::string("@") : format_) + "\r";
}

void TXc12NumberFormats::AddDefaults() {
    for (const char* text : kBuiltIn) AddFormat(text, true);
}

TXc12NumberFormat* TXc12NumberFormats::AddFormat(const std::string& text, bool locked) {
    TXc12NumberFormat* f = Add();
    f->SetFormatString(text);
    f->SetLocked(locked);
    return f;
}

TXc12NumberFormat* TXc12NumberFormats::SetFormatAt(const std::string& text, int id) {
    if (id < 0 || id > MaxFileId) {
        if (errors_) errors_->Warning(std::to_string(id), XLSWARN_NUMFMT_ID);
        return nullptr;
    }
    TXc12NumberFormat* f;
    if (id < 50 && id < Count()) {
        f = Items(id);
        f->SetFormatString(text);
        f->SetChanged(true);
        return f;
    }
    // The list keeps one spare empty format after the highest id a file sets.
    while (Count() < id + 2) Add();
    f = Items(id);
    f->SetFormatString(text);
    return f;
}

TXc12NumberFormat* TXc12NumberFormats::ItemOrDefault(int id) const {
    if (id < 0 || id >= Count()) return GetDefaultFormat();
    return Items(id);
}
