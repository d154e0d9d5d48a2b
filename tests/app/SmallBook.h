// SmallBook.h — tiny .xlsx workbooks written by the tests themselves: one sheet "Data" of
// inline texts and numbers, and any part replaced or added where a test needs an odd one
// (document properties nested deep, a cell beyond the last column, a part that inflates far).
#pragma once
#include <string>
#include <vector>

#include "UStreams.h"
#include "UXLSZipArchive.h"

struct TBookPart {
    std::string Name;
    std::string Data;
};

// The sheet part of `rows`: a cell whose text is all digits is a number, any other an inline
// text; `extraCells` is appended to every row's cells (raw XML, e.g. a cell at "XFE2").
inline std::string SheetXml(const std::vector<std::vector<std::string>>& rows, const std::string& extraCells = "") {
    std::string xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
        "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>";
    for (size_t r = 0; r < rows.size(); ++r) {
        const std::string row = std::to_string(r + 1);
        xml += "<row r=\"" + row + "\">";
        for (size_t c = 0; c < rows[r].size(); ++c) {
            const std::string& v = rows[r][c];
            const std::string ref = std::string(1, char('A' + c)) + row;
            const bool number = !v.empty() && v.find_first_not_of("0123456789") == std::string::npos;
            xml += number ? "<c r=\"" + ref + "\"><v>" + v + "</v></c>"
                          : "<c r=\"" + ref + "\" t=\"inlineStr\"><is><t>" + v + "</t></is></c>";
        }
        if (r > 0) xml += extraCells;
        xml += "</row>";
    }
    return xml + "</sheetData></worksheet>";
}

// A header row "ID", "NAME" and `count` rows numbered from `first`.
inline std::vector<std::vector<std::string>> PeopleRows(int count, int first = 1) {
    std::vector<std::vector<std::string>> rows{{"ID", "NAME"}};
    for (int i = first; i < first + count; ++i) rows.push_back({std::to_string(i), "person " + std::to_string(i)});
    return rows;
}

// Writes the workbook: content types, relationships, the workbook with its sheet "Data" (or
// `sheetName`), document properties, then `parts` (a part of the same name replaces the
// standard one).
inline void WriteSmallBook(const std::string& path, const std::string& sheetXml, std::vector<TBookPart> parts = {},
                           const std::string& sheetName = "Data") {
    const std::string rels = "http://schemas.openxmlformats.org/package/2006/relationships";
    const std::string officeRels = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
    std::vector<TBookPart> all = {
        {"[Content_Types].xml",
         "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
         "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
         "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
         "<Override PartName=\"/xl/workbook.xml\" "
         "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
         "<Override PartName=\"/xl/worksheets/sheet1.xml\" "
         "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>"
         "<Override PartName=\"/docProps/core.xml\" "
         "ContentType=\"application/vnd.openxmlformats-package.core-properties+xml\"/></Types>"},
        {"_rels/.rels", "<Relationships xmlns=\"" + rels + "\"><Relationship Id=\"rId1\" Type=\"" + officeRels +
                            "/officeDocument\" Target=\"xl/workbook.xml\"/><Relationship Id=\"rId2\" Type=\"" + rels +
                            "/metadata/core-properties\" Target=\"docProps/core.xml\"/></Relationships>"},
        {"docProps/core.xml",
         "<cp:coreProperties xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/core-properties\" "
         "xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:creator>tests</dc:creator></cp:coreProperties>"},
        {"xl/workbook.xml", "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" xmlns:r=\"" +
                                officeRels + "\"><sheets><sheet name=\"" + sheetName +
                                "\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>"},
        {"xl/_rels/workbook.xml.rels",
         "<Relationships xmlns=\"" + rels + "\"><Relationship Id=\"rId1\" Type=\"" + officeRels +
             "/worksheet\" Target=\"worksheets/sheet1.xml\"/></Relationships>"},
        {"xl/worksheets/sheet1.xml", sheetXml},
    };
    for (auto& part : parts) {
        bool replaced = false;
        for (auto& p : all)
            if (p.Name == part.Name) p.Data = std::move(part.Data), replaced = true;
        if (!replaced) all.push_back(std::move(part));
    }
    TFileStream file(path, TFileMode::Create);
    TXLSZipArchive zip;
    zip.OpenWrite(file);
    for (const auto& part : all) {
        TMemoryStream data(part.Data);
        zip.AddFile(part.Name, data);
    }
    zip.Close();
}
