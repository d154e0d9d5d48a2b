// UXLSHolders.h — empty holders for the subsystems that fill them later: the .xls container's
// drawing objects, the sheet API's
// rows, columns, drawing and wrappers. The model creates, owns and clears them; nothing in the
// model reads them.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "UXLSStyleObject.h"

class TXLSErrorManager;
class TStream;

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
