#include "UQuillmoor.h"

#include "URttiUtil.h"

TQuillmoor* TQuillmoor::GetInstance() {
    if (!Instance()) CreateInstance<TQuillmoor>();
    return CheckedCast<TQuillmoor>(Instance());
}
