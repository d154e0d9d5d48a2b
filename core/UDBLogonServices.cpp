#include "UDBLogonServices.h"

TDBLogonServices& DBLogonServices() {
    static TDBLogonServices services;
    return services;
}
