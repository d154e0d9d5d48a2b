// UCmdLineProcessorIntf.h — the unattended road as the application object starts it: a
// processor that reads the program's name=value arguments, runs what they name and reports
// the outcome, which is also the process exit code.
#pragma once

#include "UDBOutputServices.h"
#include "UObject.h"

// 0 every item succeeded; 1 the run or an item failed or could not start; 2 the run finished
// with rejected rows.
enum TRunOutcome : int { roSucceeded = 0, roFailed = 1, roPartly = 2 };

// The objects the processor works with; all borrowed from the application object, any of
// them may be absent.
struct TCmdLineObjects {
    IDBObjectFactory* SourceDBObjectFactory = nullptr;
    IDBObjectFactory* DestDBObjectFactory = nullptr;
    IDBConvertObjectFactory* SourceDBConvertObjectFactory = nullptr;
    IDBConvertObjectFactory* DestDBConvertObjectFactory = nullptr;
    TObject* SessionObjectFactory = nullptr;
};

class ICmdLineProcessor {
public:
    virtual ~ICmdLineProcessor() = default;
    virtual void SetObjects(const TCmdLineObjects& objects) = 0;
    // Runs the command line; failures it reports itself are outcomes, anything else throws.
    virtual TRunOutcome Execute() = 0;
};
