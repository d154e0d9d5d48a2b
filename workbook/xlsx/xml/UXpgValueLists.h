// UXpgValueLists.h — lists of simple values of the element classes: blank-separated
// attribute lists, string vectors, variant arrays, namespace declarations. One class per
// value type over a base that knows the delimiter and the text conversions.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "UDateTime.h"
#include "UFormatSettings.h"

class TBaseXpgList {
public:
    using TErrorEvent = std::function<void(TBaseXpgList& sender)>;
    TBaseXpgList() = default;
    TBaseXpgList(const TBaseXpgList&) = delete;
    TBaseXpgList& operator=(const TBaseXpgList&) = delete;
    virtual ~TBaseXpgList() = default;

    virtual std::string GetAsString(int index) const = 0;
    virtual void SetAsString(int index, std::string_view text) = 0;
    virtual void SetDelimiter(char delimiter) { delimiter_ = delimiter; }
    virtual std::string GetDelimitedText() const = 0;
    // Clears, then adds each token that converts; a token that does not goes to OnError.
    virtual void SetDelimitedText(std::string_view text) = 0;
    virtual int GetCount() const = 0;
    virtual void Clear() = 0;

    char Delimiter() const { return delimiter_; }
    void SetOnError(TErrorEvent handler) { onError_ = std::move(handler); }
    // The locale format of GetDelimitedText of real and date-time lists (default: the
    // process's locale).
    void SetFormatSettings(const TFormatSettings& fs) { fs_ = fs, hasFs_ = true; }

protected:
    void CallError() {
        if (onError_) onError_(*this);
    }
    const TFormatSettings& Settings() const;
    void CheckIndex(int index, int count) const;

    char delimiter_ = ' ';
    TErrorEvent onError_;
    TFormatSettings fs_;
    bool hasFs_ = false;
};

// A typed list; the four concrete lists below fix the item type and the conversions.
template <typename T>
class TItemXpgList : public TBaseXpgList {
public:
    void Add(T value) { items_.push_back(value); }
    void AddText(std::string_view text) { items_.push_back(FromText(text)); }
    T GetItems(int index) const {
        CheckIndex(index, GetCount());
        return items_[size_t(index)];
    }
    T Items(int index) const { return GetItems(index); }
    int GetCount() const override { return int(items_.size()); }
    void Clear() override { items_.clear(); }
    void SetAsString(int index, std::string_view text) override {
        CheckIndex(index, GetCount());
        items_[size_t(index)] = FromText(text);
    }
    void SetDelimitedText(std::string_view text) override;
    std::string GetDelimitedText() const override;

protected:
    virtual T FromText(std::string_view text) const = 0;
    virtual bool TryToken(std::string_view token, T& value) const = 0;
    virtual std::string DelimitedItem(T value) const = 0;
    std::vector<T> items_;
};

class TBooleanXpgList : public TItemXpgList<bool> {
public:
    std::string GetAsString(int index) const override { return GetItems(index) ? "true" : "false"; }

protected:
    bool FromText(std::string_view text) const override;
    bool TryToken(std::string_view token, bool& value) const override;
    std::string DelimitedItem(bool value) const override { return value ? "True" : "False"; }
};

class TLongwordXpgList : public TItemXpgList<uint32_t> {
public:
    std::string GetAsString(int index) const override { return std::to_string(GetItems(index)); }

protected:
    // Raises EConvertError "'%s' is not a valid integer value" for bad text.
    uint32_t FromText(std::string_view text) const override;
    bool TryToken(std::string_view token, uint32_t& value) const override;
    std::string DelimitedItem(uint32_t value) const override { return std::to_string(value); }
};

// Signed 64-bit integers (the 8-byte integers of the document-property variant types).
class TInt64XpgList : public TItemXpgList<int64_t> {
public:
    std::string GetAsString(int index) const override { return std::to_string(GetItems(index)); }

protected:
    // Raises EConvertError "'%s' is not a valid integer value" for bad text.
    int64_t FromText(std::string_view text) const override;
    bool TryToken(std::string_view token, int64_t& value) const override;
    std::string DelimitedItem(int64_t value) const override { return std::to_string(value); }
};

class TExtendedXpgList : public TItemXpgList<double> {
public:
    std::string GetAsString(int index) const override;

protected:
    double FromText(std::string_view text) const override;
    bool TryToken(std::string_view token, double& value) const override;
    std::string DelimitedItem(double value) const override;
};

class TTDateTimeXpgList : public TItemXpgList<TDateTime> {
public:
    std::string GetAsString(int index) const override;
    // A non-empty text raises "Not implemented: TryXmlStrToDateTime".
    void SetDelimitedText(std::string_view text) override;

protected:
    TDateTime FromText(std::string_view text) const override;
    bool TryToken(std::string_view token, TDateTime& value) const override;
    std::string DelimitedItem(TDateTime value) const override;
};

// Strings, delimited only by the delimiter (strict delimiting).
class TStringXpgList : public TBaseXpgList {
public:
    void Add(std::string s) { items_.push_back(std::move(s)); }
    // Stores name="value" followed by one blank as one item (namespace declarations).
    void AddAttribute(std::string_view name, std::string_view value);
    const std::string& GetItems(int index) const;
    const std::string& Items(int index) const { return GetItems(index); }
    // Every item followed by CR LF.
    std::string GetText() const;

    std::string GetAsString(int index) const override { return GetItems(index); }
    void SetAsString(int index, std::string_view text) override;
    std::string GetDelimitedText() const override;
    void SetDelimitedText(std::string_view text) override;
    int GetCount() const override { return int(items_.size()); }
    void Clear() override { items_.clear(); }

private:
    std::vector<std::string> items_;
};
