// UXLSDrawingClassFactory.h — the class factory of a workbook component that reads drawings:
// the model's classes of every kind, and for the drawing kind a sheet drawing document bound
// to the manager's picture store.
#pragma once
#include "UXLSClassFactory.h"

class TXLSDrawingClassFactory : public TXLSClassFactoryImpl {
public:
    using TXLSClassFactoryImpl::TXLSClassFactoryImpl;
    std::unique_ptr<TXc12Data> CreateObject(int kind, void* owner) override;
};
