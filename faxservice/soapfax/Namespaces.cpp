// The client's namespace table. SOAP-ENV and SOAP-ENC carry no input pattern: only the SOAP 1.1 namespaces are
// accepted from the device.
#include <new>

#include "stdsoap2.h"

SOAP_NMAC struct Namespace namespaces[] = {
    {"SOAP-ENV", "http://schemas.xmlsoap.org/soap/envelope/", nullptr, nullptr},
    {"SOAP-ENC", "http://schemas.xmlsoap.org/soap/encoding/", nullptr, nullptr},
    {"xsi", "http://www.w3.org/2001/XMLSchema-instance", "http://www.w3.org/*/XMLSchema-instance", nullptr},
    {"xsd", "http://www.w3.org/2001/XMLSchema", "http://www.w3.org/*/XMLSchema", nullptr},
    {"Fax", "urn:Fax", nullptr, nullptr},
    {nullptr, nullptr, nullptr, nullptr},
};

// Debian builds libgsoap++.a as position-independent executable code, which reaches std::nothrow pc-relative:
// a shared module can only satisfy that with a definition of its own (the module keeps it local).
namespace std {
const nothrow_t nothrow{};
}
