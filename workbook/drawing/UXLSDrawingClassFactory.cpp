// UXLSDrawingClassFactory.cpp — drawing documents for the model.
#include "UXLSDrawingClassFactory.h"

#include "UXPGDocXLSXDrawing.h"
#include "UXc12Manager.h"

std::unique_ptr<TXc12Data> TXLSDrawingClassFactory::CreateObject(int kind, void* owner) {
    if (kind == xcfkDrawing)
        return std::make_unique<dml::TXPGDocXLSXDrawing>(Manager() ? Manager()->GraphicManagerPtr() : nullptr);
    return TXLSClassFactoryImpl::CreateObject(kind, owner);
}
