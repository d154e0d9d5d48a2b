// UXLSReadDrawing.h — the step of the .xlsx reader that reads a sheet's drawing part: it stores
// the part's images in the picture store, parses the part into the sheet's drawing document,
// then reads the chart parts its graphic frames name. Nothing of it reaches a cell value, so
// nothing of it fails a load: the caller turns what it raises into a warning.
#pragma once
#include <functional>
#include <string>

class TOPC_XLSX;
class TXc12Data;
class TXc12GraphicManager;

// Where the step reports what it passes over.
struct TDrawingReports {
    std::function<void(const std::string&)> OnPart;     // an image left out, with the reason
    std::function<void(const std::string&)> OnElement;  // an unknown element or attribute, a bad value
};

// Reads the drawing part related to the package's current sheet under `rId` into `document`
// (a sheet drawing document; with any other object, or null, the part must only exist). Images
// that cannot be stored are reported one by one and left out; so is a chart that a graphic
// frame names and that cannot be read (the frame keeps its reference and no chart). A missing drawing part raises
// "Can not find Drawing in OPC"; a part that is not XML or ends early raises too, and then the
// document is left empty. The package's current drawing part is closed in every case.
void ReadSheetDrawing(TOPC_XLSX& opc, TXc12GraphicManager& graphics, TXc12Data* document, const std::string& rId,
                      const TDrawingReports& reports);
