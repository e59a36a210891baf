#pragma once
// The services and access-control part of "Advapi32.dll": the service manager, security identifiers, access
// control lists and security descriptors, tokens, privileges and impersonation, the event log. Declared with the
// Windows signatures; what is built is told in each header. (The registry is platform/registry, the user's name
// platform/user.)
#include "platform/advapi/EventLog.h"
#include "platform/advapi/Security.h"
#include "platform/advapi/Services.h"
#include "platform/advapi/Token.h"
