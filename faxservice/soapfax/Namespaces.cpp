// The client's namespace table. SOAP-ENV and SOAP-ENC carry no input pattern: only the SOAP 1.1 namespaces are
// accepted from the device.
#include "stdsoap2.h"

SOAP_NMAC struct Namespace namespaces[] = {
    {"SOAP-ENV", "http://schemas.xmlsoap.org/soap/envelope/", nullptr, nullptr},
    {"SOAP-ENC", "http://schemas.xmlsoap.org/soap/encoding/", nullptr, nullptr},
    {"xsi", "http://www.w3.org/2001/XMLSchema-instance", "http://www.w3.org/*/XMLSchema-instance", nullptr},
    {"xsd", "http://www.w3.org/2001/XMLSchema", "http://www.w3.org/*/XMLSchema", nullptr},
    {"Fax", "urn:Fax", nullptr, nullptr},
    {nullptr, nullptr, nullptr, nullptr},
};
