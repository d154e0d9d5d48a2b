// UXLSReadStyles.h — copies a parsed styles part into the model's style sheet. The file's k-th
// font, fill, border and XF end up at list index k (the list's default items are refilled in
// place), so a cell's style number is its index in the cell XF list.
// Ids that point past their list fall back to item 0 (General for number formats) with a warning.
#pragma once
#include <string_view>

#include "UXPGSml.h"
#include "UXc12DataStyleSheet.h"

class TStream;
class TXLSErrorManager;

class TXLSReadStyles {
public:
    // `errors` receives the warnings; may be null.
    TXLSReadStyles(TXc12DataStyleSheet& styleSheet, TXLSErrorManager* errors);

    // Parses a styles part and copies it (ReadStyleSheet). Raises the XML reader's exceptions.
    void ReadStyles(TStream& stream);
    void ReadStylesBytes(std::string_view bytes);
    // Copies a parsed styleSheet root into the style sheet, in the file's order.
    void ReadStyleSheet(TCT_Stylesheet& root);

    // The colour of a colour element: automatic, theme, RGB or indexed, with its resolved RGB.
    static TXc12Color ReadColor(const TCT_Color& color);
    // A font element (or the run properties of a rich-text run, `runProps`) into `font`.
    static void ReadFont(const TCT_Font& src, TXc12Font& font);
    static void ReadRunFont(const TCT_RPrElt& src, TXc12Font& font);
    static void ReadFill(const TCT_Fill& src, TXc12Fill& fill);
    static void ReadBorder(const TCT_Border& src, TXc12Border& border);
    static void ReadAlignment(const TCT_CellAlignment& src, TXc12CellAlignment& alignment);
    static uint8_t ReadProtection(const TCT_CellProtection& src);
    static uint8_t ApplyFlags(const TCT_Xf& xf);
    // The second value when the first is 255 (an enumeration attribute that is absent).
    static uint8_t DefaultIfUnset(uint8_t value, uint8_t fallback) { return value == 255 ? fallback : value; }

private:
    void ReadXFs(TCT_XfXpgList& src, TXc12XFs& list, bool cellXfs);
    template <class TList, class TItem>
    TItem* ItemOrFirst(TList& list, int id, const char* what);
    void Warn(const std::string& text);

    TXc12DataStyleSheet& styleSheet_;
    TXLSErrorManager* errors_;
};
