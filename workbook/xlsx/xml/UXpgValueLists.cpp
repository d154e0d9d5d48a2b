#include "UXpgValueLists.h"

#include "UException.h"
#include "UFormat.h"
#include "UStrUtils.h"
#include "UXpgXmlUtils.h"

const TFormatSettings& TBaseXpgList::Settings() const {
    if (hasFs_) return fs_;
    static const TFormatSettings locale = TFormatSettings::FromLocale();
    return locale;
}

void TBaseXpgList::CheckIndex(int index, int count) const {
    if (index < 0 || index >= count)
        throw Exception(Format("List index out of bounds (%d)", index));
}

template <typename T>
void TItemXpgList<T>::SetDelimitedText(std::string_view text) {
    Clear();
    std::string rest(text);
    while (!rest.empty()) {
        const std::string token = XmlSplitFirst(delimiter_, rest);
        T value{};
        if (TryToken(token, value)) items_.push_back(value);
        else CallError();
    }
}

template <typename T>
std::string TItemXpgList<T>::GetDelimitedText() const {
    std::string out;
    for (size_t i = 0; i < items_.size(); ++i) {
        if (i) out += ' ';
        out += DelimitedItem(items_[i]);
    }
    return out;
}

template class TItemXpgList<bool>;
template class TItemXpgList<uint32_t>;
template class TItemXpgList<double>;
template class TItemXpgList<int64_t>;

bool TBooleanXpgList::FromText(std::string_view text) const { return XmlStrToBool(text); }
bool TBooleanXpgList::TryToken(std::string_view token, bool& value) const { return TryXmlStrToBool(token, value); }

uint32_t TLongwordXpgList::FromText(std::string_view text) const {
    int64_t v;
    if (!TryStrToInt64(text, v) || v < INT32_MIN || v > UINT32_MAX)
        throw EConvertError(Format("'%s' is not a valid integer value", std::string(text).c_str()));
    return uint32_t(v);
}

bool TLongwordXpgList::TryToken(std::string_view token, uint32_t& value) const {
    int32_t v;
    if (!TryXmlStrToIntEx(token, v)) return false;
    value = uint32_t(v);
    return true;
}

int64_t TInt64XpgList::FromText(std::string_view text) const {
    int64_t v;
    if (!TryStrToInt64(text, v))
        throw EConvertError(Format("'%s' is not a valid integer value", std::string(text).c_str()));
    return v;
}

bool TInt64XpgList::TryToken(std::string_view token, int64_t& value) const { return TryStrToInt64(token, value); }

std::string TExtendedXpgList::GetAsString(int index) const { return XmlFloatToStr(GetItems(index)); }
double TExtendedXpgList::FromText(std::string_view text) const { return XmlStrToFloat(text); }
bool TExtendedXpgList::TryToken(std::string_view token, double& value) const { return TryXmlStrToFloat(token, value); }
std::string TExtendedXpgList::DelimitedItem(double value) const { return FloatToStr(value, Settings()); }

std::string TTDateTimeXpgList::GetAsString(int index) const { return XmlDateTimeToStr(GetItems(index)); }
TDateTime TTDateTimeXpgList::FromText(std::string_view text) const { return XmlStrToDateTime(text); }
bool TTDateTimeXpgList::TryToken(std::string_view token, TDateTime& value) const {
    return TryXmlStrToDateTime(token, value);
}
std::string TTDateTimeXpgList::DelimitedItem(TDateTime value) const { return FloatToStr(value, Settings()); }
void TTDateTimeXpgList::SetDelimitedText(std::string_view text) {
    Clear();
    if (!text.empty()) throw Exception("Not implemented: TryXmlStrToDateTime");
}

void TStringXpgList::AddAttribute(std::string_view name, std::string_view value) {
    items_.push_back(std::string(name) + "=\"" + std::string(value) + "\" ");
}

const std::string& TStringXpgList::GetItems(int index) const {
    CheckIndex(index, GetCount());
    return items_[size_t(index)];
}

void TStringXpgList::SetAsString(int index, std::string_view text) {
    CheckIndex(index, GetCount());
    items_[size_t(index)] = std::string(text);
}

std::string TStringXpgList::GetText() const {
    std::string out;
    for (const std::string& s : items_) out += s + "\r\n";
    return out;
}

// Items holding the delimiter or a quotation mark are quoted, their quotes doubled.
std::string TStringXpgList::GetDelimitedText() const {
    std::string out;
    for (size_t i = 0; i < items_.size(); ++i) {
        if (i) out += delimiter_;
        const std::string& s = items_[i];
        if (s.find(delimiter_) == std::string::npos && s.find('"') == std::string::npos) {
            out += s;
        } else {
            out += '"' + ReplaceAll(s, "\"", "\"\"") + '"';
        }
    }
    return out;
}

void TStringXpgList::SetDelimitedText(std::string_view text) {
    Clear();
    if (text.empty()) return;
    size_t i = 0;
    for (;;) {
        std::string item;
        if (i < text.size() && text[i] == '"') {
            ++i;
            while (i < text.size()) {
                if (text[i] != '"') {
                    item += text[i++];
                } else if (i + 1 < text.size() && text[i + 1] == '"') {
                    item += '"', i += 2;
                } else {
                    ++i;
                    break;
                }
            }
        }
        while (i < text.size() && text[i] != delimiter_) item += text[i++];
        items_.push_back(std::move(item));
        if (i >= text.size()) break;
        ++i;  // the delimiter
    }
}
