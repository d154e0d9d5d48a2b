#include "ULogAppender.h"

#include "ULog.h"

TLogAppender::~TLogAppender() { TLog::DetachEverywhere(this); }
