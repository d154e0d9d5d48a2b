// UDBFDBHelper.h — the SQL dialect of a folder of DBF tables: names in square brackets, large
// objects as General and Memo, no string-to-date function, and the rewrite of proposed column
// types for the formats other than Visual FoxPro.
#pragma once
#include <functional>
#include <optional>
#include <string>

#include "UDBHelper.h"

class TDBFDBHelper : public TDBHelper {
public:
    // Where a helper without its own format reads the destination connection's "DBFFormat"
    // option; unset while there is no destination (AdjustFieldTypes then changes nothing).
    using TFormatSource = std::function<std::string()>;
    static void SetDestinationFormatSource(TFormatSource source);

    // QuoteDBFName.
    std::string QuoteName(const std::string& name) const override;
    bool NeedStringToDateFunction() const override;
    std::string GetBlobTypeName() const override;
    std::string GetClobTypeName() const override;
    // For a format other than automatic and Visual FoxPro: varchar(n) → char(n) (varchar(255)
    // → char(254)), datetime → date, integer → numeric, and float/double → numeric with their
    // decimals kept (a bare one gets numeric(20,6)).
    void AdjustFieldTypes(TStringList& list) const override;

    // Fixes the format for this helper, instead of the destination's.
    void SetFormat(std::string format) { format_ = std::move(format); }
    // The format in use; empty when there is none. "dfAuto" reads as "dfVisualFoxPro".
    std::string Format() const;

private:
    std::optional<std::string> format_;
};

// The format name ("dfdBaseIII") of a connection's "DBFFormat" option text, which the
// connection gives as the format's number; a name stays as it is.
std::string DBFFormatOptionName(const std::string& optionText);

// The type text for a format other than Visual FoxPro (the rewrite of AdjustFieldTypes).
std::string AdjustDBFFieldType(const std::string& type);

// True for a name enclosed in one pair of square brackets, each "]" inside doubled.
bool IsBracketQuoted(const std::string& name);
// A name for SQL text: one already bracketed (as the dictionary hands names out) as it is,
// any other in brackets with each "]" doubled, so that every character of a name round-trips.
std::string QuoteDBFName(const std::string& name);
// The name inside the brackets of a bracketed name; any other name as it is.
std::string UnquoteDBFName(const std::string& name);
