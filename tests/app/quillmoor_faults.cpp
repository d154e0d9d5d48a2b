// quillmoor_faults — the program as built, on a file system that fails as the environment
// variable QUILLMOOR_FAULT says (a plan of tests/dbf/files/FaultFileSystem.h, such as
// "error:.dbf:data:2:ENOSPC"): how the tests show a full disk, an I/O error, a short write and
// a failing close end to end without a special file system.
#include <cstdlib>

#include "../dbf/files/FaultFileSystem.h"
#include "UAppWiring.h"

int main(int argc, char** argv) {
    const char* plan = std::getenv("QUILLMOOR_FAULT");
    TFaultFileSystem faulty(plan ? TFaultPlan::Parse(plan) : TFaultPlan());
    TDBFFileSystemScope scope(faulty);
    return RunMain(argc, argv);
}
