#pragma once
// CryptoAPI of the platform layer: hashes over OpenSSL; certificate stores and data protection declared only.
#include "platform/crypt/Cert.h"
#include "platform/crypt/Hash.h"
#include "platform/crypt/Protect.h"
