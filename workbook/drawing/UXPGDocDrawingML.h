// UXPGDocDrawingML.h — the base of the documents whose parts hold DrawingML (sheet drawings):
// what the DrawingML element classes ask of their document while a part is read.
#pragma once
#include <functional>

#include "UXPGBase.h"

namespace dml {

class TCT_Blip;

class TXPGDocDrawingML : public TXPGDocBase {
public:
    // Called once for each blip of the part, when it has been read with its attributes: the
    // document finds the blip's picture. Unset: blips keep no picture.
    std::function<void(TCT_Blip&)> OnBlip;
};

}  // namespace dml
