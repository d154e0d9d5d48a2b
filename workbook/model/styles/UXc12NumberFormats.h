// UXc12NumberFormats.h — the number formats of a workbook, in one list whose position is the
// number-format id: ids 0..49 are built in (locked), a file's own formats sit at their ids.
#pragma once
#include <array>
#include <string>

#include "UXLSStyleObject.h"

class TXLSErrorManager;

class TXc12NumberFormat : public TXLSStyleObject {
public:
    using TXLSStyleObject::TXLSStyleObject;

    const std::string& GetFormatString() const { return format_; }
    void SetFormatString(const std::string& text) {
        format_ = text;
        SetHashValid(false);
    }
    // True when a file replaced the text of a built-in id.
    bool Changed() const { return changed_; }
    void SetChanged(bool v) { changed_ = v; }
    // Copies the text of `other` unless this format is locked.
    void Assign(const TXc12NumberFormat& other);

    // CRC-32 of the text's UTF-16 units, two bytes each.
    void CalcHash() override;
    bool Equal(const TXLSStyleObject& other) const override;
    std::string GetDebugText(int level) const override;

private:
    std::string format_;
    bool changed_ = false;
};

class TXc12NumberFormats : public TXLSStyleList<TXc12NumberFormat> {
public:
    const char* ItemName() const override { return "Number format"; }
    // Highest id a file may define; larger (or negative) ids are ignored with a warning.
    static constexpr int MaxFileId = 65535;

    void AddDefaults() override;
    TXc12NumberFormat* AddFormat(const std::string& text, bool locked);
    // Stores `text` under `id`: a built-in id is replaced (and marked Changed); a larger id grows
    // the list to id + 2 formats when needed. An id outside 0..65535 is ignored with warning
    // 3010 and gives null.
    TXc12NumberFormat* SetFormatAt(const std::string& text, int id);
    TXc12NumberFormat* GetDefaultFormat() const { return Items(0); }
    // The format of `id`, or the default (General) when the list has no such id.
    TXc12NumberFormat* ItemOrDefault(int id) const;

    // Receives the warnings of SetFormatAt (may be null).
    void SetErrors(TXLSErrorManager* errors) { errors_ = errors; }

private:
    TXLSErrorManager* errors_ = nullptr;
};

// The format texts that a BIFF2 to BIFF4 workbook starts with.
extern const std::array<const char*, 34> BIFF4NumberFormats;
