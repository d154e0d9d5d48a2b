// UDataConvertModel.h — the base of every option model of a conversion session and the model
// of the session kind (TConvertTypeOptions), with the words that name session kinds and the
// helpers that find a session file's section and escape names kept in "|" and "*" lists.
#pragma once
#include <memory>
#include <string>

#include "URttiUtil.h"

// A model holds the settings of one part of a session, writes them into a section of the
// session file and reads them back, and compares itself with a model of its class.
class TDataConvertModel : public TObject {
public:
    virtual void SaveToFile(const std::string& fileName, const std::string& section) = 0;
    virtual void LoadFromFile(const std::string& fileName, const std::string& section) = 0;
    // True when both hold the same settings; `other` must be of this model's class
    // (EInvalidCast otherwise).
    virtual bool SameAs(TDataConvertModel& other) = 0;
    // Re-reads what the model derives from the outside world. Nothing in the base.
    virtual void Refresh() {}
    // "DataConvertModel class " + class name; overrides give several lines for the log.
    virtual std::string GetDescription();

    // The operation section of a session file: the first of "[load]", "[unload]",
    // "[import]", "[export]", "[convert]" found anywhere in the lower-cased text gives
    // "Load", "Unload", "Import", "Export" or "Convert"; empty when none. Throws EFileError.
    static std::string GetSessionSection(const std::string& fileName);
};

// The checked form of a model's SameAs argument.
template <class T>
T& SameAsCast(TDataConvertModel& other) {
    if (T* t = dynamic_cast<T*>(&other)) return *t;
    throw EInvalidCast();
}

// True when the type word contains "Set" (exact case).
bool IsSetType(const std::string& typeWord);
// The text before the first "Set"; empty for a word without "Set".
std::string GetSetBaseType(const std::string& typeWord);
// "tables" for "TableSet", "collections" for "MongoCollectionSet", else "files".
std::string GetSetItemNoun(const std::string& typeWord);

// Names kept in session lists joined by "|" (entries) and "*" (parts of an entry): a name
// holding "|", "*", CR or LF is written with those characters and "%" as %7C, %2A, %0D,
// %0A and %25; any other name is written unchanged. Unescaping decodes only names that
// hold one of the four separator codes, so older names with "%" read as they are.
std::string EscapeSessionName(const std::string& name);
std::string UnescapeSessionName(const std::string& text);

// The kind of a session: ConvertType is SourceType + "To" + DestType ("ExcelToTable").
class TConvertTypeOptions : public TDataConvertModel {
public:
    std::string ConvertType, SourceType, DestType, SourceStoreType;

    // SourceType and DestType are the texts before and after the first "To" (both empty
    // for a word without "To").
    static std::unique_ptr<TConvertTypeOptions> CreateFromConvertType(const std::string& word);
    // The options read from the file's operation section; nullptr when the file has no such
    // section or the section lacks SourceType or DestType.
    static std::unique_ptr<TConvertTypeOptions> CreateFromSessionFile(const std::string& fileName);
    // The destination type of an older session file: "DestType" of "Unload", or "FileType"
    // when that is empty or "SelectFile"; "CSV" in any case becomes "Txt".
    static std::string ReadUnloadFileType(const std::string& fileName);

    // A copy; an empty SourceType or DestType is filled from ConvertType split at "To".
    std::unique_ptr<TConvertTypeOptions> Clone() const;
    // Reads "SourceStoreType" from the file's operation section.
    void LoadSourceStoreType(const std::string& fileName);

    bool Is1To1() const;
    bool IsNTo1() const;
    bool IsNToN() const;
    // "ConvertType: %s, SourceType: %s, DestType: %s, SourceStoreType: %s".
    std::string GetText() const;

    void SaveToFile(const std::string& fileName, const std::string& section) override;
    void LoadFromFile(const std::string& fileName, const std::string& section) override;
    bool SameAs(TDataConvertModel& other) override;
};
