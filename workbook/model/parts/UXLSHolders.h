// UXLSHolders.h — empty holders for the subsystems that fill them later: the drawing
// document of a sheet, the picture store, the .xls container's drawing objects, the sheet API's
// rows, columns, drawing and wrappers. The model creates, owns and clears them; nothing in the
// model reads them.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "UXLSStyleObject.h"

class TXLSErrorManager;
class TStream;

// A sheet's drawing document (class factory kind 12).
class TXPGDocXLSXDrawing : public TXc12Data {
public:
    explicit TXPGDocXLSXDrawing(void* pictureStore = nullptr) : pictureStore_(pictureStore) {}
    void* PictureStore() const { return pictureStore_; }

private:
    void* pictureStore_;
};

// The workbook's picture store.
class TXc12GraphicManager {
public:
    explicit TXc12GraphicManager(TXLSErrorManager* errors) : errors_(errors) {}
    void Clear() {}
    TXLSErrorManager* Errors() const { return errors_; }

private:
    TXLSErrorManager* errors_;
};

// Sheet API objects of a worksheet wrapper.
class TXLSRows {};
class TXLSColumns {};
class TXLSDrawing {};
class TXLSCell {};
class TXLSFormattedCell {};
class TXLSRange {};
class TXLSCmdFormat {
public:
    void Clear() {}
};
class TXLSClipboard {};
