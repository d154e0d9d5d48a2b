#include "UDrvTransaction.h"

#include <algorithm>
#include "UException.h"

void TDrvTransaction::AddConnection(TDrvConnection* connection) {
    if (std::find(connections_.begin(), connections_.end(), connection) == connections_.end())
        connections_.push_back(connection);
}

void TDrvTransaction::RemoveConnection(TDrvConnection* connection) {
    connections_.erase(std::remove(connections_.begin(), connections_.end(), connection), connections_.end());
}

void TDrvTransaction::CheckActive() const {
    if (!active_) throw Exception("Can't perform operation on inactive transaction");
}
